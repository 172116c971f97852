// Palettes and figure styles of Stickman scenes.

export type Rgb = [number, number, number];

export interface Palette {
  sky_top: Rgb;
  sky_bottom: Rgb;
  ground: Rgb;
  figure: Rgb;
  prop: Rgb;
  caption: Rgb;
  caption_outline: Rgb;
  accent: Rgb;
  characters: Rgb[];
}

const P = (sky_top: Rgb, sky_bottom: Rgb, ground: Rgb, figure: Rgb, prop: Rgb, caption: Rgb, caption_outline: Rgb, accent: Rgb, characters: Rgb[] = []): Palette => ({ sky_top, sky_bottom, ground, figure, prop, caption, caption_outline, accent, characters });
const WARM: Rgb[] = [[188, 78, 44], [40, 96, 128], [116, 96, 40], [28, 24, 20]];

export const PALETTES: Record<string, Palette> = {
  mono_dark: P([24, 26, 34], [34, 36, 46], [44, 46, 58], [245, 246, 250], [200, 204, 214], [255, 255, 255], [0, 0, 0], [255, 206, 0]),
  mono_light: P([250, 250, 250], [238, 238, 240], [222, 222, 226], [20, 20, 24], [70, 70, 78], [20, 20, 24], [255, 255, 255], [230, 40, 60]),
  neon: P([10, 6, 30], [30, 10, 60], [40, 16, 80], [120, 255, 240], [255, 90, 220], [255, 255, 255], [60, 0, 90], [255, 230, 60], [[120, 255, 240], [255, 90, 220], [255, 230, 60], [120, 160, 255]]),
  sketch: P([250, 248, 240], [244, 240, 228], [232, 226, 210], [40, 40, 44], [90, 88, 84], [30, 30, 34], [255, 255, 255], [220, 80, 60]),
  sunset: P([255, 140, 90], [255, 206, 140], [120, 70, 80], [40, 24, 40], [80, 40, 60], [255, 255, 255], [60, 20, 40], [255, 240, 120], [[70, 20, 60], [150, 40, 50], [40, 40, 90], [30, 20, 30]]),
  forest: P([196, 226, 200], [224, 238, 214], [96, 140, 80], [30, 44, 30], [70, 90, 50], [255, 255, 255], [20, 40, 20], [240, 170, 40], [[150, 60, 30], [40, 80, 120], [110, 90, 30], [20, 30, 20]]),
  ocean: P([120, 190, 230], [200, 232, 246], [236, 220, 170], [16, 40, 70], [40, 90, 130], [255, 255, 255], [10, 40, 70], [255, 120, 80], [[200, 70, 50], [20, 80, 140], [30, 120, 110], [16, 30, 50]]),
  midnight_blue: P([14, 22, 56], [30, 44, 96], [22, 30, 64], [220, 230, 255], [150, 170, 220], [255, 255, 255], [0, 0, 30], [255, 214, 90], [[255, 170, 120], [140, 200, 255], [200, 160, 255], [230, 240, 255]]),
  paper: P([244, 240, 206], [244, 240, 206], [244, 240, 206], [32, 28, 24], [60, 52, 44], [32, 28, 24], [255, 255, 255], [232, 104, 36], WARM),
  paper_cool: P([232, 238, 240], [232, 238, 240], [232, 238, 240], [30, 34, 40], [60, 70, 80], [30, 34, 40], [255, 255, 255], [40, 130, 200], [[40, 100, 160], [180, 70, 60], [60, 120, 90], [30, 30, 36]]),
  muted: P([214, 210, 200], [226, 222, 212], [190, 184, 170], [60, 56, 52], [100, 94, 86], [50, 46, 42], [240, 236, 228], [170, 110, 90], [[150, 100, 90], [90, 110, 130], [120, 120, 90], [60, 56, 52]]),
  chalkboard: P([40, 60, 50], [46, 68, 56], [36, 52, 44], [236, 240, 232], [200, 210, 196], [255, 255, 255], [20, 30, 24], [250, 220, 110], [[250, 200, 180], [180, 220, 250], [250, 240, 170], [236, 240, 232]]),
  blueprint: P([24, 70, 140], [30, 84, 160], [26, 76, 148], [226, 240, 255], [170, 200, 240], [255, 255, 255], [10, 40, 90], [255, 255, 255]),
  parchment: P([236, 220, 180], [242, 228, 190], [214, 190, 140], [70, 46, 26], [110, 80, 50], [70, 46, 26], [250, 240, 210], [170, 50, 30], [[150, 50, 30], [50, 70, 100], [100, 80, 30], [60, 40, 20]]),
  noir: P([20, 20, 20], [50, 50, 50], [30, 30, 30], [236, 236, 236], [160, 160, 160], [255, 255, 255], [0, 0, 0], [200, 30, 30]),
  horror: P([20, 10, 14], [60, 16, 24], [30, 14, 16], [230, 220, 210], [140, 110, 100], [240, 230, 220], [40, 0, 0], [200, 20, 30], [[200, 180, 170], [160, 170, 150], [190, 150, 150], [230, 220, 210]]),
  pastel: P([250, 226, 236], [226, 240, 250], [220, 240, 220], [90, 80, 110], [150, 130, 170], [90, 80, 110], [255, 255, 255], [255, 150, 170], [[240, 130, 150], [120, 170, 220], [140, 200, 150], [160, 130, 200]]),
  retro_pop: P([255, 214, 60], [255, 236, 150], [240, 90, 70], [20, 20, 30], [40, 60, 130], [255, 255, 255], [20, 20, 30], [0, 170, 200], [[230, 40, 70], [0, 120, 200], [30, 150, 80], [20, 20, 30]]),
  mint: P([210, 245, 230], [230, 250, 240], [170, 220, 200], [20, 70, 60], [50, 110, 95], [20, 70, 60], [255, 255, 255], [255, 120, 100], [[220, 90, 80], [40, 110, 150], [40, 140, 100], [20, 60, 50]]),
  royal: P([40, 20, 80], [80, 40, 130], [60, 30, 100], [250, 230, 170], [220, 190, 110], [255, 240, 200], [30, 10, 60], [255, 200, 60], [[255, 210, 120], [200, 170, 255], [255, 170, 170], [250, 240, 220]]),
  sunrise: P([255, 190, 150], [255, 232, 190], [200, 150, 110], [60, 34, 40], [120, 70, 60], [255, 255, 255], [80, 40, 40], [255, 110, 60], [[170, 60, 50], [60, 80, 130], [120, 100, 40], [50, 30, 30]]),
  arcade: P([16, 16, 40], [40, 20, 70], [60, 30, 110], [255, 255, 255], [255, 210, 0], [255, 255, 255], [0, 0, 0], [0, 255, 170], [[255, 60, 120], [60, 200, 255], [255, 210, 0], [140, 255, 90]]),
  rose: P([250, 220, 226], [252, 236, 238], [230, 190, 200], [90, 30, 50], [150, 70, 90], [90, 30, 50], [255, 255, 255], [220, 60, 100], [[200, 60, 90], [90, 80, 150], [160, 110, 60], [80, 30, 40]]),
  newsroom: P([226, 232, 240], [240, 244, 248], [200, 208, 220], [24, 32, 48], [60, 74, 100], [255, 255, 255], [16, 24, 40], [200, 30, 40], [[190, 40, 50], [30, 80, 160], [60, 120, 80], [24, 32, 48]]),
  earth: P([214, 196, 160], [230, 214, 180], [150, 110, 70], [50, 36, 24], [100, 76, 50], [255, 250, 240], [50, 36, 24], [200, 110, 40], [[170, 80, 40], [60, 90, 80], [130, 110, 50], [50, 36, 24]]),
};

