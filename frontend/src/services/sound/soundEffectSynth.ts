// The page's one sound-effect synthesiser: requests go to a worker of their own, made on first use, or are
// synthesised on the main thread when no worker can be made; results are kept per key and seed.
import { SYNTH_RATE } from '../../model/sound/synthPrimitives';
import { synthesise } from '../../model/sound/soundEffects';
import type { SynthAnswer, SynthRequest } from './soundEffectWorker';

export interface SoundEffectSamples {
  readonly left: Float32Array;
  readonly right: Float32Array;
  readonly rate: number;
  readonly peaks: number[];
}

export type WorkerMaker = () => Pick<Worker, 'postMessage' | 'addEventListener'>;

const makePageWorker: WorkerMaker = () => new Worker(new URL('./soundEffectWorker.ts', import.meta.url), { type: 'module' });

export class SoundEffectSynth {
  private readonly cache = new Map<string, Promise<SoundEffectSamples>>();
  private readonly pending = new Map<number, { resolve(s: SoundEffectSamples): void; reject(e: Error): void }>();
  private worker: ReturnType<WorkerMaker> | null | undefined;
  private nextId = 1;

  constructor(private readonly makeWorker: WorkerMaker | null = typeof Worker === 'undefined' ? null : makePageWorker) {}

  samples(key: string, seed = 1): Promise<SoundEffectSamples> {
    const cacheKey = `${key}:${seed}`;
    let result = this.cache.get(cacheKey);
    if (result === undefined) {
      result = this.request(key, seed);
      this.cache.set(cacheKey, result);
      result.catch(() => this.cache.delete(cacheKey));
    }
    return result;
  }

  private request(key: string, seed: number): Promise<SoundEffectSamples> {
    const worker = this.workerOrNone();
    if (worker === null) {
      return new Promise((resolve) => resolve({ ...synthesise(key, seed), rate: SYNTH_RATE }));
    }
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      const request: SynthRequest = { id, key, seed };
      worker.postMessage(request);
    });
  }

  private workerOrNone(): ReturnType<WorkerMaker> | null {
    if (this.worker !== undefined) return this.worker;
    try {
      this.worker = this.makeWorker === null ? null : this.makeWorker();
    } catch {
      this.worker = null;
    }
    this.worker?.addEventListener('message', (event: MessageEvent<SynthAnswer>) => this.answer(event.data));
    return this.worker;
  }

  private answer(answer: SynthAnswer): void {
    const waiting = this.pending.get(answer.id);
    if (waiting === undefined) return;
    this.pending.delete(answer.id);
    if ('error' in answer) waiting.reject(new Error(answer.error));
    else waiting.resolve({ left: answer.left, right: answer.right, peaks: answer.peaks, rate: SYNTH_RATE });
  }
}

let pageSynth: SoundEffectSynth | null = null;

/** An effect's finished samples at 48 kHz from the page's synthesiser. */
export function soundEffectSamples(key: string, seed = 1): Promise<SoundEffectSamples> {
  pageSynth ??= new SoundEffectSynth();
  return pageSynth.samples(key, seed);
}
