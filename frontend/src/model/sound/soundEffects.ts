// The catalogue of synthesised sound effects: each one a recipe of the primitives, seeded so that the same
// key and seed always give the same samples, finished to −1 dBFS with short fades and no DC.

import {
  SYNTH_RATE, bell, burst, dec, filtered, generator, lengthOf, mix, noise, note, onePoleLowPass, place, pluck,
  reverb, silence, sin1, squareSample, sweep, swell, thump, tone, type Channel, type Stereo,
} from './synthPrimitives';

export const SHELVES = ['Whooshes', 'Hits', 'UI and pops', 'Cartoon', 'Tech', 'People and things'] as const;
export type Shelf = (typeof SHELVES)[number];
export const PEAK_COUNT = 48;
export const FINISHED_PEAK = 10 ** (-1 / 20);
const FADE = 96;

export interface SoundEffect {
  readonly key: string;
  readonly name: string;
  readonly shelf: Shelf;
  readonly seconds: number;
  readonly words: readonly string[];
  readonly recipe: (seed: number) => Stereo;
}

export interface SynthesisedSound {
  readonly left: Float32Array;
  readonly right: Float32Array;
  readonly peaks: number[];
}

export const noSoundEffect = (key: string) => `there is no sound effect ${key}`;

type Row = readonly [key: string, name: string, shelf: Shelf, seconds: number, words: readonly string[]];

