// One channel taken to another sample rate as it streams in: a sixth-order Butterworth low-pass (three
// biquads) well below the new rate's Nyquist frequency, then linear interpolation between source samples.
// A few operations a source sample: cheap enough to keep up with decoding many times over.

import { filterCoefficients, type Coefficients } from './biquad';

/** The low-pass edge as a share of the new rate: 8 kHz for 22050 Hz, as high as beat detection listens. */
const CUTOFF = 0.363;
const BUTTERWORTH_Q = [0.5176, 0.7071, 1.9319];
/** Source samples of silence after the last, for the filter's tail. */
const RING_OUT = 64;
/** Source samples filtered at a time. */
const PIECE = 1 << 14;

/** A stage's delay at low frequencies, in samples: how far its output lags its input. */
function delayOf({ b0, b1, b2, a1, a2 }: Coefficients): number {
  return (b1 + 2 * b2) / (b0 + b1 + b2) - (a1 + 2 * a2) / (1 + a1 + a2);
}

/**
 * Takes one channel at `fromRate`, pushed in order, to `length` samples at `toRate`; kept sample n is at
 * source position `start + n · fromRate / toRate`, counted from the first sample pushed. What lies before
 * the first sample or after the last counts as silence.
 */
export class MonoResampler {
  readonly out: Float32Array;
  private readonly step: number;
  private readonly stages: readonly Coefficients[];
  /** Each stage's last two inputs and outputs. */
  private readonly state = new Float64Array(12);
  /** Where kept sample 0 falls among the filtered samples, the filter's delay included. */
  private readonly first: number;
  private readonly piece = new Float32Array(PIECE);
  private pushed = 0;
  /** The filtered sample before the next one pushed; silence before the first. */
  private previous = 0;
  private next = 0;

  constructor(fromRate: number, toRate: number, start: number, length: number) {
    this.step = fromRate / toRate;
    const coefficients = BUTTERWORTH_Q.map((q) => filterCoefficients({ kind: 'lowpass', frequency: CUTOFF * Math.min(fromRate, toRate), q }, fromRate));
    this.stages = coefficients;
    this.first = start + coefficients.reduce((sum, c) => sum + delayOf(c), 0);
    this.out = new Float32Array(Math.max(0, length));
  }

  /** The next source samples. */
  push(samples: Float32Array): void {
    for (let at = 0; at < samples.length; at += PIECE) {
      const count = Math.min(PIECE, samples.length - at);
      this.piece.set(samples.subarray(at, at + count));
      this.take(count);
    }
  }

  /** The next `count` source samples, silent. */
  pushSilence(count: number): void {
    for (let left = count; left > 0; left -= PIECE) {
      this.piece.fill(0);
      this.take(Math.min(PIECE, left));
    }
  }

  /** The kept samples, with the filter's last output heard out; the rest of `out` stays silent. */
  finish(): Float32Array {
    this.pushSilence(RING_OUT);
    return this.out;
  }

  /** The three stages in one pass over the first `count` samples of the piece, in place. */
  private filter(count: number): void {
    const { piece, state } = this;
    const [p, q, r] = this.stages;
    let [px1, px2, py1, py2, qx1, qx2, qy1, qy2, rx1, rx2, ry1, ry2] = state;
    for (let i = 0; i < count; i += 1) {
      const x = piece[i];
      const y = p.b0 * x + p.b1 * px1 + p.b2 * px2 - p.a1 * py1 - p.a2 * py2;
      px2 = px1;
      px1 = x;
      py2 = py1;
      py1 = y;
      const z = q.b0 * y + q.b1 * qx1 + q.b2 * qx2 - q.a1 * qy1 - q.a2 * qy2;
      qx2 = qx1;
      qx1 = y;
      qy2 = qy1;
      qy1 = z;
      const w = r.b0 * z + r.b1 * rx1 + r.b2 * rx2 - r.a1 * ry1 - r.a2 * ry2;
      rx2 = rx1;
      rx1 = z;
      ry2 = ry1;
      ry1 = w;
      piece[i] = w;
    }
    // A long silence would leave the state in denormal numbers, slow to work with.
    const flush = (v: number) => (Math.abs(v) < 1e-25 ? 0 : v);
    state.set([px1, px2, py1, py2, qx1, qx2, qy1, qy2, rx1, rx2, ry1, ry2].map(flush));
  }

  /** Filters the first `count` samples of the piece and works out every kept sample they reach. */
  private take(count: number): void {
    const { out, piece, step, first } = this;
    this.filter(count);
    // Kept sample n at position q lies between filtered samples ⌊q⌋ and ⌊q⌋ + 1; the one before the piece is `previous`.
    const from = this.pushed;
    const last = from + count - 1;
    let n = this.next;
    for (; n < out.length; n += 1) {
      const q = first + n * step;
      if (q >= last) break;
      if (q < -1) continue;
      const j = Math.floor(q);
      const below = j < from ? this.previous : piece[j - from];
      out[n] = below + (piece[j + 1 - from] - below) * (q - j);
    }
    this.pushed += count;
    this.previous = piece[count - 1];
    this.next = n;
  }
}
