// Changes the speed of sound: `rate` resamples (the pitch follows the speed), `pitch` overlaps windowed
// frames chosen by a similarity search (the pitch stays). It is fed source samples at source sample
// positions and asked for output samples; `positionAt(n)` is the source position of output sample n.

export type StretchMode = 'rate' | 'pitch';

const COARSE_STEP = 4;
const FINE_REACH = 4;
const TRIM_AT = 4096;

export class Stretcher {
  readonly hop: number;
  readonly frame: number;
  readonly tolerance: number;
  private readonly window: Float32Array;
  private source: Float32Array[];
  private mono: Float32Array;
  /** Source position of `source[c][0]`. */
  private base = 0;
  private held = 0;
  private started = false;
  private ended = false;
  private produced = 0;
  /** Pitch mode: the overlap-added output, `out[c][0]` being output sample `outBase`. */
  private out: Float32Array[];
  private outBase: number;
  private outLength = 0;
  private nextFrame = -1;
  private lastStart = 0;

  constructor(
    readonly mode: StretchMode,
    sampleRate: number,
    readonly channels: number,
    private readonly positionAt: (n: number) => number,
  ) {
    this.hop = Math.max(16, Math.round((0.04 * sampleRate) / 2));
    this.frame = 2 * this.hop;
    this.tolerance = Math.round(0.015 * sampleRate);
    this.window = new Float32Array(this.frame);
    for (let i = 0; i < this.frame; i += 1) this.window[i] = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / this.frame);
    this.source = Array.from({ length: channels }, () => new Float32Array(0));
    this.mono = new Float32Array(0);
    this.out = Array.from({ length: channels }, () => new Float32Array(0));
    this.outBase = -this.hop;
  }

  get inputEnded(): boolean {
    return this.ended;
  }

  /** Source samples starting at a source position; a channel the data lacks takes its last one. */
  feed(data: readonly Float32Array[], position: number): void {
    const length = data[0]?.length ?? 0;
    if (length === 0) return;
    let skip = 0;
    if (!this.started) {
      this.started = true;
      this.base = Math.round(position);
    } else {
      const end = this.base + this.held;
      if (Math.abs(position - end) > 2) {
        const at = Math.round(position);
        if (at > end) this.append(null, 0, at - end);
        else skip = end - at;
      }
    }
    if (skip < length) this.append(data, skip, length - skip);
  }

  end(): void {
    this.ended = true;
  }

  /** The next n output samples per channel, or null while the input does not reach far enough yet. */
  produce(n: number): Float32Array[] | null {
    const need = Math.ceil(this.positionAt(this.produced + n + this.frame)) + this.frame + this.tolerance + 4;
    if (!this.ended && this.base + this.held < need) return null;
    const result = this.mode === 'rate' ? this.resample(n) : this.overlap(n);
    this.produced += n;
    this.trim();
    return result;
  }

  private append(data: readonly Float32Array[] | null, from: number, count: number): void {
    const need = this.held + count;
    if (need > this.mono.length) {
      const size = Math.max(need, Math.floor(1.5 * this.mono.length));
      this.source = this.source.map((old) => {
        const grown = new Float32Array(size);
        grown.set(old.subarray(0, this.held));
        return grown;
      });
      const mono = new Float32Array(size);
      mono.set(this.mono.subarray(0, this.held));
      this.mono = mono;
    }
    const at = this.held;
    if (data === null) {
      for (const channel of this.source) channel.fill(0, at, need);
      this.mono.fill(0, at, need);
    } else {
      for (let c = 0; c < this.channels; c += 1) this.source[c].set(data[Math.min(c, data.length - 1)].subarray(from, from + count), at);
      for (let k = 0; k < count; k += 1) {
        let sum = 0;
        for (let c = 0; c < this.channels; c += 1) sum += this.source[c][at + k];
        this.mono[at + k] = sum;
      }
    }
    this.held = need;
  }

  private sampleAt(channel: Float32Array, position: number): number {
    const i = position - this.base;
    return i >= 0 && i < this.held ? channel[i] : 0;
  }

  private resample(n: number): Float32Array[] {
    const result = Array.from({ length: this.channels }, () => new Float32Array(n));
    for (let k = 0; k < n; k += 1) {
      const p = this.positionAt(this.produced + k);
      const i = Math.floor(p);
      const a = p - i;
      for (let c = 0; c < this.channels; c += 1) {
        const s = this.source[c];
        const xm = this.sampleAt(s, i - 1);
        const x0 = this.sampleAt(s, i);
        const x1 = this.sampleAt(s, i + 1);
        const x2 = this.sampleAt(s, i + 2);
        result[c][k] = x0 + 0.5 * a * (x1 - xm + a * (2 * xm - 5 * x0 + 4 * x1 - x2 + a * (3 * (x0 - x1) + x2 - xm)));
      }
    }
    return result;
  }

  private overlap(n: number): Float32Array[] {
    const until = this.produced + n;
    // Frame k covers output [k·hop, k·hop + frame); every sample before `until` is whole once frame
    // floor((until − 1) / hop) is in.
    const lastFrame = Math.floor((until - 1) / this.hop);
    while (this.nextFrame <= lastFrame) this.addFrame(this.nextFrame++);
    const from = this.produced - this.outBase;
    return this.out.map((channel) => channel.slice(from, from + n));
  }

  private addFrame(k: number): void {
    const natural = Math.round(this.positionAt(k * this.hop));
    const start = k === -1 ? natural : natural + this.bestOffset(this.lastStart + this.hop, natural);
    this.lastStart = start;
    const at = k * this.hop - this.outBase;
    this.ensureOut(at + this.frame);
    for (let c = 0; c < this.channels; c += 1) {
      const out = this.out[c];
      const s = this.source[c];
      for (let i = 0; i < this.frame; i += 1) out[at + i] += this.window[i] * this.sampleAt(s, start + i);
    }
  }

  private ensureOut(length: number): void {
    if (length <= this.outLength) return;
    if (length > (this.out[0]?.length ?? 0)) {
      const size = Math.max(length, Math.floor(1.5 * (this.out[0]?.length ?? 0)));
      this.out = this.out.map((old) => {
        const grown = new Float32Array(size);
        grown.set(old.subarray(0, this.outLength));
        return grown;
      });
    }
    this.outLength = length;
  }

  /** The offset within ±tolerance at which the frame at `natural` best continues the source at `target`. */
  private bestOffset(target: number, natural: number): number {
    const tolerance = this.tolerance;
    let best = -tolerance;
    let bestScore = -Infinity;
    for (let offset = -tolerance; offset <= tolerance; offset += COARSE_STEP) {
      const score = this.similarity(target, natural + offset, COARSE_STEP);
      if (score > bestScore) {
        bestScore = score;
        best = offset;
      }
    }
    const low = Math.max(-tolerance, best - FINE_REACH);
    const high = Math.min(tolerance, best + FINE_REACH);
    bestScore = -Infinity;
    for (let offset = low; offset <= high; offset += 1) {
      const score = this.similarity(target, natural + offset, 1);
      if (score > bestScore) {
        bestScore = score;
        best = offset;
      }
    }
    return best;
  }

  private similarity(a: number, b: number, step: number): number {
    const mono = this.mono;
    let ab = 0;
    let aa = 0;
    let bb = 0;
    const ia = a - this.base;
    const ib = b - this.base;
    if (ia >= 0 && ib >= 0 && ia + this.hop <= this.held && ib + this.hop <= this.held) {
      for (let i = 0; i < this.hop; i += step) {
        const x = mono[ia + i];
        const y = mono[ib + i];
        ab += x * y;
        aa += x * x;
        bb += y * y;
      }
    } else {
      for (let i = 0; i < this.hop; i += step) {
        const x = this.sampleAt(mono, a + i);
        const y = this.sampleAt(mono, b + i);
        ab += x * y;
        aa += x * x;
        bb += y * y;
      }
    }
    return ab / Math.sqrt(bb * aa + 1e-12);
  }

  private trim(): void {
    let keep = Math.floor(this.positionAt(this.produced)) - this.frame - this.tolerance - 8;
    if (this.mode === 'pitch') keep = Math.min(keep, this.lastStart);
    const drop = keep - this.base;
    if (drop > TRIM_AT) {
      const count = Math.min(drop, this.held);
      for (const channel of this.source) channel.copyWithin(0, count, this.held);
      this.mono.copyWithin(0, count, this.held);
      this.held -= count;
      this.base += count;
    }
    const done = this.produced - this.outBase;
    if (this.mode === 'pitch' && done > TRIM_AT) {
      for (const channel of this.out) {
        channel.copyWithin(0, done, this.outLength);
        channel.fill(0, this.outLength - done, this.outLength);
      }
      this.outLength -= done;
      this.outBase += done;
    }
  }
}