const ROWS: readonly Row[] = [
  ['whoosh', 'Whoosh', 'Whooshes', 0.9, ['transition', 'swipe', 'air']],
  ['swoosh', 'Swoosh', 'Whooshes', 0.5, ['fast', 'transition']],
  ['long-whoosh', 'Long whoosh', 'Whooshes', 2, ['slow', 'pass', 'transition']],
  ['swish', 'Swish', 'Whooshes', 0.35, ['thin', 'flick']],
  ['fly-by', 'Fly-by', 'Whooshes', 1.2, ['pass', 'doppler', 'left to right']],
  ['riser', 'Riser', 'Whooshes', 2.5, ['build', 'tension', 'up']],
  ['downlifter', 'Downlifter', 'Whooshes', 2, ['fall', 'drop', 'down']],
  ['reverse-swell', 'Reverse swell', 'Whooshes', 1.5, ['reverse', 'cymbal', 'suck']],
  ['tape-stop', 'Tape stop', 'Whooshes', 0.8, ['slow down', 'stop', 'record']],
  ['zip', 'Zip', 'Whooshes', 0.25, ['zipper', 'quick', 'up']],
  ['boom', 'Boom', 'Hits', 1.5, ['sub', 'low', 'drop']],
  ['impact', 'Cinematic impact', 'Hits', 2, ['hit', 'trailer', 'slam']],
  ['thud', 'Thud', 'Hits', 0.4, ['fall', 'land', 'drop']],
  ['punch', 'Punch', 'Hits', 0.35, ['hit', 'fight', 'smack']],
  ['slam', 'Door slam', 'Hits', 0.8, ['door', 'shut', 'close']],
  ['kick', 'Kick drum', 'Hits', 0.5, ['drum', 'beat', 'bass']],
  ['snare', 'Snare', 'Hits', 0.4, ['drum', 'beat']],
  ['clap', 'Clap', 'Hits', 0.4, ['hand', 'drum', 'beat']],
  ['crash', 'Cymbal crash', 'Hits', 3, ['cymbal', 'drum', 'end']],
  ['clang', 'Metal clang', 'Hits', 1.5, ['metal', 'hit', 'pipe']],
  ['click', 'Click', 'UI and pops', 0.05, ['button', 'tap', 'mouse']],
  ['tap', 'Soft tap', 'UI and pops', 0.08, ['touch', 'button']],
  ['pop', 'Pop', 'UI and pops', 0.15, ['appear', 'bubble', 'mouth']],
  ['bubble', 'Bubble', 'UI and pops', 0.3, ['bloop', 'water']],
  ['notification', 'Notification', 'UI and pops', 0.7, ['alert', 'message', 'chime']],
  ['ding', 'Ding', 'UI and pops', 1.5, ['bell', 'correct', 'ring']],
  ['chime', 'Chime', 'UI and pops', 1.8, ['magic', 'sparkle', 'bells']],
  ['success', 'Success', 'UI and pops', 0.9, ['win', 'complete', 'done', 'level up']],
  ['error', 'Error', 'UI and pops', 0.5, ['wrong', 'fail', 'no', 'buzz']],
  ['toggle', 'Toggle', 'UI and pops', 0.12, ['switch', 'on', 'off']],
  ['swipe', 'Swipe', 'UI and pops', 0.25, ['slide', 'page', 'flick']],
  ['coin', 'Coin', 'UI and pops', 0.5, ['collect', 'money', 'point', 'game']],
  ['message', 'Message', 'UI and pops', 0.6, ['text', 'send', 'receive']],
  ['key', 'Key press', 'UI and pops', 0.06, ['typing', 'keyboard']],
  ['shutter', 'Camera shutter', 'UI and pops', 0.35, ['photo', 'picture', 'snap']],
  ['boing', 'Boing', 'Cartoon', 0.8, ['spring', 'jump', 'bounce']],
  ['slide-up', 'Slide whistle up', 'Cartoon', 0.8, ['rise', 'whistle', 'up']],
  ['slide-down', 'Slide whistle down', 'Cartoon', 0.8, ['fall', 'whistle', 'down']],
  ['bonk', 'Bonk', 'Cartoon', 0.4, ['head', 'hit', 'wood']],
  ['squeak', 'Squeak', 'Cartoon', 0.3, ['toy', 'mouse', 'rubber']],
  ['wobble', 'Wobble', 'Cartoon', 1, ['jelly', 'wonky', 'dizzy']],
  ['pluck', 'Pluck', 'Cartoon', 1, ['string', 'guitar', 'ping']],
  ['glitch', 'Glitch', 'Tech', 0.6, ['digital', 'error', 'stutter']],
  ['laser', 'Laser', 'Tech', 0.4, ['zap', 'shoot', 'pew']],
  ['beep', 'Beep', 'Tech', 0.25, ['censor', 'bleep', 'tone']],
  ['data', 'Data blips', 'Tech', 0.8, ['computer', 'processing', 'robot']],
  ['power-up', 'Power up', 'Tech', 1, ['charge', 'boost', 'level']],
  ['power-down', 'Power down', 'Tech', 1, ['shut down', 'off', 'fail']],
  ['static', 'Static', 'Tech', 0.6, ['radio', 'noise', 'tv']],
  ['scanner', 'Scanner', 'Tech', 1.5, ['scan', 'sci-fi', 'sweep']],
  ['applause', 'Applause', 'People and things', 3, ['clapping', 'crowd', 'cheer']],
  ['heartbeat', 'Heartbeat', 'People and things', 1.6, ['heart', 'pulse', 'tension']],
  ['footsteps', 'Footsteps', 'People and things', 2, ['walk', 'steps', 'feet']],
  ['knock', 'Knock', 'People and things', 1, ['door', 'wood', 'visitor']],
  ['tick-tock', 'Clock ticking', 'People and things', 2, ['clock', 'time', 'countdown']],
  ['typewriter', 'Typewriter', 'People and things', 2, ['typing', 'keys', 'writer']],
  ['drumroll', 'Drum roll', 'People and things', 2.5, ['drum', 'suspense', 'reveal']],
  ['rain', 'Rain', 'People and things', 3, ['weather', 'storm', 'drops']],
  ['wind', 'Wind', 'People and things', 3, ['weather', 'gust', 'breeze']],
];

