// The building blocks of the synthesised sound effects: a seeded generator, envelopes, band-limited
// oscillators, filtered noise, a plucked string, an FM bell, stereo placing and a small reverb. All in
// double precision at 48 kHz; times are seconds from the sound's start.

export const SYNTH_RATE = 48000;

export type Channel = Float64Array;
export interface Stereo {
  readonly left: Channel;
  readonly right: Channel;
}
/** A value over time, or a constant. */
export type Curve = number | ((t: number) => number);
export type Shape = 'sine' | 'saw' | 'square' | 'triangle';
export type NoiseMode = 'low' | 'band' | 'high';

const at = (curve: Curve, t: number) => (typeof curve === 'number' ? curve : curve(t));
export const lengthOf = (seconds: number) => Math.max(1, Math.round(seconds * SYNTH_RATE));
export const sin1 = (x: number) => Math.sin(2 * Math.PI * x);
export const note = (m: number) => 440 * 2 ** ((m - 69) / 12);

/** A seeded generator of numbers in [−1, 1); the same seed always gives the same draws. */
export function generator(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 15), z | 1);
    z ^= z + Math.imul(z ^ (z >>> 7), z | 61);
    return (((z ^ (z >>> 14)) >>> 0) / 2 ** 32) * 2 - 1;
  };
}

export function dec(t: number, decay: number, attack = 0.002): number {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return Math.exp(-(t - attack) / decay);
}

export function swell(t: number, attack: number, release: number): number {
  if (t < 0) return 0;
  if (t < attack) return (t / attack) ** 2;
  return Math.max(0, 1 - (t - attack) / release) ** 2;
}

/** The band-limiting step at a phase wrap. */
export function blep(p: number, dt: number): number {
  if (p < dt) {
    const u = p / dt;
    return 2 * u - u * u - 1;
  }
  if (p > 1 - dt) {
    const u = (p - 1) / dt;
    return u * u + 2 * u + 1;
  }
  return 0;
}

export function squareSample(p: number, dt: number): number {
  return (p < 0.5 ? 1 : -1) + blep(p, dt) - blep((p + 0.5) % 1, dt);
}

function shapeSample(shape: Shape, phase: number, dt: number): number {
  const p = phase - Math.floor(phase);
  switch (shape) {
    case 'sine':
      return sin1(phase);
    case 'saw':
      return 2 * p - 1 - blep(p, dt);
    case 'square':
      return squareSample(p, dt);
    case 'triangle':
      return 1 - 4 * Math.abs(((phase + 0.25) % 1) - 0.5);
  }
}

/** An oscillator; the frequency and envelope are read once per sample, in that order. */
export function tone(seconds: number, frequency: Curve, envelope: Curve, shape: Shape = 'sine'): Channel {
  const out = new Float64Array(lengthOf(seconds));
  let phase = 0;
  for (let i = 0; i < out.length; i++) {
    const t = i / SYNTH_RATE;
    const dt = at(frequency, t) / SYNTH_RATE;
    out[i] = shapeSample(shape, phase, dt) * at(envelope, t);
    phase += dt;
  }
  return out;
}

/** A trapezoidal state-variable filter giving low, band and high outputs at once. */
export class StateVariableFilter {
  private ic1 = 0;
  private ic2 = 0;
  low = 0;
  band = 0;
  high = 0;

  step(x: number, cutoff: number, q: number): void {
    const g = Math.tan((Math.PI * Math.min(cutoff, 21600)) / SYNTH_RATE);
    const k = 1 / q;
    const a1 = 1 / (1 + g * (g + k));
    const a2 = g * a1;
    const a3 = g * a2;
    const d = x - this.ic2;
    const bp = a1 * this.ic1 + a2 * d;
    const lp = this.ic2 + a2 * this.ic1 + a3 * d;
    this.ic1 = 2 * bp - this.ic1;
    this.ic2 = 2 * lp - this.ic2;
    this.low = lp;
    this.band = bp;
    this.high = x - k * bp - lp;
  }

  output(mode: NoiseMode): number {
    return mode === 'low' ? this.low : mode === 'band' ? this.band : this.high;
  }
}

/** A channel through a state-variable filter, the cutoff given per sample index. */
export function filtered(input: Channel, mode: NoiseMode, cutoff: (n: number) => number, q: number): Channel {
  const filter = new StateVariableFilter();
  return input.map((x, n) => {
    filter.step(x, cutoff(n), q);
    return filter.output(mode);
  });
}

export function onePoleLowPass(input: Channel, cutoff: number): Channel {
  const p = Math.exp((-2 * Math.PI * cutoff) / SYNTH_RATE);
  let y = 0;
  return input.map((x) => (y = x * (1 - p) + y * p));
}

/** Seeded noise through a state-variable filter; the cutoff and envelope are read once per sample. */
export function noise(seconds: number, seed: number, mode: NoiseMode, cutoff: Curve, envelope: Curve, q = 0.9): Channel {
  const out = new Float64Array(lengthOf(seconds));
  const draw = generator(seed);
  const filter = new StateVariableFilter();
  for (let i = 0; i < out.length; i++) {
    const t = i / SYNTH_RATE;
    filter.step(draw(), at(cutoff, t), q);
    out[i] = filter.output(mode) * at(envelope, t);
  }
  return out;
}

