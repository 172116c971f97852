// The hand-written text looks, shelf by shelf: each row names only what it changes from its shelf's
// defaults. The catalogue (textLooks.ts) builds complete styles from them.

import type { Paint, TextBackground, TextGlow, TextShadow, TextStroke, TextStyle } from '../document/project';

export interface LookAnimation {
  readonly type: string;
  readonly seconds: number;
}

export interface LookAnimations {
  readonly in: LookAnimation | null;
  readonly out: LookAnimation | null;
  readonly loop: LookAnimation | null;
}

export interface HandRow {
  readonly key: string;
  readonly style: Partial<TextStyle>;
  readonly sample?: string;
  readonly animations?: Partial<LookAnimations>;
}

export const solid = (colour: string): Paint => ({ kind: 'solid', colour });
/** A linear gradient with its colours spread evenly. */
export const linear = (angle: number, ...colours: string[]): Paint => ({
  kind: 'linear', angle, stops: colours.map((colour, i) => ({ at: i / (colours.length - 1), colour })),
});
export const radial = (...colours: string[]): Paint => ({ kind: 'radial', stops: colours.map((colour, i) => ({ at: i / (colours.length - 1), colour })) });
export const stroke = (colour: string, width: number): TextStroke => ({ colour, width });
export const shadow = (colour: string, x: number, y: number, blur: number): TextShadow => ({ colour, x, y, blur });
export const LIFT = shadow('#00000080', 0, 0.03, 0.08);
export const longShadow = (colour: string): TextShadow[] => [0.027, 0.054, 0.08].map((o) => shadow(colour, o, o, 0));
export const glow = (colour: string, radius: number, strength: number): TextGlow => ({ colour, radius, strength });
export const box = (colour: string, padX = 0.3, padY = 0.15, radius = 0.1): TextBackground => ({ colour, shape: 'box', padX, padY, radius });
export const bands = (colour: string, padX = 0.25, padY = 0.1, radius = 0.08): TextBackground => ({ colour, shape: 'lines', padX, padY, radius });
const a = (type: string, seconds: number): LookAnimation => ({ type, seconds });

const row = (key: string, style: Partial<TextStyle>, extra: Omit<HandRow, 'key' | 'style'> = {}): HandRow => ({ key, style, ...extra });