const metal = (): Channel => {
  const ratios = [1, 1.483, 1.932, 2.546, 2.63, 3.897];
  const phases = ratios.map(() => 0);
  const summed = new Float64Array(lengthOf(3));
  for (let i = 0; i < summed.length; i++) {
    ratios.forEach((ratio, r) => {
      const dt = (540 * ratio) / SYNTH_RATE;
      phases[r] += dt;
      summed[i] += squareSample(phases[r] - Math.floor(phases[r]), dt);
    });
  }
  return filtered(summed, 'high', () => 8000, 0.8).map((x, i) => x * dec(i / SYNTH_RATE, 1.1, 0.001));
};

const buzz = (f: number) => onePoleLowPass(tone(0.13, f, (t) => (t < 0.12 ? 1 : 0), 'square'), 1800);

function glitch(s: number): Stereo {
  const r = generator(s);
  const out = silence(0.6);
  for (let k = 0; k <= 6; k++) {
    if (r() < -0.6) continue;
    const f = 200 * 2 ** (2 * r() + 2);
    const levels = 4 + Math.round((r() + 1) * 6);
    const steps = tone(0.04, f, 1, 'square').map((v) => Math.round(v * levels) / levels + 0.2 * r());
    place(out, steps, 0.08 * k, 0.6, 0.6 * r());
  }
  return out;
}

function data(s: number): Stereo {
  const r = generator(s);
  const out = silence(0.8);
  for (let at = 0; at < 0.75; at += 0.05 + 0.025 * (r() + 1)) {
    const blip = tone(0.04, () => 600 * 2 ** (1.5 * (r() + 1)), (t) => dec(t, 0.012));
    place(out, blip, at, 0.6, 0.5 * r());
  }
  return out;
}

function powerDown(): Stereo {
  const saw = tone(1, (t) => 800 * 0.05 ** t, (t) => 1 - t, 'saw');
  return mix(1, [filtered(saw, 'low', (n) => 4000 * 0.05 ** (n / SYNTH_RATE), 0.8), 0]);
}

function applause(s: number): Stereo {
  const r = generator(s);
  const out = silence(3);
  let at = 0;
  while (at < 2.9) {
    const rate = 40 + 360 * swell(at, 0.5, 2.5);
    at += (r() + 1.05) / rate;
    place(out, burst(s + Math.round(at * 10000), 900 + 800 * (r() + 1), 1.8, 0.006, 0.04), at, 0.25, 0.9 * r());
  }
  return reverb(out, 0.4, 0.9);
}

function footsteps(s: number): Stereo {
  const out = silence(2);
  for (let n = 0; n <= 3; n++) {
    const pan = n % 2 === 0 ? -0.2 : 0.2;
    place(out, thump(80, 60, 0.02, 0.04, 0.2), 0.5 * n, 0.8, pan);
    place(out, noise(0.15, s + n, 'band', 1500, (t) => dec(t, 0.05), 1.2), 0.5 * n + 0.01, 0.6, pan);
  }
  return reverb(out, 0.15, 0.5);
}

function knock(s: number): Stereo {
  const out = silence(1);
  for (let n = 0; n <= 2; n++) {
    place(out, tone(0.2, 230, (t) => dec(t, 0.05)), 0.18 * n, 0.8);
    place(out, tone(0.2, 470, (t) => dec(t, 0.03)), 0.18 * n, 0.4);
    place(out, burst(s + n, 1800, 1.5, 0.004, 0.03), 0.18 * n, 0.5);
  }
  return reverb(out, 0.25, 0.5);
}

function tickTock(s: number): Stereo {
  const out = silence(2);
  for (let n = 0; n <= 3; n++) place(out, burst(s + n, n % 2 === 0 ? 3500 : 2500, 4, 0.003, 0.03), 0.5 * n, 0.8);
  return out;
}

function typewriter(s: number): Stereo {
  const r = generator(s);
  const out = silence(2);
  let at = 0.02;
  for (let i = 0; i < 12 && at < 1.5; i++) {
    place(out, burst(s + i, 2000, 1.4, 0.008, 0.05), at, 0.8, 0.2 * r());
    place(out, thump(160, 120, 0.01, 0.02, 0.08), at, 0.4);
    at += 0.08 + 0.06 * (r() + 1);
  }
  return place(out, bell(2500, 2.7, 0.8, 0.45, 0.2), at + 0.05, 0.4);
}

