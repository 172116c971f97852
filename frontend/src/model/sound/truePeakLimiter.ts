// The limiter of platform loudness: a gain, then every true peak (4× oversampled below 96 kHz) held under a
// ceiling with 5 ms of look-ahead and a 100 ms release. The output lags the input by a fixed delay, so that each
// output sample k is input sample k and the sound stays in step with the pictures.

import { truePeakFactor, truePeakPhases } from './loudness';

export class TruePeakLimiter {
  readonly gain: number;
  readonly ceiling: number;
  readonly phases: Float64Array[];
  readonly taps: number;
  readonly bound: number;
  readonly lookAhead: number;
  readonly delay: number;
  readonly releaseStep: number;
  private readonly history: Float64Array[];
  private readonly ring: number;
  private sinceLoud = Infinity;
  /** The sliding-minimum queue of needed gains with the sample index of each. */
  private readonly lowestAt: Float64Array;
  private readonly lowestGain: Float64Array;
  private head = 0;
  private tail = 0;
  private readonly window: Float64Array;
  private windowSum: number;
  private applied = 1;
  private taken = 0;
  private given = 0;

  constructor(
    readonly sampleRate: number,
    readonly channels: number,
    gainDb: number,
    ceilingDb = -1.5,
  ) {
    this.gain = 10 ** (gainDb / 20);
    this.ceiling = 10 ** (ceilingDb / 20);
    this.phases = truePeakPhases(truePeakFactor(sampleRate));
    this.taps = this.phases[0].length;
    this.bound = Math.max(1, ...this.phases.map((p) => p.reduce((sum, t) => sum + Math.abs(t), 0)));
    this.lookAhead = Math.max(1, Math.round((5 * sampleRate) / 1000));
    this.delay = this.lookAhead + this.taps - 1;
    this.releaseStep = 1 - Math.exp(-1000 / (100 * sampleRate));
    this.ring = this.delay + this.taps + 1;
    this.history = Array.from({ length: channels }, () => new Float64Array(this.ring));
    this.lowestAt = new Float64Array(this.delay + 2);
    this.lowestGain = new Float64Array(this.delay + 2);
    this.window = new Float64Array(this.lookAhead).fill(1);
    this.windowSum = this.lookAhead;
  }

  /** Limits the channels' samples; answers the samples that have become due (fewer at first). */
  push(data: readonly Float32Array[]): Float32Array[] {
    const length = data[0]?.length ?? 0;
    return this.run(length, (c, k) => data[c]?.[k] ?? 0);
  }

  /** The samples still held, pushed out with silence; the input count stays as it was. */
  flush(): Float32Array[] {
    // Each zero pushed brings one held sample out: `delay` of them empty the line whatever it held.
    const taken = this.taken;
    const out = this.run(this.delay, () => 0);
    this.taken = taken;
    return out;
  }

  private run(length: number, sample: (channel: number, k: number) => number): Float32Array[] {
    const due = Math.max(0, Math.min(length, this.taken + length - this.delay - this.given));
    const out = Array.from({ length: this.channels }, () => new Float32Array(due));
    let written = 0;
    for (let k = 0; k < length; k += 1) {
      const i = this.taken;
      const at = i % this.ring;
      let loud = false;
      for (let c = 0; c < this.channels; c += 1) {
        const x = sample(c, k) * this.gain;
        this.history[c][at] = x;
        if (Math.abs(x) * this.bound > this.ceiling) loud = true;
      }
      this.sinceLoud = loud ? 0 : this.sinceLoud + 1;
      this.slide(i, this.sinceLoud < this.taps ? this.needed(i) : 1);
      const average = this.averageMinimum(i);
      this.applied = average < this.applied ? average : this.applied + (average - this.applied) * this.releaseStep;
      this.taken += 1;
      if (i >= this.delay) {
        const from = (i - this.delay) % this.ring;
        for (let c = 0; c < this.channels; c += 1) out[c][written] = this.history[c][from] * this.applied;
        written += 1;
        this.given += 1;
      }
    }
    return out;
  }

  /** The gain that keeps sample i and the oversampled points before it under the ceiling. */
  private needed(i: number): number {
    let peak = 0;
    for (let c = 0; c < this.channels; c += 1) {
      const ring = this.history[c];
      peak = Math.max(peak, Math.abs(ring[i % this.ring]));
      for (const phase of this.phases) {
        let sum = 0;
        for (let k = 0; k < this.taps && k <= i; k += 1) sum += phase[k] * ring[(i - k) % this.ring];
        peak = Math.max(peak, Math.abs(sum));
      }
    }
    return peak > this.ceiling ? this.ceiling / peak : 1;
  }

  /** Adds the needed gain of sample i to the minimum over the last delay + 1 samples. */
  private slide(i: number, gain: number): void {
    const capacity = this.lowestAt.length;
    while (this.tail !== this.head) {
      const last = (this.tail - 1 + capacity) % capacity;
      if (this.lowestGain[last] < gain) break;
      this.tail = last;
    }
    this.lowestAt[this.tail] = i;
    this.lowestGain[this.tail] = gain;
    this.tail = (this.tail + 1) % capacity;
    while (this.lowestAt[this.head] < i - this.delay) this.head = (this.head + 1) % capacity;
  }

  /** The moving average of the last look-ahead minima. */
  private averageMinimum(i: number): number {
    const slot = i % this.lookAhead;
    const lowest = this.lowestGain[this.head];
    this.windowSum += lowest - this.window[slot];
    this.window[slot] = lowest;
    return this.windowSum / this.lookAhead;
  }
}
