// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { rootForEachTest } from '../testRoot';
import { LocalVoiceContext, SpeechFailure, type LocalVoiceClient, type PackStatus, type Take } from '../../services/voice/localVoice';
import { VoicePicker } from './VoicePicker';

const { render } = rootForEachTest();

const flush = () => act(async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
});

function fakeClient(status: PackStatus) {
  const calls: string[] = [];
  let finishDownload: (failure?: unknown) => void = () => {};
  const client: LocalVoiceClient = {
    status: async () => {
      calls.push('status');
      return status;
    },
    download: (_progress, signal) => {
      calls.push('download');
      return new Promise((resolve, reject) => {
        finishDownload = (failure) => (failure ? reject(failure) : resolve());
        signal?.addEventListener('abort', () => reject(signal.reason));
      });
    },
    speak: async (request) => {
      calls.push(`speak ${request.voice}`);
      return { wav: new Uint8Array([1]), seconds: 1, guessed: [] } satisfies Take;
    },
    end: async () => void calls.push('end'),
    rest: async () => void calls.push('rest'),
    play: () => {
      calls.push('play');
      return { done: Promise.resolve(), stop() {} };
    },
  };
  return { client, calls, finish: (failure?: unknown) => finishDownload(failure) };
}

const button = (name: string) => document.querySelector<HTMLButtonElement>(`button[aria-label="${name}"]`);

describe('VoicePicker', () => {
  it('makes a sample once per voice, plays the kept one after, and rests the worker when it goes', async () => {
    const { client, calls } = fakeClient({ runtime: true, bytes: 10, held: 10, ready: true });
    const ready: boolean[] = [];
    render(
      <LocalVoiceContext.Provider value={client}>
        <VoicePicker voice="bm_george" onVoiceChange={() => {}} onReadyChange={(r) => ready.push(r)} />
      </LocalVoiceContext.Provider>,
    );
    await flush();
    expect(ready).toEqual([false, true]);
    act(() => button('Listen to George')!.click());
    await flush();
    act(() => button('Listen to George')!.click());
    await flush();
    expect(calls).toEqual(['status', 'speak bm_george', 'play', 'play']);
    render(null);
    await flush();
    expect(calls.filter((c) => c === 'rest')).toHaveLength(1);
  });

  it('offers the pack, and a stop by the user is a plain message', async () => {
    const { client, calls } = fakeClient({ runtime: true, bytes: 350_000_000, held: 120_000_000, ready: false });
    render(
      <LocalVoiceContext.Provider value={client}>
        <VoicePicker voice="af_heart" onVoiceChange={() => {}} />
      </LocalVoiceContext.Provider>,
    );
    await flush();
    expect(document.body.textContent).toContain('a 350 MB download. 120 MB of it is here from an earlier download.');
    expect(button('Listen to Heart')!.disabled).toBe(true);
    act(() => button('Go on with the download')!.click());
    await flush();
    expect(document.body.textContent).toContain('Downloading the voice pack: 120 MB of 350 MB');
    act(() => document.querySelector<HTMLButtonElement>('.voice-picker-pack button')!.click());
    await flush();
    expect(calls).toEqual(['status', 'download', 'status']);
    const said = document.querySelector('.voice-picker-message')!;
    expect(said.textContent).toBe('The download was stopped. What it had is kept, and it goes on from there next time.');
    expect(said.getAttribute('role')).toBe('status');
  });

  it('shows a failed download as an alert', async () => {
    const { client, finish } = fakeClient({ runtime: true, bytes: 10, held: 0, ready: false });
    render(
      <LocalVoiceContext.Provider value={client}>
        <VoicePicker voice="af_heart" onVoiceChange={() => {}} />
      </LocalVoiceContext.Provider>,
    );
    await flush();
    act(() => button('Download the voice pack')!.click());
    await flush();
    act(() => finish(new SpeechFailure({ code: 'network', message: 'the host could not be reached' })));
    await flush();
    const said = document.querySelector('.voice-picker-message')!;
    expect(said.textContent).toBe('The voice pack could not be downloaded: The host could not be reached.');
    expect(said.getAttribute('role')).toBe('alert');
  });
});