function drumroll(s: number): Stereo {
  const out = silence(2.5);
  let j = 0;
  for (let x = 0; x < 2.1; x += 1 / 18, j++) {
    place(out, noise(0.08, s + j, 'high', 1500, (t) => dec(t, 0.03)), x, 0.2 + (0.6 * x) / 2.1, j % 2 === 0 ? -0.1 : 0.1);
  }
  place(out, noise(0.4, s + 99, 'high', 1500, (t) => dec(t, 0.12)), 2.1, 1);
  place(out, thump(150, 45, 0.03, 0.15, 0.4), 2.1, 0.8);
  return reverb(out, 0.2, 0.6);
}

function rain(s: number): Stereo {
  const r = generator(s);
  const out = mix(3, [noise(3, s, 'low', 1200, (t) => 0.3 * swell(t, 0.4, 2.6) ** 0.2), 0]);
  for (let at = 0; at < 2.95; at += (r() + 1.02) / 400) {
    const drop = burst(s + Math.round(at * 100000), 2000 + 2500 * (r() + 1), 3, 0.002, 0.012);
    place(out, drop, at, 0.15 * swell(at, 0.4, 2.6) ** 0.2, r());
  }
  return out;
}

const wind = (s: number): Stereo => ({
  left: noise(3, s, 'band', (t) => 500 + 300 * sin1(0.3 * t), (t) => swell(t, 1.2, 1.8), 2),
  right: noise(3, s + 1, 'band', (t) => 550 + 300 * sin1(0.3 * t + 0.2), (t) => swell(t, 1.3, 1.7), 2),
});

const slideWhistle = (from: number, ratio: number) =>
  mix(0.8, [tone(0.8, (t) => from * ratio ** (t / 0.8) * (1 + 0.01 * sin1(6 * t)), (t) => swell(t, 0.1, 0.7) ** 0.5), 0]);