export function burst(seed: number, frequency: number, q: number, decay: number, seconds = 8 * decay): Channel {
  return noise(seconds, seed, 'band', frequency, (t) => dec(t, decay, 0.0005), q);
}

export function thump(f0: number, f1: number, sweep: number, decay: number, seconds = 7 * decay): Channel {
  return tone(seconds, (t) => f1 + (f0 - f1) * Math.exp(-t / sweep), (t) => dec(t, decay, 0.001));
}

/** A Karplus-Strong string. */
export function pluck(frequency: number, seconds: number, seed: number, damping = 0.5): Channel {
  const draw = generator(seed);
  const line = Float64Array.from({ length: Math.max(2, Math.round(SYNTH_RATE / frequency)) }, () => draw());
  const loss = 0.996 - 0.01 * damping;
  const out = new Float64Array(lengthOf(seconds));
  let position = 0;
  for (let i = 0; i < out.length; i++) {
    const next = (position + 1) % line.length;
    out[i] = line[position];
    line[position] = (line[position] + line[next]) * 0.5 * loss;
    position = next;
  }
  return out;
}

/** A two-operator FM bell. */
export function bell(frequency: number, ratio: number, index: number, seconds: number, decay: number): Channel {
  const out = new Float64Array(lengthOf(seconds));
  for (let i = 0; i < out.length; i++) {
    const t = i / SYNTH_RATE;
    const g = dec(t, decay, 0.001);
    out[i] = Math.sin(2 * Math.PI * frequency * t + sin1(frequency * ratio * t) * index * g) * g;
  }
  return out;
}

export function silence(seconds: number): Stereo {
  const n = lengthOf(seconds);
  return { left: new Float64Array(n), right: new Float64Array(n) };
}

/** Filtered noise swelling up and down while it pans across: the whoosh. */
export function sweep(seconds: number, seed: number, low: number, high: number, attack: number, panFrom: number, panTo: number, q = 1.2): Stereo {
  const g = (t: number) => swell(t, attack, seconds - attack);
  const mono = noise(seconds, seed, 'band', (t) => low + (high - low) * g(t), g, q);
  const out = silence(seconds);
  for (let k = 0; k < mono.length; k++) {
    const angle = ((panFrom + ((panTo - panFrom) * k) / mono.length + 1) * Math.PI) / 4;
    out.left[k] = mono[k] * Math.cos(angle);
    out.right[k] = mono[k] * Math.sin(angle);
  }
  return out;
}

/** Adds a mono sound into a stereo buffer from `at` seconds on, panned at equal power. */
export function place(target: Stereo, mono: Channel, at: number, gain = 1, pan = 0): Stereo {
  const angle = ((pan + 1) * Math.PI) / 4;
  const left = Math.cos(angle) * Math.SQRT2 * gain;
  const right = Math.sin(angle) * Math.SQRT2 * gain;
  const first = Math.round(at * SYNTH_RATE);
  for (let i = Math.max(0, -first); i < mono.length && first + i < target.left.length; i++) {
    target.left[first + i] += mono[i] * left;
    target.right[first + i] += mono[i] * right;
  }
  return target;
}

export type Layer = readonly [sound: Channel, at: number, gain?: number, pan?: number];

export function mix(seconds: number, ...layers: Layer[]): Stereo {
  const out = silence(seconds);
  for (const [sound, at, gain, pan] of layers) place(out, sound, at, gain, pan);
  return out;
}

function reverbChannel(input: Channel, size: number, extra: number): Channel {
  const combs = [1557, 1617, 1491, 1422].map((n) => ({ line: new Float64Array(Math.round(n * size) + extra), at: 0, store: 0 }));
  const passes = [225, 556].map((n) => ({ line: new Float64Array(n + extra), at: 0 }));
  return input.map((x) => {
    let sum = 0;
    for (const comb of combs) {
      const y = comb.line[comb.at];
      comb.store = 0.8 * y + 0.2 * comb.store;
      comb.line[comb.at] = x + 0.78 * comb.store;
      comb.at = (comb.at + 1) % comb.line.length;
      sum += y;
    }
    let v = sum / combs.length;
    for (const pass of passes) {
      const y = pass.line[pass.at];
      pass.line[pass.at] = v + 0.5 * y;
      pass.at = (pass.at + 1) % pass.line.length;
      v = y - v;
    }
    return v;
  });
}

/** Four combs and two allpasses per channel, the right channel's lines 23 samples longer. */
export function reverb(input: Stereo, wet: number, size = 0.7): Stereo {
  const add = (dry: Channel, wetted: Channel) => dry.map((x, i) => x + wet * wetted[i]);
  return { left: add(input.left, reverbChannel(input.left, size, 0)), right: add(input.right, reverbChannel(input.right, size, 23)) };
}
