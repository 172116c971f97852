import { describe, expect, it } from 'vitest';
import { noSoundEffect, synthesise } from '../../model/sound/soundEffects';
import { SoundEffectSynth, type WorkerMaker } from './soundEffectSynth';
import type { SynthAnswer, SynthRequest } from './soundEffectWorker';

/** A stand-in worker answering with the synthesiser itself, after a turn of the event loop. */
function loopbackWorker(asked: SynthRequest[]): WorkerMaker {
  return () => {
    let listener: ((event: MessageEvent<SynthAnswer>) => void) | null = null;
    return {
      addEventListener: (_: string, l: (event: MessageEvent<SynthAnswer>) => void) => { listener = l; },
      postMessage: (request: SynthRequest) => {
        asked.push(request);
        setTimeout(() => {
          let answer: SynthAnswer;
          try {
            answer = { id: request.id, ...synthesise(request.key, request.seed) };
          } catch (error) {
            answer = { id: request.id, error: (error as Error).message };
          }
          listener?.({ data: answer } as MessageEvent<SynthAnswer>);
        }, 0);
      },
    } as unknown as ReturnType<WorkerMaker>;
  };
}

describe('SoundEffectSynth', () => {
  it('asks once for the same key and seed, and numbers requests from 1', async () => {
    const asked: SynthRequest[] = [];
    const synth = new SoundEffectSynth(loopbackWorker(asked));
    const [a, b] = [synth.samples('pop'), synth.samples('pop')];
    expect(a).toBe(b);
    await synth.samples('pop', 2);
    expect(asked).toEqual([{ id: 1, key: 'pop', seed: 1 }, { id: 2, key: 'pop', seed: 2 }]);
    expect((await a).rate).toBe(48000);
  });

  it('gives the same samples on the main thread when no worker can be made', async () => {
    const viaWorker = await new SoundEffectSynth(loopbackWorker([])).samples('whoosh');
    const throwing = new SoundEffectSynth(() => { throw new Error('no workers here'); });
    const onPage = await throwing.samples('whoosh');
    expect(onPage.left).toEqual(viaWorker.left);
    expect(onPage.peaks).toEqual(viaWorker.peaks);
  });

  it.each([['worker', loopbackWorker([])], ['main thread', null]] as const)('fails an unknown key on the %s and does not keep the failure', async (_, maker) => {
    const synth = new SoundEffectSynth(maker);
    const first = synth.samples('kazoo');
    await expect(first).rejects.toThrow(noSoundEffect('kazoo'));
    expect(synth.samples('kazoo')).not.toBe(first);
    await expect(synth.samples('kazoo')).rejects.toThrow();
  });
});