/** Shelf → its hand-written rows (base looks are not repeated here). */
export const HAND_ROWS: Readonly<Record<string, readonly HandRow[]>> = {
  Basic: [
    row('basic-clean', { font: 'Inter', weight: 600, size: 90 }),
    row('basic-dark', { font: 'Inter', weight: 700, size: 90, fill: solid('#111111') }),
    row('basic-caps', { font: 'Montserrat', weight: 800, size: 84, case: 'upper', letterSpacing: 0.08 }),
    row('basic-boxed', { font: 'Inter', weight: 700, size: 80, background: box('#000000b3') }),
    row('basic-boxed-light', { font: 'Inter', weight: 700, size: 80, fill: solid('#111111'), background: box('#ffffffe6') }),
    row('basic-underline', { font: 'Poppins', weight: 600, size: 88, underline: true }),
    row('basic-wide', { font: 'Montserrat', weight: 400, size: 80, case: 'upper', letterSpacing: 0.3 }),
    row('basic-heavy', { font: 'Roboto', weight: 900, size: 110 }),
    row('basic-italic', { font: 'Lora', weight: 400, size: 96, italic: true }),
    row('basic-soft', { font: 'Nunito', weight: 800, size: 96, fill: solid('#fdf6e3'), shadows: [LIFT] }),
    row('basic-condensed', { font: 'Oswald', weight: 700, size: 110, case: 'upper' }),
    row('basic-yellow', { font: 'Montserrat', weight: 800, size: 96, fill: solid('#ffd60a'), strokes: [stroke('#000000', 0.04)] }),
  ],
  Titles: [
    row('title-cinematic', { font: 'Cinzel', weight: 700, size: 150, letterSpacing: 0.12, case: 'upper', shadows: [LIFT] }),
    row('title-impact', { font: 'Anton', weight: 400, size: 190, case: 'upper', strokes: [stroke('#000000', 0.04)] }),
    row('title-condensed', { font: 'Barlow Condensed', weight: 800, size: 180, case: 'upper' }),
    row('title-epic', { font: 'Cinzel', weight: 700, size: 170, fill: linear(90, '#fff1c1', '#c8962e'), shadows: [LIFT] }),
    row('title-slab', { font: 'Alfa Slab One', weight: 400, size: 150, strokes: [stroke('#1d1d1d', 0.04)] }),
    row('title-serif', { font: 'Playfair Display', weight: 700, size: 160, shadows: [LIFT] }),
    row('title-stacked', { font: 'Bebas Neue', weight: 400, size: 190, lineHeight: 0.9, letterSpacing: 0.04 }, { sample: 'STACKED\nTITLE', animations: { in: a('rise-lines', 0.8) } }),
    row('title-hollow', { font: 'Anton', weight: 400, size: 190, case: 'upper', fill: solid('#00000000'), strokes: [stroke('#ffffff', 0.04)] }),
    row('title-sunset', { font: 'Montserrat', weight: 800, size: 160, fill: linear(90, '#ffd166', '#ef476f'), shadows: [LIFT] }),
    row('title-glow', { font: 'Poppins', weight: 700, size: 150, glow: glow('#7dd3fc', 0.4, 0.7) }),
    row('title-dark', { font: 'Montserrat', weight: 800, size: 160, fill: solid('#111111'), strokes: [stroke('#ffffff', 0.04)] }),
    row('title-long-shadow', { font: 'Archivo Black', weight: 400, size: 150, shadows: longShadow('#1d3557') }),
  ],
  'Lower thirds': [
    row('lt-slate', { font: 'Inter', weight: 600, background: box('#334155e6') }),
    row('lt-white', { font: 'Inter', weight: 700, fill: solid('#111111'), background: box('#ffffff') }),
    row('lt-red', { font: 'Poppins', weight: 700, background: box('#d62828') }),
    row('lt-news', { font: 'Roboto', weight: 900, case: 'upper', background: box('#003f88', 0.35, 0.18, 0) }, { animations: { in: a('wipe-right', 0.5) } }),
    row('lt-minimal', { font: 'Inter', weight: 500, shadows: [LIFT] }, { animations: { in: a('fade', 0.5) } }),
    row('lt-pill', { font: 'Poppins', weight: 600, background: box('#111111e6', 0.6, 0.2, 1.2) }),
    row('lt-glass', { font: 'Inter', weight: 600, background: box('#ffffff33') }),
    row('lt-gold', { font: 'Playfair Display', weight: 700, fill: solid('#111111'), background: box('#e8c050') }),
    row('lt-teal', { font: 'Montserrat', weight: 700, background: box('#0f766e') }),
    row('lt-tag', { font: 'Oswald', weight: 700, case: 'upper', fill: solid('#111111'), background: box('#ffd60a', 0.3, 0.12, 0.02) }),
    row('lt-light', { font: 'Nunito', weight: 800, fill: solid('#1e293b'), background: box('#f8fafce6') }),
    row('lt-violet', { font: 'Poppins', weight: 600, background: box('#6d28d9') }, { animations: { in: a('slide-up', 0.5) } }),
  ],
  Outline: [
    row('outline-double', { font: 'Anton', weight: 400, case: 'upper', strokes: [stroke('#ffffff', 0.16), stroke('#000000', 0.08)], fill: solid('#ffd60a') }),
    row('outline-hollow', { font: 'Bebas Neue', weight: 400, fill: solid('#00000000'), strokes: [stroke('#ffffff', 0.05)] }),
    row('outline-hollow-yellow', { font: 'Anton', weight: 400, case: 'upper', fill: solid('#00000000'), strokes: [stroke('#ffd60a', 0.05)] }),
    row('outline-triple', { font: 'Lilita One', weight: 400, fill: solid('#ffffff'), strokes: [stroke('#1d3557', 0.24), stroke('#e63946', 0.16), stroke('#f1faee', 0.08)] }),
    row('outline-thick', { font: 'Archivo Black', weight: 400, strokes: [stroke('#000000', 0.12)] }),
    row('outline-red', { font: 'Anton', weight: 400, case: 'upper', strokes: [stroke('#d62828', 0.08)] }),
    row('outline-shadowed', { font: 'Oswald', weight: 700, strokes: [stroke('#000000', 0.06)], shadows: [shadow('#000000', 0.06, 0.06, 0)] }),
    row('outline-light', { font: 'Montserrat', weight: 800, fill: solid('#111111'), strokes: [stroke('#ffffff', 0.06)] }),
    row('outline-bubble', { font: 'Fredoka', weight: 600, fill: solid('#ff4fa3'), strokes: [stroke('#ffffff', 0.14)] }),
    row('outline-sticker', { font: 'Luckiest Guy', weight: 400, fill: solid('#ffde00'), strokes: [stroke('#ffffff', 0.18), stroke('#000000', 0.06)] }),
    row('outline-neon', { font: 'Orbitron', weight: 700, fill: solid('#00000000'), strokes: [stroke('#22d3ee', 0.04)], glow: glow('#22d3ee', 0.3, 0.8) }),
    row('outline-blue', { font: 'Bungee', weight: 400, strokes: [stroke('#1d4ed8', 0.08)] }),
  ],
  Shadow: [
    row('shadow-soft', { font: 'Poppins', weight: 700, shadows: [shadow('#00000099', 0, 0.05, 0.2)] }),
    row('shadow-hard', { font: 'Anton', weight: 400, case: 'upper', shadows: [shadow('#000000', 0.06, 0.06, 0)] }),
    row('shadow-long', { font: 'Archivo Black', weight: 400, shadows: longShadow('#000000') }),
    row('shadow-pink', { font: 'Montserrat', weight: 800, shadows: [shadow('#ff4fa3', 0.06, 0.06, 0)] }),
    row('shadow-double', { font: 'Oswald', weight: 700, case: 'upper', shadows: [shadow('#00b4d8', 0.05, 0.05, 0), shadow('#ef233c', 0.1, 0.1, 0)] }),
    row('shadow-float', { font: 'Nunito', weight: 800, shadows: [shadow('#00000066', 0, 0.18, 0.25)] }),
    row('shadow-retro', { font: 'Righteous', weight: 400, fill: solid('#fff1d6'), shadows: [shadow('#e76f51', 0.05, 0.05, 0), shadow('#264653', 0.1, 0.1, 0)] }),
    row('shadow-extrude', { font: 'Bungee', weight: 400, shadows: longShadow('#7f1d1d') }),
    row('shadow-halo', { font: 'Playfair Display', weight: 700, shadows: [shadow('#ffffffcc', 0, 0, 0.3)], fill: solid('#111111') }),
    row('shadow-lifted', { font: 'Inter', weight: 700, shadows: [shadow('#000000bf', 0, 0, 0.1), LIFT] }),
    row('shadow-emboss', { font: 'Roboto', weight: 900, fill: solid('#d4d4d8'), shadows: [shadow('#ffffff99', -0.02, -0.02, 0), shadow('#00000099', 0.02, 0.02, 0)] }),
    row('shadow-deep', { font: 'Anton', weight: 400, shadows: [shadow('#000000e6', 0.02, 0.08, 0.3)] }),
  ],
  Neon: [
    ['neon-pink', '#ff2bd6', 'Monoton'], ['neon-green', '#39ff14', 'Orbitron'], ['neon-yellow', '#ffea00', 'Bebas Neue'],
    ['neon-orange', '#ff8a00', 'Righteous'], ['neon-purple', '#a855f7', 'Orbitron'], ['neon-red', '#ff1744', 'Bebas Neue', true],
    ['neon-blue', '#2979ff', 'Monoton'], ['neon-white', '#ffffff', 'Bebas Neue', true], ['neon-aqua', '#00f0ff', 'Righteous'],
    ['neon-lime', '#c6ff00', 'Orbitron', true], ['neon-rose', '#ff4f81', 'Monoton'], ['neon-violet', '#7c4dff', 'Bebas Neue'],
  ].map(([key, colour, font, flicker]) => row(key as string, { font: font as string, strokes: [stroke(colour as string, 0.035)], glow: glow(colour as string, 0.35, 0.85) }, {
    animations: flicker === true ? { in: a('flicker-in', 0.8), loop: a('neon-flicker', 2) } : { loop: a('glow-pulse', 1.8) },
  })),
  Bold: [
    row('bold-anton', { font: 'Anton', weight: 400 }),
    row('bold-black', { font: 'Archivo Black', weight: 400, fill: solid('#111111'), strokes: [stroke('#ffffff', 0.05)] }),
    row('bold-yellow', { font: 'Anton', weight: 400, fill: solid('#ffd60a'), strokes: [stroke('#000000', 0.05)] }),
    row('bold-red', { font: 'Roboto', weight: 900, fill: solid('#ef233c'), strokes: [stroke('#ffffff', 0.04)] }),
    row('bold-boxed', { font: 'Archivo Black', weight: 400, fill: solid('#ffffff'), background: box('#111111') }),
    row('bold-inverse', { font: 'Montserrat', weight: 800, fill: solid('#111111'), background: box('#ffffff') }),
    row('bold-chunky', { font: 'Luckiest Guy', weight: 400, strokes: [stroke('#000000', 0.08)] }),
    row('bold-montserrat', { font: 'Montserrat', weight: 800, shadows: [LIFT] }),
    row('bold-condensed', { font: 'Barlow Condensed', weight: 800, strokes: [stroke('#000000', 0.04)] }),
    row('bold-slab', { font: 'Alfa Slab One', weight: 400, shadows: [shadow('#000000', 0.05, 0.05, 0)] }),
    row('bold-blue', { font: 'Anton', weight: 400, fill: solid('#00b4d8'), strokes: [stroke('#03045e', 0.05)] }),
    row('bold-orange', { font: 'Bungee', weight: 400, fill: solid('#ff8a00'), strokes: [stroke('#000000', 0.05)] }),
  ],
  Handwritten: [
    row('hand-caveat', { font: 'Caveat', weight: 700 }),
    row('hand-caveat-yellow', { font: 'Caveat', weight: 700, fill: solid('#ffd60a') }),
    row('hand-indie', { font: 'Indie Flower', weight: 400 }),
    row('hand-shadows', { font: 'Shadows Into Light', weight: 400 }),
    row('hand-marker-red', { font: 'Permanent Marker', weight: 400, fill: solid('#ef233c') }),
    row('hand-brush', { font: 'Caveat Brush', weight: 400 }),
    row('hand-pink', { font: 'Kalam', weight: 400, fill: solid('#ff4fa3') }),
    row('hand-pacifico', { font: 'Pacifico', weight: 400 }),
    row('hand-note', { font: 'Patrick Hand', weight: 400, fill: solid('#1e293b'), background: box('#fef08a', 0.35, 0.2, 0.04), shadows: [] }),
    row('hand-highlight', { font: 'Architects Daughter', weight: 400, fill: solid('#111111'), background: bands('#ffd60acc'), shadows: [] }),
    row('hand-signature', { font: 'Great Vibes', weight: 400 }),
    row('hand-blue-ink', { font: 'Mali', weight: 400, fill: solid('#1d4ed8'), shadows: [] }),
  ],
  Elegant: [
    row('elegant-gold-serif', { font: 'Playfair Display', weight: 700, fill: linear(90, '#fff1c1', '#c8962e') }),
    row('elegant-script', { font: 'Great Vibes', weight: 400, size: 140 }),
    row('elegant-caps', { font: 'Cinzel', weight: 400, case: 'upper', letterSpacing: 0.15 }),
    row('elegant-luxe', { font: 'Cinzel', weight: 700, fill: solid('#e8c050') }),
    row('elegant-serif', { font: 'Lora', weight: 400, italic: true }),
    row('elegant-monogram', { font: 'Playfair Display', weight: 400, italic: true, size: 160 }),
    row('elegant-champagne', { font: 'Dancing Script', weight: 700, fill: solid('#f7e7ce') }),
    row('elegant-rose-gold', { font: 'Playfair Display', weight: 700, italic: true, fill: linear(90, '#f4c2c2', '#b76e79') }),
    row('elegant-noir', { font: 'Cinzel', weight: 700, fill: solid('#111111'), shadows: [shadow('#ffffff66', 0, 0.03, 0.08)] }),
    row('elegant-dance', { font: 'Dancing Script', weight: 700 }),
    row('elegant-underline', { font: 'Lora', weight: 700, underline: true }),
    row('elegant-dark', { font: 'Playfair Display', weight: 700, fill: solid('#2a1d0f') }),
  ],
  Comic: [
    row('comic-yellow', { font: 'Bangers', weight: 400, fill: solid('#ffde00'), strokes: [stroke('#000000', 0.05)] }),
    row('comic-red', { font: 'Bangers', weight: 400, fill: solid('#e63946'), strokes: [stroke('#000000', 0.05)] }),
    row('comic-pow', { font: 'Luckiest Guy', weight: 400, fill: solid('#ffde00'), strokes: [stroke('#e63946', 0.12), stroke('#000000', 0.05)] }, { sample: 'POW!' }),
    row('comic-bubble', { font: 'Fredoka', weight: 600, fill: solid('#111111'), background: box('#ffffff', 0.4, 0.25, 0.6) }),
    row('comic-boom', { font: 'Bangers', weight: 400, fill: linear(90, '#ffde00', '#ff3d00'), strokes: [stroke('#000000', 0.06)] }, { sample: 'BOOM!' }),
    row('comic-blue', { font: 'Bangers', weight: 400, fill: solid('#00a8ff'), strokes: [stroke('#000000', 0.05)] }),
    row('comic-cartoon', { font: 'Luckiest Guy', weight: 400, fill: solid('#ffffff'), strokes: [stroke('#000000', 0.07)], shadows: [shadow('#000000', 0.05, 0.05, 0)] }),
    row('comic-zap', { font: 'Bangers', weight: 400, fill: solid('#ffea00'), strokes: [stroke('#7c3aed', 0.06)] }, { sample: 'ZAP!' }),
    row('comic-pink', { font: 'Luckiest Guy', weight: 400, fill: solid('#ff4fa3'), strokes: [stroke('#000000', 0.05)] }),
    row('comic-green', { font: 'Bangers', weight: 400, fill: solid('#39ff14'), strokes: [stroke('#000000', 0.05)] }),
    row('comic-shout', { font: 'Bangers', weight: 400, size: 180, strokes: [stroke('#000000', 0.06)] }, { animations: { loop: a('shake', 0.5) } }),
    row('comic-orange', { font: 'Luckiest Guy', weight: 400, fill: solid('#ff8a00'), strokes: [stroke('#000000', 0.05)] }),
  ],
  Subtitles: [
    row('sub-classic', { font: 'Inter', weight: 600, size: 56, strokes: [stroke('#000000', 0.06)] }),
    row('sub-bands', { font: 'Inter', weight: 600, size: 54, background: bands('#000000b3') }),
    row('sub-yellow', { font: 'Roboto', weight: 700, size: 56, fill: solid('#ffea00'), strokes: [stroke('#000000', 0.06)] }),
    row('sub-shadow', { font: 'Roboto', weight: 700, size: 56, shadows: [shadow('#000000e6', 0.03, 0.03, 0.04)] }),
    row('sub-cinema', { font: 'Lora', weight: 400, size: 54, italic: true }),
    row('sub-bold', { font: 'Montserrat', weight: 800, size: 60, strokes: [stroke('#000000', 0.08)] }),
    row('sub-light', { font: 'Inter', weight: 500, size: 54, fill: solid('#111111'), background: bands('#ffffffe6') }),
    row('sub-rounded', { font: 'Nunito', weight: 800, size: 56, background: box('#000000b3', 0.4, 0.2, 0.5) }),
    row('sub-highlight', { font: 'Poppins', weight: 600, size: 56, fill: solid('#111111'), background: bands('#ffd60a') }),
    row('sub-minimal', { font: 'Inter', weight: 400, size: 50 }),
    row('sub-thick', { font: 'Roboto', weight: 900, size: 60, strokes: [stroke('#000000', 0.12)] }),
    row('sub-typed', { font: 'Space Mono', weight: 400, size: 50, background: bands('#000000cc') }, { animations: { in: a('typewriter', 1.5) } }),
    row('sub-teal', { font: 'Poppins', weight: 600, size: 56, background: bands('#0f766ee6') }),
  ],
  Gradient: [
    ['grad-sunset', ['#ff7e5f', '#feb47b']], ['grad-ocean', ['#00b4d8', '#03045e']], ['grad-fire', ['#ffc400', '#ff3d00']],
    ['grad-purple', ['#c4b5fd', '#6d28d9']], ['grad-mint', ['#a7f3d0', '#10b981']], ['grad-candy', ['#ffd1ec', '#ff4fa3']],
    ['grad-gold', ['#fff1c1', '#e8c050', '#b8860b']], ['grad-silver', ['#ffffff', '#a1a1aa', '#e4e4e7']], ['grad-rainbow', ['#ef4444', '#f59e0b', '#22c55e', '#3b82f6', '#a855f7']],
    ['grad-aurora', ['#22d3ee', '#a855f7', '#34d399']], ['grad-berry', ['#be185d', '#7c3aed']], ['grad-glow', ['#fde68a', '#f472b6']], ['grad-ice', ['#e0f2fe', '#7dd3fc']],
  ].map(([key, colours], i) => row(key as string, {
    font: ['Montserrat', 'Poppins', 'Anton', 'Archivo Black'][i % 4]!, weight: [800, 700, 400, 400][i % 4]!, fill: linear(90, ...(colours as string[])),
  }, key === 'grad-glow' ? { animations: { loop: a('shine', 1.8) } } : {})),
  Retro: [
    row('retro-chrome', { font: 'Righteous', weight: 400, fill: linear(90, '#ffffff', '#9ca3af', '#1f2937', '#e5e7eb'), strokes: [stroke('#1e1b4b', 0.04)] }),
    row('retro-synth', { font: 'Monoton', weight: 400, fill: linear(90, '#ff2bd6', '#00f0ff'), glow: glow('#ff2bd6', 0.3, 0.6) }),
    row('retro-seventies', { font: 'Righteous', weight: 400, fill: solid('#f4a261'), shadows: [shadow('#e76f51', 0.05, 0.05, 0), shadow('#264653', 0.1, 0.1, 0)] }),
    row('retro-arcade', { font: 'Press Start 2P', weight: 400, size: 70, fill: solid('#ffea00'), shadows: [shadow('#ff2bd6', 0.08, 0.08, 0)] }),
    row('retro-terminal', { font: 'VT323', weight: 400, size: 120, fill: solid('#33ff66'), glow: glow('#33ff66', 0.2, 0.4) }, { animations: { in: a('typewriter-caret', 1.5) } }),
    row('retro-vapor', { font: 'Monoton', weight: 400, fill: solid('#ff71ce'), shadows: longShadow('#01cdfe') }),
    row('retro-slab', { font: 'Alfa Slab One', weight: 400, fill: solid('#fff1d6'), strokes: [stroke('#264653', 0.05)] }),
    row('retro-disco', { font: 'Monoton', weight: 400, fill: linear(90, '#ffd166', '#ef476f', '#7209b7') }, { animations: { loop: a('shine', 1.8) } }),
    row('retro-vintage', { font: 'Abril Fatface', weight: 400, fill: solid('#f4e1c1'), shadows: [shadow('#7f5539', 0.04, 0.04, 0)] }),
    row('retro-pixel', { font: 'Press Start 2P', weight: 400, size: 64, strokes: [stroke('#000000', 0.08)] }),
    row('retro-vhs', { font: 'VT323', weight: 400, size: 130, shadows: [shadow('#ff004c', -0.03, 0, 0), shadow('#00e1ff', 0.03, 0, 0)] }, { animations: { loop: a('glitch', 1) } }),
    row('retro-groovy', { font: 'Righteous', weight: 400, fill: linear(0, '#f4a261', '#e76f51', '#e9c46a') }, { animations: { loop: a('wave', 1.2) } }),
    row('retro-eightbit', { font: 'Press Start 2P', weight: 400, size: 64, fill: solid('#39ff14'), shadows: [shadow('#000000', 0.1, 0.1, 0)] }),
  ],
  Gaming: [
    row('game-level-up', { font: 'Russo One', weight: 400, fill: linear(90, '#ffea00', '#ff8a00'), strokes: [stroke('#000000', 0.06)] }, { animations: { in: a('pop', 0.4) } }),
    row('game-victory', { font: 'Black Ops One', weight: 400, fill: linear(90, '#fff1c1', '#e8c050'), strokes: [stroke('#2a1d0f', 0.05)] }),
    row('game-over', { font: 'Press Start 2P', weight: 400, size: 80, fill: solid('#ef233c'), shadows: [shadow('#000000', 0.08, 0.08, 0)] }),
    row('game-esports', { font: 'Orbitron', weight: 900, case: 'upper', strokes: [stroke('#00f0ff', 0.04)], glow: glow('#00f0ff', 0.3, 0.5) }),
    row('game-cyber', { font: 'Orbitron', weight: 700, fill: solid('#00f0ff'), shadows: [shadow('#ff2bd6', 0.04, 0.04, 0)] }),
    row('game-stealth', { font: 'Black Ops One', weight: 400, fill: solid('#a1a1aa'), strokes: [stroke('#18181b', 0.05)] }),
    row('game-headshot', { font: 'Russo One', weight: 400, fill: solid('#ef233c'), strokes: [stroke('#ffffff', 0.05)] }, { animations: { in: a('zoom-in', 0.5) } }),
    row('game-xp', { font: 'Bungee', weight: 400, fill: solid('#39ff14'), strokes: [stroke('#000000', 0.05)] }, { sample: '+100 XP' }),
    row('game-boss', { font: 'Black Ops One', weight: 400, size: 160, fill: linear(90, '#ff3d00', '#7f1d1d'), strokes: [stroke('#000000', 0.05)] }),
    row('game-loot', { font: 'Lilita One', weight: 400, fill: solid('#ffd60a'), strokes: [stroke('#7c3aed', 0.08)] }),
    row('game-stream', { font: 'Russo One', weight: 400, size: 90, background: box('#7c3aed') }),
    row('game-glitch', { font: 'Orbitron', weight: 700, shadows: [shadow('#ff004c', -0.03, 0, 0), shadow('#00e1ff', 0.03, 0, 0)] }, { animations: { loop: a('glitch', 1) } }),
    row('game-respawn', { font: 'Orbitron', weight: 700, fill: solid('#e0fbff'), glow: glow('#00f0ff', 0.3, 0.6) }, { animations: { in: a('decode', 1) } }),
  ],
  Social: [
    row('social-subscribe', { font: 'Roboto', weight: 900, case: 'upper', background: box('#ff0000', 0.4, 0.2, 0.12) }, { sample: 'Subscribe' }),
    row('social-like', { font: 'Poppins', weight: 700, background: box('#1d4ed8', 0.4, 0.2, 0.6) }, { sample: 'Like' }),
    row('social-follow', { font: 'Montserrat', weight: 800, fill: solid('#111111'), background: box('#ffffff', 0.4, 0.2, 0.6) }, { sample: 'Follow' }),
    row('social-new', { font: 'Anton', weight: 400, case: 'upper', fill: solid('#ffd60a'), strokes: [stroke('#000000', 0.05)] }, { sample: 'New video' }),
    row('social-bio', { font: 'Poppins', weight: 600, underline: true }, { sample: 'Link in bio' }),
    row('social-comment', { font: 'Nunito', weight: 800, fill: solid('#111111'), background: box('#ffffff', 0.4, 0.25, 0.5) }, { sample: 'Tell me below' }),
    row('social-bell', { font: 'Poppins', weight: 700, background: box('#ef233c', 0.4, 0.2, 0.6) }, { sample: 'Turn on the bell', animations: { loop: a('heartbeat', 1) } }),
    row('social-swipe', { font: 'Montserrat', weight: 800, case: 'upper', letterSpacing: 0.1 }, { sample: 'Swipe up', animations: { loop: a('hop', 0.6) } }),
    row('social-tap', { font: 'Fredoka', weight: 600, background: box('#000000b3', 0.4, 0.2, 0.6) }, { sample: 'Tap to see more' }),
    row('social-share', { font: 'Poppins', weight: 700, fill: solid('#ffffff'), background: box('#10b981', 0.4, 0.2, 0.6) }, { sample: 'Share it' }),
    row('social-wait', { font: 'Montserrat', weight: 800, fill: solid('#ffd60a'), strokes: [stroke('#000000', 0.05)] }, { sample: 'Wait for it…' }),
    row('social-part', { font: 'Anton', weight: 400, case: 'upper', background: box('#7c3aed') }, { sample: 'Part 2' }),
    row('social-dont-miss', { font: 'Roboto', weight: 900, fill: solid('#ffffff'), background: box('#ff4fa3') }, { sample: "Don't miss it" }),
  ],
  Quotes: [
    row('quote-serif', { font: 'Playfair Display', weight: 400, italic: true }, { sample: '“Dream big”' }),
    row('quote-bold', { font: 'Montserrat', weight: 800 }, { sample: 'Do it now' }),
    row('quote-hand', { font: 'Caveat', weight: 700, size: 96 }, { sample: 'Be kind' }),
    row('quote-minimal', { font: 'Inter', weight: 500 }, { sample: 'Less, but better' }),
    row('quote-boxed', { font: 'Lora', weight: 400, fill: solid('#111111'), background: box('#ffffffe6') }),
    row('quote-gold', { font: 'Cinzel', weight: 700, fill: solid('#e8c050') }),
    row('quote-script', { font: 'Dancing Script', weight: 700, size: 96 }),
    row('quote-light', { font: 'Quicksand', weight: 500 }),
    row('quote-marker', { font: 'Permanent Marker', weight: 400 }),
    row('quote-wide', { font: 'Montserrat', weight: 400, case: 'upper', letterSpacing: 0.25, size: 60 }),
    row('quote-typed', { font: 'Space Mono', weight: 400, size: 64 }, { animations: { in: a('typewriter', 1.5) } }),
    row('quote-elegant', { font: 'Playfair Display', weight: 700, italic: true }),
    row('quote-rose', { font: 'Lora', weight: 700, italic: true, fill: solid('#fda4af') }),
  ],
  Sale: [
    row('sale-red', { font: 'Anton', weight: 400, background: box('#d90429') }),
    row('sale-percent', { font: 'Archivo Black', weight: 400, fill: solid('#ffd60a'), strokes: [stroke('#000000', 0.06)] }, { sample: '50% Off' }),
    row('sale-limited', { font: 'Oswald', weight: 700, letterSpacing: 0.1, background: box('#111111') }, { sample: 'Limited time' }),
    row('sale-new', { font: 'Bungee', weight: 400, fill: solid('#ffffff'), background: box('#10b981') }, { sample: 'New' }),
    row('sale-shipping', { font: 'Montserrat', weight: 800, size: 90 }, { sample: 'Free shipping' }),
    row('sale-bogo', { font: 'Anton', weight: 400, fill: solid('#ef233c'), strokes: [stroke('#ffffff', 0.06)] }, { sample: 'Buy one get one' }),
    row('sale-flash', { font: 'Bangers', weight: 400, fill: solid('#ffea00'), strokes: [stroke('#000000', 0.05)] }, { sample: 'Flash sale', animations: { loop: a('pulse', 1.2) } }),
    row('sale-black', { font: 'Archivo Black', weight: 400, background: box('#000000') }, { sample: 'Black Friday' }),
    row('sale-shop', { font: 'Poppins', weight: 700, background: box('#2563eb', 0.4, 0.2, 0.6) }, { sample: 'Shop now' }),
    row('sale-last', { font: 'Oswald', weight: 700, fill: solid('#ef233c') , strokes: [stroke('#ffffff', 0.05)] }, { sample: 'Last chance' }),
    row('sale-hot', { font: 'Anton', weight: 400, fill: linear(90, '#ffc400', '#ff3d00'), strokes: [stroke('#000000', 0.05)] }, { sample: 'Hot deal' }),
    row('sale-mega', { font: 'Bungee', weight: 400, size: 160, fill: solid('#ffd60a'), shadows: longShadow('#d90429') }, { sample: 'Mega sale' }),
    row('sale-today', { font: 'Oswald', weight: 700, background: box('#d90429') }, { sample: 'Today only', animations: { loop: a('heartbeat', 1) } }),
  ],
  Holiday: [
    row('holiday-christmas', { font: 'Great Vibes', weight: 400, fill: solid('#ffffff'), strokes: [stroke('#d62828', 0.04)] }, { sample: 'Merry Christmas' }),
    row('holiday-new-year', { font: 'Cinzel', weight: 700, fill: linear(90, '#fff1c1', '#e8c050') }, { sample: 'Happy New Year', animations: { loop: a('shine', 1.8) } }),
    row('holiday-halloween', { font: 'Creepster', weight: 400, fill: solid('#f97316'), strokes: [stroke('#1e0b2e', 0.05)] }, { sample: 'Trick or Treat' }),
    row('holiday-valentine', { font: 'Pacifico', weight: 400, fill: solid('#ff4f81') }, { sample: 'Be mine', animations: { loop: a('heartbeat', 1) } }),
    row('holiday-easter', { font: 'Fredoka', weight: 600, fill: linear(90, '#fde68a', '#f9a8d4', '#a5f3fc') }, { sample: 'Happy Easter' }),
    row('holiday-eid', { font: 'Cinzel', weight: 700, fill: solid('#e8c050'), glow: glow('#e8c050', 0.3, 0.4) }, { sample: 'Eid Mubarak' }),
    row('holiday-diwali', { font: 'Kalam', weight: 400, fill: solid('#ffc400'), glow: glow('#ff8a00', 0.35, 0.7) }, { sample: 'Happy Diwali' }),
    row('holiday-thanks', { font: 'Lobster', weight: 400, fill: solid('#f4a261') }, { sample: 'Happy Thanksgiving' }),
    row('holiday-birthday', { font: 'Luckiest Guy', weight: 400, fill: linear(0, '#ff4fa3', '#ffd60a', '#00b4d8'), strokes: [stroke('#ffffff', 0.05)] }, { sample: 'Happy Birthday', animations: { in: a('bounce', 0.6) } }),
    row('holiday-xmas-red', { font: 'Lobster', weight: 400, fill: solid('#d62828'), strokes: [stroke('#ffffff', 0.05)] }, { sample: "Season's Greetings" }),
    row('holiday-spooky', { font: 'Creepster', weight: 400, fill: solid('#a855f7'), glow: glow('#a855f7', 0.3, 0.6) }, { sample: 'Boo!', animations: { loop: a('shake', 0.5) } }),
    row('holiday-fireworks', { font: 'Bungee', weight: 400, fill: linear(90, '#ffd60a', '#ef233c'), glow: glow('#ffd60a', 0.35, 0.5) }, { sample: 'Celebrate!' }),
    row('holiday-snow', { font: 'Quicksand', weight: 700, fill: solid('#e0f2fe'), strokes: [stroke('#0c4a6e', 0.04)] }, { sample: 'Let it snow', animations: { loop: a('float', 2) } }),
  ],
  Minimal: [
    'min-white', 'min-black', 'min-grey', 'min-spaced', 'min-lower', 'min-mono', 'min-serif', 'min-label', 'min-tag', 'min-thin-line', 'min-caption', 'min-number', 'min-condensed',
  ].map((key) => row(key, ({
    'min-black': { fill: solid('#111111'), shadows: [] },
    'min-grey': { fill: solid('#a1a1aa') },
    'min-spaced': { case: 'upper', letterSpacing: 0.4 },
    'min-lower': { case: 'lower' },
    'min-mono': { font: 'Space Mono', weight: 400 },
    'min-serif': { font: 'Lora', weight: 400 },
    'min-label': { case: 'upper', size: 40, letterSpacing: 0.2 },
    'min-tag': { fill: solid('#111111'), background: box('#ffffff', 0.3, 0.12, 0.04), shadows: [] },
    'min-thin-line': { underline: true, weight: 400 },
    'min-caption': { size: 44, weight: 400 },
    'min-number': { font: 'Oswald', weight: 400, size: 120 },
    'min-condensed': { font: 'Barlow Condensed', weight: 500, case: 'upper' },
  } as Record<string, Partial<TextStyle>>)[key] ?? {})),
  Kinetic: [
    row('kin-typewriter', { font: 'Space Mono', weight: 700, size: 72 }, { animations: { in: a('typewriter-caret', 2), out: a('typewriter', 1) } }),
    row('kin-pop', { font: 'Montserrat', weight: 800, strokes: [stroke('#000000', 0.04)] }, { animations: { in: a('pop-letters', 0.6), out: a('fade', 0.4) } }),
    row('kin-cascade', { font: 'Poppins', weight: 700 }, { animations: { in: a('cascade', 1), out: a('fade', 0.4) } }),
    row('kin-wave', { font: 'Fredoka', weight: 600, fill: solid('#00b4d8'), strokes: [stroke('#ffffff', 0.04)] }, { animations: { in: a('fade', 0.5), loop: a('wave', 1.2) } }),
    row('kin-fly', { font: 'Anton', weight: 400 }, { animations: { in: a('fly-in', 1), out: a('fade', 0.4) } }),
    row('kin-spiral', { font: 'Righteous', weight: 400 }, { animations: { in: a('spiral-in', 1), out: a('fade', 0.4) } }),
    row('kin-decode', { font: 'Space Mono', weight: 700, size: 72, fill: solid('#33ff66'), glow: glow('#33ff66', 0.2, 0.4) }, { animations: { in: a('decode', 1.4) } }),
    row('kin-rise', { font: 'Montserrat', weight: 800 }, { animations: { in: a('rise-letters', 0.6), out: a('fade', 0.6) } }),
    row('kin-bounce', { font: 'Luckiest Guy', weight: 400, fill: solid('#ffd60a'), strokes: [stroke('#000000', 0.05)] }, { animations: { in: a('bounce-letters', 0.8), out: a('fade', 0.4) } }),
    row('kin-flip', { font: 'Oswald', weight: 700 }, { animations: { in: a('flip-x-letters', 0.8), out: a('fade', 0.4) } }),
    row('kin-highlight', { font: 'Poppins', weight: 700, fill: solid('#111111') }, { animations: { in: a('highlight-words', 1.2) } }),
    row('kin-glitch', { font: 'Russo One', weight: 400, size: 100, shadows: [shadow('#ff004c', -0.03, 0, 0), shadow('#00e1ff', 0.03, 0, 0)] }, { animations: { in: a('decode', 0.8), loop: a('glitch', 1) } }),
    row('kin-dance', { font: 'Bangers', weight: 400, strokes: [stroke('#000000', 0.05)] }, { animations: { in: a('pop', 0.4), loop: a('dance', 1.2) } }),
  ],
};