const RECIPES: Readonly<Record<string, (s: number) => Stereo>> = {
  whoosh: (s) => sweep(0.9, s, 300, 2500, 0.45, -0.6, 0.6),
  swoosh: (s) => sweep(0.5, s, 800, 5000, 0.2, -0.4, 0.4),
  'long-whoosh': (s) => reverb(sweep(2, s, 200, 1800, 1, -0.8, 0.8, 1.5), 0.3),
  swish: (s) => sweep(0.35, s, 3000, 7000, 0.12, 0.2, -0.2, 0.7),
  'fly-by': (s) => sweep(1.2, s, 500, 3000, 0.6, -1, 1, 2),
  riser: (s) => {
    const g = (t: number) => (t / 2.5) ** 2;
    return mix(2.5, [noise(2.5, s, 'band', (t) => 300 * 20 ** (t / 2.5), g, 2), 0, 1], [tone(2.5, (t) => 120 * 7.5 ** (t / 2.5), g, 'saw'), 0, 0.25]);
  },
  downlifter: (s) => {
    const g = (t: number) => dec(t, 0.7, 0.02);
    return mix(2, [noise(2, s, 'low', (t) => 8000 * 0.025 ** (t / 2), g), 0, 1], [tone(2, (t) => 600 * 0.1 ** (t / 2), g), 0, 0.5]);
  },
  'reverse-swell': (s) => mix(1.5, [noise(1.5, s, 'high', 4000, (t) => Math.exp((t - 1.5) / 0.35)), 0]),
  'tape-stop': () => mix(0.8,
    [tone(0.8, (t) => 220 * Math.exp(-t / 0.25), (t) => 1 - t / 0.8, 'saw'), 0, 0.6],
    [tone(0.8, (t) => 330 * Math.exp(-t / 0.25), (t) => 1 - t / 0.8, 'saw'), 0, 0.4]),
  zip: (s) => mix(0.25,
    [tone(0.25, (t) => 300 * 10 ** (t / 0.25), (t) => swell(t, 0.15, 0.1)), 0, 0.7],
    [noise(0.25, s, 'high', 3000, (t) => swell(t, 0.15, 0.1)), 0, 0.4]),
  boom: (s) => reverb(mix(1.5, [thump(60, 35, 0.3, 0.5, 1.5), 0, 1], [noise(1.5, s, 'low', 200, (t) => dec(t, 0.15)), 0, 0.6]), 0.25),
  impact: (s) => reverb(mix(2,
    [thump(70, 38, 0.2, 0.45, 2), 0, 1],
    [noise(2, s, 'band', 400, (t) => dec(t, 0.15), 1), 0, 0.8],
    [noise(2, s + 1, 'high', 3000, (t) => dec(t, 0.03)), 0, 0.5]), 0.5, 0.9),
  thud: (s) => mix(0.4, [thump(90, 50, 0.04, 0.12, 0.4), 0, 1], [noise(0.4, s, 'low', 400, (t) => dec(t, 0.05)), 0, 0.6]),
  punch: (s) => mix(0.35, [thump(120, 60, 0.03, 0.08, 0.35), 0, 1], [burst(s, 1500, 1.2, 0.02), 0, 0.8]),
  slam: (s) => reverb(mix(0.8,
    [noise(0.8, s, 'low', 1000, (t) => dec(t, 0.08)), 0, 1],
    [thump(80, 45, 0.05, 0.12, 0.8), 0, 0.8],
    [noise(0.8, s + 1, 'band', 2500, (t) => dec(t, 0.2) * (0.6 + 0.4 * sin1(30 * t)), 3), 0.01, 0.3]), 0.35),
  kick: (s) => mix(0.5, [thump(150, 45, 0.03, 0.15, 0.5), 0, 1], [burst(s, 4000, 0.7, 0.001, 0.01), 0, 0.3]),
  snare: (s) => mix(0.4, [noise(0.4, s, 'high', 1500, (t) => dec(t, 0.12)), 0, 1], [tone(0.4, 190, (t) => dec(t, 0.06)), 0, 0.6]),
  clap: (s) => reverb(mix(0.4,
    [burst(s, 1200, 1.5, 0.004, 0.03), 0, 1],
    [burst(s + 1, 1200, 1.5, 0.004, 0.03), 0.008, 1],
    [burst(s + 2, 1200, 1.5, 0.004, 0.03), 0.016, 1],
    [noise(0.35, s + 3, 'band', 1200, (t) => dec(t, 0.09), 1.5), 0.026, 1]), 0.2, 0.5),
  crash: (s) => reverb(mix(3, [metal(), 0, 0.6], [noise(3, s, 'high', 5000, (t) => dec(t, 1.2, 0.001)), 0, 1]), 0.3),
  clang: () => reverb(mix(1.5, ...[450, 1120, 1830, 2770, 3910].map((f, k) =>
    [tone(1.5, f, (t) => dec(t, 0.6 / (k + 1), 0.0005)), 0, 1 / (k + 1)] as const)), 0.3),
  click: (s) => mix(0.05, [burst(s, 3000, 1.5, 0.002, 0.03), 0, 1], [tone(0.01, 2000, (t) => dec(t, 0.002)), 0, 0.4]),
  tap: (s) => mix(0.08, [tone(0.08, 900, (t) => dec(t, 0.01)), 0, 1], [burst(s, 800, 0.8, 0.004, 0.05), 0, 0.3]),
  pop: () => mix(0.15, [tone(0.15, (t) => 800 + 800 * Math.min(1, t / 0.02), (t) => dec(t, 0.04)), 0]),
  bubble: () => mix(0.3, [tone(0.3, (t) => 400 * 4.5 ** Math.min(1, t / 0.12), (t) => dec(t, 0.07)), 0]),
  notification: () => mix(0.7, [bell(note(81), 2, 1, 0.5, 0.15), 0, 0.8], [bell(note(88), 2, 1, 0.55, 0.2), 0.12, 0.8]),
  ding: () => mix(1.5, [bell(note(84), 3.5, 2, 1.5, 0.6), 0]),
  chime: () => reverb(mix(1.8,
    [bell(note(88), 3.5, 1.5, 1.6, 0.5), 0, 0.7, -0.3],
    [bell(note(91), 3.5, 1.5, 1.5, 0.5), 0.1, 0.7],
    [bell(note(96), 3.5, 1.5, 1.4, 0.5), 0.2, 0.7, 0.3]), 0.3),
  success: () => mix(0.9, ...[72, 76, 79, 84].map((m, k) => [tone(0.5, note(m), (t) => dec(t, 0.12), 'triangle'), 0.08 * k, 0.7] as const)),
  error: () => mix(0.5, [buzz(220), 0, 0.8], [buzz(180), 0.17, 0.8]),
  toggle: (s) => mix(0.12, [burst(s, 1500, 2, 0.003, 0.03), 0, 1], [burst(s + 1, 2000, 2, 0.003, 0.03), 0.04, 0.8]),
  swipe: (s) => sweep(0.25, s, 2000, 6000, 0.1, -0.3, 0.3, 0.8),
  coin: () => mix(0.5, [tone(0.07, note(83), 0.6, 'square'), 0, 0.6], [tone(0.43, note(88), (t) => dec(t, 0.12), 'square'), 0.07, 0.6]),
  message: (s) => mix(0.6, [pluck(note(79), 0.4, s), 0, 0.7], [pluck(note(86), 0.45, s + 1), 0.11, 0.7]),
  key: (s) => mix(0.06, [burst(s, 4000, 1.2, 0.003, 0.04), 0, 0.8], [tone(0.03, 300, (t) => dec(t, 0.006)), 0, 0.5]),
  shutter: (s) => mix(0.35,
    [burst(s, 2500, 1.5, 0.003, 0.02), 0, 1],
    [noise(0.08, s + 1, 'band', 1200, (t) => swell(t, 0.03, 0.05), 2), 0.01, 0.5],
    [burst(s + 2, 2200, 1.5, 0.004, 0.03), 0.12, 0.8]),
  boing: () => mix(0.8, [tone(0.8, (t) => 180 + 120 * Math.min(1, t / 0.15) + 40 * Math.exp(-t / 0.3) * sin1(15 * t), (t) => dec(t, 0.35)), 0]),
  'slide-up': () => slideWhistle(400, 4),
  'slide-down': () => slideWhistle(1600, 0.25),
  bonk: (s) => mix(0.4, [tone(0.4, (t) => 300 + 300 * Math.exp(-t / 0.05), (t) => dec(t, 0.12)), 0, 1], [burst(s, 1800, 2, 0.004, 0.03), 0, 0.5]),
  squeak: () => mix(0.3, [tone(0.3, (t) => 2000 + 1200 * Math.sin((Math.PI * t) / 0.3) + 80 * sin1(40 * t), (t) => swell(t, 0.05, 0.25) ** 0.5), 0]),
  wobble: () => mix(1, [tone(1, (t) => 330 + 60 * sin1(7 * t), (t) => dec(t, 0.4, 0.02), 'triangle'), 0]),
  pluck: (s) => mix(1, [pluck(330, 1, s, 0.3), 0]),
  glitch,
  laser: () => mix(0.4, [tone(0.4, (t) => 150 + 1850 * Math.exp(-t / 0.08), (t) => dec(t, 0.12), 'saw'), 0]),
  beep: () => mix(0.25, [tone(0.25, 1000, (t) => Math.min(1, t / 0.005, (0.25 - t) / 0.005)), 0]),
  data,
  'power-up': () => mix(1, [tone(1, (t) => 200 * 6 ** t * (1 + 0.5 * (Math.floor(24 * t) % 2)), (t) => swell(t, 0.8, 0.2) ** 0.5, 'square'), 0, 0.5]),
  'power-down': powerDown,
  static: (s) => {
    const r = generator(s + 7);
    const envelope = (t: number) => swell(t, 0.05, 0.55) ** 0.3 * (0.6 + 0.4 * Math.sign(sin1(23 * t)) * r());
    return mix(0.6, [noise(0.6, s, 'band', (t) => 2500 + 1500 * sin1(13 * t), envelope, 0.6), 0]);
  },
  scanner: (s) => mix(1.5,
    [noise(1.5, s, 'band', (t) => 1500 + 1200 * sin1(2 * t), (t) => swell(t, 0.2, 1.3) ** 0.5, 6), 0, 1],
    [tone(1.5, (t) => 700 + 300 * sin1(2 * t), (t) => swell(t, 0.2, 1.3) ** 0.5), 0, 0.2]),
  applause,
  heartbeat: () => mix(1.6,
    [thump(65, 50, 0.03, 0.08, 0.4), 0, 1],
    [thump(55, 45, 0.03, 0.1, 0.4), 0.25, 0.7],
    [thump(65, 50, 0.03, 0.08, 0.4), 0.8, 1],
    [thump(55, 45, 0.03, 0.1, 0.4), 1.05, 0.7]),
  footsteps,
  knock,
  'tick-tock': tickTock,
  typewriter,
  drumroll,
  rain,
  wind,
};

