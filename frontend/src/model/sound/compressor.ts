// A feed-forward compressor with a soft knee, used by voice enhance and as the ducking detector.

export interface CompressorSettings {
  readonly threshold: number;
  readonly ratio: number;
  readonly attack: number;
  readonly release: number;
  readonly makeup: number;
  readonly knee: number;
  readonly detection: 'rms' | 'peak';
  readonly link: 'average' | 'maximum';
  readonly levelIn: number;
  readonly levelSc: number;
  readonly mix: number;
}

export const DEFAULT_COMPRESSOR: CompressorSettings = {
  threshold: 0.125,
  ratio: 2,
  attack: 20,
  release: 250,
  makeup: 1,
  knee: 2.82843,
  detection: 'rms',
  link: 'average',
  levelIn: 1,
  levelSc: 1,
  mix: 1,
};

export const ENHANCE_COMPRESSOR: CompressorSettings = {
  ...DEFAULT_COMPRESSOR,
  threshold: 10 ** (-24 / 20),
  ratio: 3,
  attack: 5,
  release: 120,
  makeup: 2,
};

export const DUCK_COMPRESSOR: CompressorSettings = {
  ...DEFAULT_COMPRESSOR,
  threshold: 0.05,
  ratio: 8,
  attack: 5,
  release: 300,
};

export class Compressor {
  private readonly thres: number;
  private readonly kneeStart: number;
  private readonly kneeStop: number;
  private readonly compressedKneeStop: number;
  private readonly detectFrom: number;
  private readonly attackCoeff: number;
  private readonly releaseCoeff: number;
  /** The knee's cubic in t, highest power first. */
  private readonly cubic: readonly [number, number, number, number];
  private slope = 0;
  /** The gains of the last block processed, kept for the next. */
  private scratch = new Float32Array(0);

  constructor(
    readonly settings: CompressorSettings,
    sampleRate: number,
  ) {
    const { threshold, knee, ratio } = settings;
    this.thres = Math.log(threshold);
    this.kneeStart = Math.log(threshold / Math.sqrt(knee));
    this.kneeStop = Math.log(threshold * Math.sqrt(knee));
    this.compressedKneeStop = (this.kneeStop - this.thres) / ratio + this.thres;
    const from = threshold / Math.sqrt(knee);
    this.detectFrom = settings.detection === 'rms' ? from * from : from;
    this.attackCoeff = Math.min(1, 1 / ((settings.attack * sampleRate) / 4000));
    this.releaseCoeff = Math.min(1, 1 / ((settings.release * sampleRate) / 4000));
    const y0 = this.kneeStart;
    const y1 = this.compressedKneeStop;
    const m0 = this.kneeStop - this.kneeStart;
    const m1 = m0 / ratio;
    this.cubic = [2 * y0 + m0 - 2 * y1 + m1, -3 * y0 - 2 * m0 + 3 * y1 - m1, m0, y0];
  }

  /** The gain for a detector value. */
  gainOf(v: number): number {
    if (!(v > 0) || !(v > this.detectFrom)) return 1;
    const { ratio, knee, detection } = this.settings;
    const i = detection === 'rms' ? Math.log(v) / 2 : Math.log(v);
    let o = (i - this.thres) / ratio + this.thres;
    if (knee > 1 && i < this.kneeStop) {
      const t = (i - this.kneeStart) / (this.kneeStop - this.kneeStart);
      const [c3, c2, c1, c0] = this.cubic;
      o = ((c3 * t + c2) * t + c1) * t + c0;
    }
    return Math.exp(o - i);
  }

  /** One gain per sample of [start, end), moving the detector over the channels at the given level. */
  gains(channels: readonly Float32Array[], start: number, end: number, level: number, out = new Float32Array(end - start)): Float32Array {
    const average = this.settings.link === 'average';
    const rms = this.settings.detection === 'rms';
    const { attackCoeff, releaseCoeff } = this;
    const count = channels.length;
    const first = count > 0 ? channels[0] : null;
    let slope = this.slope;
    for (let k = start; k < end; k += 1) {
      let lv = first === null ? 0 : Math.abs(first[k] * level);
      for (let c = 1; c < count; c += 1) {
        const x = Math.abs(channels[c][k] * level);
        lv = average ? lv + x : Math.max(lv, x);
      }
      if (average && count > 0) lv /= count;
      if (rms) lv *= lv;
      slope += (lv - slope) * (lv > slope ? attackCoeff : releaseCoeff);
      out[k - start] = this.gainOf(slope);
    }
    this.slope = slope;
    return out;
  }

  /** Compresses the channels in place over [start, end), driven by a side signal when given. */
  process(channels: Float32Array[], start: number, end: number, side?: readonly Float32Array[]): void {
    const { levelIn, levelSc, makeup, mix } = this.settings;
    if (this.scratch.length < end - start) this.scratch = new Float32Array(end - start);
    const gains = side ? this.gains(side, start, end, levelSc, this.scratch) : this.gains(channels, start, end, levelIn, this.scratch);
    for (const data of channels) {
      for (let k = start; k < end; k += 1) data[k] = data[k] * levelIn * (gains[k - start] * makeup * mix + (1 - mix));
    }
  }
}
