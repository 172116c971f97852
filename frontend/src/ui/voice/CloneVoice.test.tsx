// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { rootForEachTest } from '../testRoot';
import type { MediaRef } from '../../model/document/project';
import { StudioHostContext, type StudioHost } from '../../services/studio/host';
import { CloneVoice, type Cloned, type CloneVoiceProps } from './CloneVoice';

const { render } = rootForEachTest();

const flush = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

const ACCOUNT = { id: 'elevenlabs', title: 'ElevenLabs', connection: 'paid-key' as const };
const reader = { size: async () => 4, read: async () => new Uint8Array([1, 2, 3, 4]) };

function screen(sound: MediaRef, keep: () => Promise<null>, decode: CloneVoiceProps['decode'] = async () => null) {
  const calls: string[] = [];
  const cloned: Cloned[] = [];
  const host = {
    clones: (id: string) => id === 'elevenlabs',
    cloneVoice: async (_id: string, request: { samples: { mimeType: string; name: string }[] }) => {
      calls.push(`clone ${request.samples[0]!.name} ${request.samples[0]!.mimeType}`);
      return { voiceId: 'v-1', requiresVerification: false };
    },
    keepConsent: async (record: unknown) => {
      calls.push(`keep ${JSON.stringify(record)}`);
      return keep();
    },
  } as unknown as StudioHost;
  render(
    <StudioHostContext.Provider value={host}>
      <CloneVoice accounts={[ACCOUNT]} sounds={[sound]} reader={reader} busy={false} onConnect={() => {}} onCloned={(c) => cloned.push(c)} decode={decode} />
    </StudioHostContext.Provider>,
  );
  return { calls, cloned };
}

const button = () => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Clone the voice')!;

async function cloneWith(consent: string) {
  const radio = [...document.querySelectorAll('label')].find((l) => l.textContent?.includes(consent))!.querySelector('input')!;
  act(() => radio.click());
  expect(button().disabled).toBe(false);
  act(() => button().click());
  await flush();
}

describe('the cloning screen', () => {
  it('keeps no consent before one is chosen, then clones and reports a consent that could not be kept as a failure', async () => {
    const { calls, cloned } = screen({ id: 'a', path: 'media/Me-0123456789ab.WAV', kind: 'audio', durationSeconds: null }, async () => {
      throw new Error('the confirmation could not be kept: No space left on device');
    });
    expect(button().disabled).toBe(true);
    await cloneWith("Someone else's");
    expect(calls).toEqual(['clone Me.WAV audio/wav', 'keep {"account":"elevenlabs","voiceId":"v-1","name":"My voice","consent":"written"}']);
    expect(cloned).toEqual([{
      account: 'elevenlabs', voiceId: 'v-1', failed: true,
      words: 'My voice is cloned on ElevenLabs, and chosen for the narration. Durira could not keep what you confirmed on this computer: the confirmation could not be kept: No space left on device.',
    }]);
  });

  it('refuses an mkv before anything is sent', async () => {
    const { calls, cloned } = screen({ id: 'b', path: 'media/Talk-0123456789ab.mkv', kind: 'audio', durationSeconds: 30 }, async () => null);
    await cloneWith('My own voice');
    expect(calls).toEqual([]);
    expect(cloned).toEqual([]);
    expect(document.querySelector('[role="alert"]')?.textContent).toBe('The voice could not be cloned. Talk.mkv is not a sound file ElevenLabs takes.');
  });

  it('refuses a silent recording before anything is sent, and clones one that holds sound', async () => {
    const tone = Float32Array.from({ length: 16000 * 2 }, (_, i) => 0.1 * Math.sin(i / 5));
    let samples = new Float32Array(16000 * 12);
    const { calls, cloned } = screen({ id: 'c', path: 'media/Quiet-0123456789ab.wav', kind: 'audio', durationSeconds: 12 }, async () => null,
      async () => ({ channels: [samples], sampleRate: 16000 }));
    await cloneWith('My own voice');
    expect(calls).toEqual([]);
    expect(document.querySelector('[role="alert"]')?.textContent).toBe('The voice could not be cloned. Quiet.wav is silent: choose a recording in which the voice can be heard.');
    expect(button().disabled).toBe(false);

    samples = tone;
    act(() => button().click());
    await flush();
    expect(calls[0]).toBe('clone Quiet.wav audio/wav');
    expect(cloned.map((c) => c.failed)).toEqual([false]);
  });
});
