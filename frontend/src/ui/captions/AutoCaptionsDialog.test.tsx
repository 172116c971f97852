// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { rootForEachTest } from '../testRoot';
import { CaptionsServiceContext, LOCAL_ACCOUNT, type CaptionsService } from '../../services/captions/speechClient';
import type { PackStatus } from '../../services/voice/localVoice';
import { TimelineViewProvider } from '../editor/TimelineView';
import { AutoCaptionsDialog } from './AutoCaptionsDialog';

const { render } = rootForEachTest();

const flush = () => act(async () => {
  for (let i = 0; i < 8; i++) await Promise.resolve();
});

function fakeService(statuses: PackStatus[], accounts = [LOCAL_ACCOUNT]) {
  const asked: string[] = [];
  let progress: (held: number, total: number) => void = () => {};
  const service: CaptionsService = {
    accounts: async () => accounts,
    cost: () => 'Free: it runs on this computer',
    parts: async function* () {},
    recognise: async () => ({ text: '', words: [] }),
    finish: async () => {},
    pack: async (language) => {
      asked.push(`pack ${language}`);
      return statuses[Math.min(asked.length - 1, statuses.length - 1)];
    },
    downloadPack: (language, onProgress, signal) => {
      asked.push(`download ${language}`);
      progress = onProgress;
      return new Promise((_resolve, reject) => signal?.addEventListener('abort', () => reject(signal.reason)));
    },
  };
  return { service, asked, progress: (held: number, total: number) => progress(held, total) };
}

const text = () => document.body.textContent ?? '';
const buttonNamed = (name: string) => [...document.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent) === name);

function show(service: CaptionsService) {
  render(
    <TimelineViewProvider>
      <CaptionsServiceContext.Provider value={service}>
        <AutoCaptionsDialog open onOpenChange={() => {}} onReport={() => {}} />
      </CaptionsServiceContext.Provider>
    </TimelineViewProvider>,
  );
}

describe('AutoCaptionsDialog', () => {
  it('offers to go on with a partly held pack, shows the download, and a stop keeps what was fetched', async () => {
    const { service, asked, progress } = fakeService([
      { runtime: true, bytes: 2_500_000_000, held: 600_000, ready: false },
      { runtime: true, bytes: 2_500_000_000, held: 1_200_000_000, ready: false },
    ]);
    show(service);
    await flush();
    expect(text()).toContain('Captions on this computer need the captions pack, a 2.5 GB download. 600 KB of it is here from an earlier download.');
    expect(buttonNamed('Make captions')!.disabled).toBe(true);
    act(() => buttonNamed('Go on with the download')!.click());
    act(() => progress(1_200_000_000, 2_500_000_000));
    expect(text()).toContain('Downloading the captions pack: 1.2 GB of 2.5 GB');
    expect(buttonNamed('Change the language')!.disabled).toBe(true);
    act(() => buttonNamed('Stop the download')!.click());
    await flush();
    expect(text()).toContain('The download was stopped. What it had is kept, and it goes on from there next time.');
    expect(asked).toEqual(['pack en', 'download en', 'pack en']);
    expect(text()).toContain('1.2 GB of it is here from an earlier download.');
  });

  it('without an account it says how to connect one', async () => {
    const { service } = fakeService([{ runtime: false, bytes: 1, held: 0, ready: false }], []);
    show(service);
    await flush();
    expect(text()).toContain("No account that makes captions is connected. Groq's free tier makes them free, with no card needed.");
    expect(buttonNamed('Connect an account')).toBeDefined();
    expect(text()).toContain('Durira hears the speech in the sound, and adds the words as captions.');
  });
});