export interface FigureStyle {
  color: Rgb;
  stroke_scale: number;
  head_scale: number;
  filled_head: boolean;
  feet: boolean;
  shoulder_bar: boolean;
  hip_bar: boolean;
  joint_dots: boolean;
  halo: Rgb | null;
  halo_scale: number;
  hand_drawn: boolean;
  hold_frames: number;
  hands: boolean;
}

const BASE: FigureStyle = { color: [255, 255, 255], stroke_scale: 1, head_scale: 1, filled_head: false, feet: true, shoulder_bar: false, hip_bar: false, joint_dots: false, halo: null, halo_scale: 2, hand_drawn: false, hold_frames: 1, hands: false };

export const FIGURE_STYLES: Record<string, FigureStyle> = {
  classic: { ...BASE, stroke_scale: 1.25, head_scale: 2.5, hold_frames: 2, hands: true },
  ink: { ...BASE, stroke_scale: 1.4, head_scale: 2.7, hand_drawn: true, hold_frames: 3, hands: true },
  bold: { ...BASE, stroke_scale: 1.9, head_scale: 2.3, filled_head: true, hold_frames: 2, hands: true },
  rounded: { ...BASE, stroke_scale: 1.55, head_scale: 2.6, filled_head: true, joint_dots: true, hand_drawn: true, hold_frames: 3, hands: true },
  silhouette: { ...BASE, stroke_scale: 2.2, head_scale: 2, filled_head: true, feet: false, hold_frames: 2, hands: true },
  neon: { ...BASE, color: [120, 255, 240], stroke_scale: 0.9, head_scale: 2.4, halo: [20, 90, 110], halo_scale: 3.2, hold_frames: 2, hands: true },
};

export class UnknownPaletteError extends Error {}
export class UnknownStyleError extends Error {}

export function paletteNamed(name: string): Palette {
  const palette = Object.hasOwn(PALETTES, name) ? PALETTES[name] : undefined;
  if (!palette) throw new UnknownPaletteError(`unknown palette ${name}; known: ${Object.keys(PALETTES).sort().join(', ')}`);
  return palette;
}

/** A style in the palette's figure colour; a halo is that colour mixed with the sky's bottom. */
export function styleNamed(name: string, palette: Palette): FigureStyle {
  const style = Object.hasOwn(FIGURE_STYLES, name) ? FIGURE_STYLES[name] : undefined;
  if (!style) throw new UnknownStyleError(`unknown figure style "${name}"; known: ${Object.keys(FIGURE_STYLES).sort().join(', ')}`);
  const mix = (a: number, b: number) => Math.round(a + (b - a) * 0.72);
  return {
    ...style,
    color: [...palette.figure],
    halo: style.halo ? (palette.figure.map((c, i) => mix(c, palette.sky_bottom[i])) as Rgb) : null,
  };
}