export const SOUND_EFFECTS: readonly SoundEffect[] = ROWS.map(([key, name, shelf, seconds, words]) => ({
  key, name, shelf, seconds, words, recipe: RECIPES[key],
}));

const BY_KEY = new Map(SOUND_EFFECTS.map((effect) => [effect.key, effect]));

export function soundEffect(key: string): SoundEffect | undefined {
  return BY_KEY.get(key);
}

/** No DC, 96-sample fades at both ends, the loudest sample at −1 dBFS; then to 32-bit floats. */
export function finish(sound: Stereo, length: number): { left: Float32Array; right: Float32Array } {
  const channels = [sound.left, sound.right].map((c) => {
    const out = new Float64Array(length);
    out.set(c.subarray(0, length));
    const mean = out.reduce((sum, x) => sum + x, 0) / length;
    return out.map((x) => x - mean);
  });
  const fade = Math.min(Math.floor(length / 2), FADE);
  let peak = 0;
  for (const c of channels) {
    for (let k = 0; k < fade; k++) {
      c[k] *= k / FADE;
      c[length - 1 - k] *= k / FADE;
    }
    for (const x of c) peak = Math.max(peak, Math.abs(x));
  }
  const scale = peak > 0 ? FINISHED_PEAK / peak : 0;
  const [left, right] = channels.map((c) => Float32Array.from(c, (x) => x * scale));
  return { left, right };
}

/** The loudest sample of either channel over each of 48 equal stretches, at most 1. */
export function peaksOf(left: ArrayLike<number>, right: ArrayLike<number>): number[] {
  const n = left.length;
  return Array.from({ length: PEAK_COUNT }, (_, i) => {
    let peak = 0;
    for (let k = Math.floor((i * n) / PEAK_COUNT); k < Math.min(n, Math.ceil(((i + 1) * n) / PEAK_COUNT)); k++) {
      peak = Math.max(peak, Math.abs(left[k]), Math.abs(right[k]));
    }
    return Math.min(1, peak);
  });
}

/** An effect's finished samples and peaks; fails for a key the catalogue does not have. */
export function synthesise(key: string, seed = 1): SynthesisedSound {
  const effect = BY_KEY.get(key);
  if (effect === undefined) throw new Error(noSoundEffect(key));
  const { left, right } = finish(effect.recipe(seed), lengthOf(effect.seconds));
  return { left, right, peaks: peaksOf(left, right) };
}
