// Integrated loudness and true peak after ITU-R BS.1770: K-weighting, gated 400 ms blocks, oversampled peaks.

import type { Coefficients } from './biquad';

export interface LoudnessResult {
  /** LUFS; minus infinity when no block passes the gates. */
  readonly integrated: number;
  readonly truePeak: number;
  readonly samplePeak: number;
}

/** The two K-weighting stages (high shelf, then high-pass) for any sample rate. */
export function kWeighting(sampleRate: number): readonly [Coefficients, Coefficients] {
  const shelfQ = 0.7071752369554196;
  const K = Math.tan((Math.PI * 1681.974450955533) / sampleRate);
  const Vh = 10 ** (3.999843853973347 / 20);
  const Vb = Vh ** 0.4996667741545416;
  const a0 = 1 + K / shelfQ + K * K;
  const shelf = {
    b0: (Vh + (Vb * K) / shelfQ + K * K) / a0,
    b1: (2 * (K * K - Vh)) / a0,
    b2: (Vh - (Vb * K) / shelfQ + K * K) / a0,
    a1: (2 * (K * K - 1)) / a0,
    a2: (1 - K / shelfQ + K * K) / a0,
  };
  const passQ = 0.5003270373238773;
  const L = Math.tan((Math.PI * 38.13547087602444) / sampleRate);
  const l0 = 1 + L / passQ + L * L;
  const pass = { b0: 1, b1: -2, b2: 1, a1: (2 * (L * L - 1)) / l0, a2: (1 - L / passQ + L * L) / l0 };
  return [shelf, pass];
}

/** The oversampling factor of the true-peak interpolator. */
export function truePeakFactor(sampleRate: number): number {
  if (sampleRate < 96000) return 4;
  if (sampleRate < 192000) return 2;
  return 1;
}

const TAPS = 49;

/** The interpolator's phases: phase p holds the taps k ≡ p (mod F) at position floor(k / F). */
export function truePeakPhases(factor: number): Float64Array[] {
  const length = Math.ceil(TAPS / factor);
  const phases = Array.from({ length: factor }, () => new Float64Array(length));
  for (let k = 0; k < TAPS; k += 1) {
    const r = k - 24;
    const x = (r * Math.PI) / factor;
    const sinc = r === 0 ? 1 : Math.sin(x) / x;
    const hann = 0.5 * (1 - Math.cos((2 * Math.PI * k) / (TAPS - 1)));
    phases[k % factor][Math.floor(k / factor)] = sinc * hann;
  }
  return phases;
}

function loudnessOf(meanSquare: number): number {
  return meanSquare > 0 ? -0.691 + 10 * Math.log10(meanSquare) : -Infinity;
}

interface ChannelState {
  /** x1, x2, y1, y2 of each of the two K-weighting stages. */
  readonly filter: Float64Array;
  /** The last ring-length samples, written at `at` moving backwards so index 0 from `at` is newest. */
  readonly ring: Float64Array;
  at: number;
  /** Samples left during which the interpolator must run. */
  hot: number;
}

export class LoudnessMeter {
  private readonly subLength: number;
  private readonly stages: readonly [Coefficients, Coefficients];
  private readonly phases: Float64Array[];
  private readonly phaseGain: number;
  private readonly state: ChannelState[];
  private readonly recent = [0, 0, 0, 0];
  private subCount = 0;
  private subSum = 0;
  private subFilled = 0;
  private blocks: number[] = [];
  private samplePeak = 0;
  private truePeak = 0;

  constructor(
    readonly sampleRate: number,
    readonly channels: number,
  ) {
    this.subLength = Math.round(sampleRate / 10);
    this.stages = kWeighting(sampleRate);
    this.phases = truePeakPhases(truePeakFactor(sampleRate));
    this.phaseGain = Math.max(...this.phases.map((p) => p.reduce((sum, t) => sum + Math.abs(t), 0)));
    const ringLength = this.phases[0].length;
    this.state = Array.from({ length: channels }, () => ({
      filter: new Float64Array(8),
      ring: new Float64Array(ringLength),
      at: 0,
      hot: 0,
    }));
  }

