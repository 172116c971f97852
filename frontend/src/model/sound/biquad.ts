// Second-order filters: cookbook coefficients and in-place direct-form-I processing per channel.

export type FilterKind = 'lowpass' | 'highpass' | 'peaking' | 'lowshelf' | 'highshelf';

export interface Filter {
  readonly kind: FilterKind;
  readonly frequency: number;
  readonly q: number;
  readonly gain?: number;
}

/** Normalised coefficients (a0 divided out). */
export interface Coefficients {
  readonly b0: number;
  readonly b1: number;
  readonly b2: number;
  readonly a1: number;
  readonly a2: number;
}

/** The coefficients of a filter at a sample rate; frequencies above 0.4999 of the rate are held there. */
export function filterCoefficients(filter: Filter, sampleRate: number): Coefficients {
  const w = (2 * Math.PI * Math.min(filter.frequency, 0.4999 * sampleRate)) / sampleRate;
  const c = Math.cos(w);
  const alpha = Math.sin(w) / (2 * filter.q);
  const A = 10 ** ((filter.gain ?? 0) / 40);
  const beta = 2 * Math.sqrt(A) * alpha;
  let b: [number, number, number];
  let a: [number, number, number];
  switch (filter.kind) {
    case 'lowpass':
      b = [(1 - c) / 2, 1 - c, (1 - c) / 2];
      a = [1 + alpha, -2 * c, 1 - alpha];
      break;
    case 'highpass':
      b = [(1 + c) / 2, -(1 + c), (1 + c) / 2];
      a = [1 + alpha, -2 * c, 1 - alpha];
      break;
    case 'peaking':
      b = [1 + alpha * A, -2 * c, 1 - alpha * A];
      a = [1 + alpha / A, -2 * c, 1 - alpha / A];
      break;
    case 'lowshelf':
      b = [A * (A + 1 - (A - 1) * c + beta), 2 * A * (A - 1 - (A + 1) * c), A * (A + 1 - (A - 1) * c - beta)];
      a = [A + 1 + (A - 1) * c + beta, -2 * (A - 1 + (A + 1) * c), A + 1 + (A - 1) * c - beta];
      break;
    case 'highshelf':
      b = [A * (A + 1 + (A - 1) * c + beta), -2 * A * (A - 1 + (A + 1) * c), A * (A + 1 + (A - 1) * c - beta)];
      a = [A + 1 - (A - 1) * c + beta, 2 * (A - 1 - (A + 1) * c), A + 1 - (A - 1) * c - beta];
      break;
  }
  const a0 = a[0];
  return { b0: b[0] / a0, b1: b[1] / a0, b2: b[2] / a0, a1: a[1] / a0, a2: a[2] / a0 };
}

const DENORMAL = 1e-25;

/** A biquad over several channels, keeping two inputs and two outputs of state per channel. */
export class Biquad {
  private readonly state: Float64Array;

  constructor(
    private coefficients: Coefficients,
    channels: number,
  ) {
    this.state = new Float64Array(channels * 4);
  }

  /** New coefficients; the state is kept so a change does not click. */
  set(coefficients: Coefficients): void {
    this.coefficients = coefficients;
  }

  process(channel: number, data: Float32Array, start = 0, end = data.length): void {
    const { b0, b1, b2, a1, a2 } = this.coefficients;
    const s = this.state;
    const o = channel * 4;
    let x1 = s[o];
    let x2 = s[o + 1];
    let y1 = s[o + 2];
    let y2 = s[o + 3];
    for (let i = start; i < end; i += 1) {
      const x = data[i];
      let y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      if (Math.abs(y) < DENORMAL) y = 0;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      data[i] = y;
    }
    s[o] = x1;
    s[o + 1] = x2;
    s[o + 2] = y1;
    s[o + 3] = y2;
  }
}