  /** Feeds the samples [start, end) of every channel; channels beyond the meter's count are ignored. */
  push(data: readonly Float32Array[], start = 0, end = data[0]?.length ?? 0): void {
    let k = start;
    while (k < end) {
      const stop = Math.min(end, k + this.subLength - this.subFilled);
      for (let c = 0; c < this.channels; c += 1) {
        const channel = data[c];
        if (channel === undefined) continue;
        this.subSum += this.weighSquares(this.state[c], channel, k, stop);
        this.peaks(this.state[c], channel, k, stop);
      }
      this.subFilled += stop - k;
      k = stop;
      if (this.subFilled === this.subLength) this.endSubBlock();
    }
  }

  result(): LoudnessResult {
    const absolute = this.blocks.filter((b) => loudnessOf(b) > -70);
    let integrated = -Infinity;
    if (absolute.length > 0) {
      const gate = loudnessOf(mean(absolute)) - 10;
      const relative = absolute.filter((b) => loudnessOf(b) > gate);
      if (relative.length > 0) integrated = loudnessOf(mean(relative));
    }
    return {
      integrated,
      truePeak: 20 * Math.log10(Math.max(this.truePeak, this.samplePeak)),
      samplePeak: 20 * Math.log10(this.samplePeak),
    };
  }

  private endSubBlock(): void {
    this.recent[this.subCount % 4] = this.subSum;
    this.subCount += 1;
    if (this.subCount >= 4) {
      const sum = this.recent[0] + this.recent[1] + this.recent[2] + this.recent[3];
      this.blocks.push(sum / (4 * this.subLength));
    }
    this.subSum = 0;
    this.subFilled = 0;
  }

  private weighSquares(state: ChannelState, data: Float32Array, start: number, end: number): number {
    const [p, h] = this.stages;
    const f = state.filter;
    let [px1, px2, py1, py2, hx1, hx2, hy1, hy2] = f;
    let sum = 0;
    for (let i = start; i < end; i += 1) {
      const x = data[i];
      const y = p.b0 * x + p.b1 * px1 + p.b2 * px2 - p.a1 * py1 - p.a2 * py2;
      px2 = px1;
      px1 = x;
      py2 = py1;
      py1 = y;
      const z = y - 2 * hx1 + hx2 - h.a1 * hy1 - h.a2 * hy2;
      hx2 = hx1;
      hx1 = y;
      hy2 = hy1;
      hy1 = z;
      sum += z * z;
    }
    f[0] = px1; f[1] = px2; f[2] = py1; f[3] = py2;
    f[4] = hx1; f[5] = hx2; f[6] = hy1; f[7] = hy2;
    return sum;
  }

  private peaks(state: ChannelState, data: Float32Array, start: number, end: number): void {
    const ring = state.ring;
    const phases = this.phases;
    const length = ring.length;
    for (let i = start; i < end; i += 1) {
      const x = data[i];
      const magnitude = Math.abs(x);
      if (magnitude > this.samplePeak) this.samplePeak = magnitude;
      state.at = (state.at + length - 1) % length;
      ring[state.at] = x;
      if (magnitude * this.phaseGain > Math.max(this.truePeak, this.samplePeak)) state.hot = length;
      if (state.hot === 0) continue;
      state.hot -= 1;
      for (const phase of phases) {
        let v = 0;
        for (let j = 0; j < length; j += 1) v += phase[j] * ring[(state.at + j) % length];
        const m = Math.abs(v);
        if (m > this.truePeak) this.truePeak = m;
      }
    }
  }
}

function mean(values: readonly number[]): number {
  return values.reduce((sum, v) => sum + v, 0) / values.length;
}

/** The clip loudness tool's gain in dB: reach the target without the true peak passing the ceiling. */
export function loudnessCorrection(result: Pick<LoudnessResult, 'integrated' | 'truePeak'>, target = -14, ceiling = -1.5): number {
  if (!Number.isFinite(result.integrated)) return 0;
  return Math.min(target - result.integrated, ceiling - result.truePeak);
}
