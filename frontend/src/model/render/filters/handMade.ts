// The hand-made colour filters: chains written directly, with their niches, words and whether they are
// retired (still resolved by key for stored projects, no longer offered).

import type { Step } from './colourOps';

export interface HandMade {
  readonly key: string;
  readonly name: string;
  readonly category: string;
  readonly steps: readonly Step[];
}

const none = null;
const f = (key: string, name: string, category: string, ...steps: Step[]): HandMade => ({ key, name, category, steps });

export const HAND_MADE: readonly HandMade[] = [
  f('life-soft-day', 'Soft day', 'Life', ['contrast', -0.2], ['fade', 0.05], ['vibrance', 0.1]),
  f('life-golden-hour', 'Golden hour', 'Life', ['whiteBalance', 0.5, 0.1], ['splitTone', '#5b3a1a', '#ffb347', 0.35], ['contrast', 0.1]),
  f('life-city', 'City', 'Life', ['contrast', 0.2], ['saturation', 0.85], ['whiteBalance', -0.1]),
  f('life-park', 'Park', 'Life', ['vibrance', 0.3], ['channelCurves', none, [[0, 0], [0.5, 0.54], [1, 1]], none]),
  f('film-warm-negative', 'Warm negative', 'Film', ['filmic', 0.3, 0.4], ['whiteBalance', 0.2], ['splitTone', '#3d2b56', '#ffcf99', 0.25], ['saturation', 0.92]),
  f('film-cool-slide', 'Cool slide', 'Film', ['contrast', 0.35], ['saturation', 1.2], ['whiteBalance', -0.2], ['splitTone', '#103a5a', '#e8f4ff', 0.15]),
  f('film-punchy-chrome', 'Punchy chrome', 'Film', ['contrast', 0.4], ['saturation', 1.25], ['filmic', 0.4, 0.2]),
  f('film-faded-print', 'Faded print', 'Film', ['fade', 0.1, 0.06], ['saturation', 0.8], ['splitTone', '#4a3f6b', '#f6d6a8', 0.3]),
  f('film-cross-process', 'Cross process', 'Film', ['channelCurves', [[0, 0.05], [0.5, 0.6], [1, 1]], [[0, 0], [0.5, 0.55], [1, 0.95]], [[0, 0.15], [0.5, 0.45], [1, 0.8]]], ['contrast', 0.2]),
  f('film-green-cast', 'Green cast', 'Film', ['channelCurves', none, [[0, 0.05], [1, 1]], none], ['whiteBalance', -0.05, 0.2], ['fade', 0.04]),
  f('portrait-dreamy', 'Dreamy', 'Portrait', ['fade', 0.08], ['exposure', 0.1], ['contrast', -0.25], ['saturation', 0.9]),
  f('retro-seventies', 'Seventies', 'Retro', ['whiteBalance', 0.4, -0.1], ['fade', 0.06], ['saturation', 0.85], ['splitTone', '#5a3d1e', '#ffb870', 0.35]),
  f('retro-eighties', 'Eighties', 'Retro', ['contrast', 0.25], ['saturation', 1.3], ['splitTone', '#3a0ca3', '#f72585', 0.3]),
  f('retro-disco', 'Disco', 'Retro', ['hueShift', -10], ['saturation', 1.2], ['splitTone', '#6a00f4', '#ff9e00', 0.3]),
  f('retro-vapor', 'Vapor', 'Retro', ['hueShift', 15], ['splitTone', '#4d0099', '#ff71ce', 0.4], ['fade', 0.05]),
  f('bw-classic', 'Classic', 'Black and white', ['monochrome', 0.2126, 0.7152, 0.0722, 0.1]),
  f('bw-soft-grey', 'Soft grey', 'Black and white', ['monochrome', 0.2126, 0.7152, 0.0722, -0.3], ['fade', 0.05]),
  f('bw-red-filter', 'Red filter', 'Black and white', ['monochrome', 0.8, 0.2, 0, 0.25]),
  f('bw-blue-filter', 'Blue filter', 'Black and white', ['monochrome', 0.1, 0.3, 0.6, 0.15]),
  f('bw-noir', 'Noir', 'Black and white', ['monochrome', 0.3, 0.6, 0.1, 0.8], ['filmic', 0.5, 0.1]),
  f('bw-sepia', 'Sepia', 'Black and white', ['monochrome', 0.2126, 0.7152, 0.0722, 0.1], ['tone', '#704214', 0.85]),
  f('bw-cyanotype', 'Cyanotype', 'Black and white', ['monochrome', 0.2126, 0.7152, 0.0722, 0.1], ['tone', '#1f4e79', 0.9]),
  f('cine-teal-orange', 'Teal and orange', 'Cinematic', ['splitTone', '#00797c', '#ff9a3c', 0.45], ['contrast', 0.15], ['saturation', 1.05]),
  f('cine-blockbuster', 'Blockbuster', 'Cinematic', ['contrast', 0.3], ['splitTone', '#003049', '#f77f00', 0.35], ['filmic', 0.4, 0.3]),
  f('cine-moonlight', 'Moonlight', 'Cinematic', ['whiteBalance', -0.5, -0.05], ['saturation', 0.7], ['exposure', -0.2], ['contrast', 0.15]),
  f('cine-bleach-bypass', 'Bleach bypass', 'Cinematic', ['saturation', 0.5], ['contrast', 0.45]),
  f('cine-sci-fi', 'Sci-fi', 'Cinematic', ['hueShift', -8], ['splitTone', '#023e8a', '#90e0ef', 0.4], ['contrast', 0.2]),
  f('vintage-antique', 'Antique', 'Vintage', ['saturation', 0.5], ['tone', '#8b6b3d', 0.4], ['fade', 0.06]),
  f('vintage-toy-camera', 'Toy camera', 'Vintage', ['contrast', 0.35], ['saturation', 1.25], ['channelCurves', none, none, [[0, 0.08], [1, 0.85]]]),
  f('moody-dark-forest', 'Dark forest', 'Moody', ['keepHue', 120, 50, 0.5], ['exposure', -0.25], ['contrast', 0.2], ['splitTone', '#081c15', '#95d5b2', 0.25]),
  f('moody-muted', 'Muted', 'Moody', ['saturation', 0.6], ['contrast', -0.1], ['fade', 0.05]),
  f('moody-shadow', 'Shadow', 'Moody', ['exposure', -0.3], ['contrast', 0.3], ['filmic', 0.5, 0.2]),
  f('moody-fog', 'Fog', 'Moody', ['fade', 0.15, 0.05], ['contrast', -0.3], ['saturation', 0.7]),
  f('moody-autumn', 'Autumn', 'Moody', ['keepHue', 30, 50, 0.4], ['whiteBalance', 0.25], ['contrast', 0.15]),
  f('bright-pop', 'Pop', 'Bright', ['saturation', 1.4], ['contrast', 0.25]),
  f('bright-candy', 'Candy', 'Bright', ['splitTone', '#ff70a6', '#ffd670', 0.3], ['saturation', 1.2], ['exposure', 0.1]),

  // Retired: kept so that stored projects keep their grade.
  f('life-clear', 'Clear', 'Life', ['contrast', 0.1], ['vibrance', 0.15]),
  f('life-sunny', 'Sunny', 'Life', ['whiteBalance', 0.3], ['exposure', 0.1], ['saturation', 1.1]),
  f('life-fresh', 'Fresh', 'Life', ['vibrance', 0.25], ['whiteBalance', -0.1, 0.05], ['contrast', 0.1]),
  f('life-breeze', 'Breeze', 'Life', ['whiteBalance', -0.2], ['fade', 0.04], ['saturation', 0.95]),
  f('life-beach', 'Beach', 'Life', ['exposure', 0.15], ['splitTone', '#1d6f8a', '#ffd9a0', 0.3], ['vibrance', 0.2]),
  f('life-picnic', 'Picnic', 'Life', ['whiteBalance', 0.2, 0.05], ['vibrance', 0.3], ['contrast', 0.1]),
  f('life-weekend', 'Weekend', 'Life', ['fade', 0.05], ['whiteBalance', 0.15], ['saturation', 1.1]),
  f('film-pastel-stock', 'Pastel stock', 'Film', ['fade', 0.12, 0.04], ['saturation', 0.75], ['splitTone', '#6d6a9c', '#ffe1c9', 0.3]),
  f('film-expired', 'Expired', 'Film', ['channelCurves', [[0, 0.06], [1, 0.95]], [[0, 0.02], [1, 0.97]], [[0, 0.1], [1, 0.85]]], ['saturation', 0.8], ['fade', 0.06]),
  f('film-instant', 'Instant', 'Film', ['fade', 0.08], ['whiteBalance', 0.15, -0.05], ['contrast', -0.1], ['splitTone', '#35506b', '#ffe6b3', 0.25]),
  f('film-super-8', 'Super 8', 'Film', ['whiteBalance', 0.35], ['contrast', 0.25], ['saturation', 1.1], ['fade', 0.05]),
  f('film-cine-stock', 'Cine stock', 'Film', ['filmic', 0.4, 0.5], ['splitTone', '#1f3b4d', '#f2c18d', 0.3], ['saturation', 0.95]),
  f('portrait-natural', 'Natural', 'Portrait', ['contrast', 0.05], ['vibrance', 0.1]),
  f('portrait-warm-glow', 'Warm glow', 'Portrait', ['whiteBalance', 0.3, 0.05], ['fade', 0.04], ['exposure', 0.05]),
  f('portrait-porcelain', 'Porcelain', 'Portrait', ['saturation', 0.8], ['exposure', 0.15], ['contrast', -0.15]),
  f('portrait-bronze', 'Bronze', 'Portrait', ['whiteBalance', 0.4], ['contrast', 0.2], ['tone', '#a0683a', 0.2]),
  f('portrait-soft-rose', 'Soft rose', 'Portrait', ['splitTone', '#7a3b53', '#ffd1dc', 0.3], ['fade', 0.05]),
  f('portrait-studio', 'Studio', 'Portrait', ['contrast', 0.2], ['saturation', 0.95]),
  f('portrait-editorial', 'Editorial', 'Portrait', ['contrast', 0.3], ['saturation', 0.8], ['whiteBalance', -0.05]),
  f('portrait-peach', 'Peach', 'Portrait', ['whiteBalance', 0.25, 0.1], ['splitTone', '#6b4a3a', '#ffcba4', 0.25]),
  f('portrait-clean', 'Clean', 'Portrait', ['exposure', 0.1], ['contrast', 0.1], ['vibrance', 0.05]),
  f('portrait-golden', 'Golden', 'Portrait', ['whiteBalance', 0.45], ['splitTone', '#5b3a1a', '#ffc966', 0.3]),
  f('food-delicious', 'Delicious', 'Food', ['whiteBalance', 0.2], ['saturation', 1.2], ['contrast', 0.15]),
  f('food-fresh-greens', 'Fresh greens', 'Food', ['satByHue', [[30, 1], [120, 1.35], [210, 1]]], ['contrast', 0.1]),
  f('food-bakery', 'Bakery', 'Food', ['whiteBalance', 0.35], ['fade', 0.04], ['saturation', 1.05]),
  f('food-juicy', 'Juicy', 'Food', ['vibrance', 0.4], ['contrast', 0.2]),
  f('food-cafe', 'Café', 'Food', ['whiteBalance', 0.25], ['contrast', 0.15], ['saturation', 0.9], ['fade', 0.03]),
  f('food-brunch', 'Brunch', 'Food', ['exposure', 0.15], ['whiteBalance', 0.15], ['vibrance', 0.2]),
  f('food-spice', 'Spice', 'Food', ['whiteBalance', 0.3, 0.1], ['saturation', 1.25], ['contrast', 0.2]),
  f('food-dessert', 'Dessert', 'Food', ['splitTone', '#8a4f7d', '#ffe0ec', 0.25], ['exposure', 0.1]),
  f('food-market', 'Market', 'Food', ['vibrance', 0.35], ['contrast', 0.15]),
  f('food-grill', 'Grill', 'Food', ['whiteBalance', 0.4], ['contrast', 0.3], ['filmic', 0.3, 0.2]),
  f('food-cool-drinks', 'Cool drinks', 'Food', ['whiteBalance', -0.3], ['saturation', 1.15], ['contrast', 0.1]),
  f('retro-camcorder', 'Camcorder', 'Retro', ['saturation', 1.2], ['channelCurves', [[0, 0.04], [1, 1]], none, [[0, 0.08], [1, 0.92]]], ['contrast', 0.15]),
  f('retro-square-print', 'Square print', 'Retro', ['fade', 0.08], ['whiteBalance', 0.2], ['saturation', 0.85]),
  f('retro-postcard', 'Postcard', 'Retro', ['saturation', 1.2], ['splitTone', '#2a5a7a', '#ffd59a', 0.3], ['fade', 0.04]),
  f('retro-arcade', 'Arcade', 'Retro', ['contrast', 0.35], ['saturation', 1.4], ['hueShift', 8]),
  f('retro-diner', 'Diner', 'Retro', ['splitTone', '#0f6b6b', '#ff6f61', 0.35], ['saturation', 1.1]),
  f('retro-old-tv', 'Old TV', 'Retro', ['saturation', 0.6], ['contrast', 0.3], ['tone', '#6a7a6a', 0.2]),
  f('retro-sunset-tape', 'Sunset tape', 'Retro', ['splitTone', '#5a189a', '#ff9e00', 0.4], ['fade', 0.05]),
  f('bw-high-contrast', 'High contrast', 'Black and white', ['monochrome', 0.2126, 0.7152, 0.0722, 0.7]),
  f('bw-green-filter', 'Green filter', 'Black and white', ['monochrome', 0.25, 0.65, 0.1, 0.2]),
  f('bw-selenium', 'Selenium', 'Black and white', ['monochrome', 0.2126, 0.7152, 0.0722, 0.2], ['tone', '#5a4a6a', 0.5]),
  f('bw-silver', 'Silver', 'Black and white', ['monochrome', 0.2126, 0.7152, 0.0722, 0.15], ['tone', '#8c96a0', 0.4]),
  f('bw-matte', 'Matte', 'Black and white', ['monochrome', 0.2126, 0.7152, 0.0722, -0.1], ['fade', 0.12]),
  f('cine-desert', 'Desert', 'Cinematic', ['whiteBalance', 0.45], ['splitTone', '#5c3a1e', '#ffc46b', 0.35], ['contrast', 0.2]),
  f('cine-thriller', 'Thriller', 'Cinematic', ['saturation', 0.7], ['whiteBalance', -0.2, 0.15], ['contrast', 0.35]),
  f('cine-epic', 'Epic', 'Cinematic', ['contrast', 0.35], ['splitTone', '#0b3954', '#ff9f1c', 0.4], ['saturation', 1.1]),
  f('cine-arctic', 'Arctic', 'Cinematic', ['whiteBalance', -0.55], ['saturation', 0.75], ['exposure', 0.1]),
  f('cine-neo-noir', 'Neo noir', 'Cinematic', ['splitTone', '#1b1464', '#ff2e63', 0.4], ['contrast', 0.4], ['saturation', 0.8]),
  f('cine-warm-drama', 'Warm drama', 'Cinematic', ['whiteBalance', 0.35], ['contrast', 0.3], ['filmic', 0.4, 0.3]),
  f('vintage-faded-memory', 'Faded memory', 'Vintage', ['fade', 0.12], ['saturation', 0.7], ['tone', '#b08a5a', 0.2]),
  f('vintage-old-print', 'Old print', 'Vintage', ['saturation', 0.6], ['tone', '#8b6b3d', 0.35], ['fade', 0.08]),
  f('vintage-sun-bleached', 'Sun bleached', 'Vintage', ['exposure', 0.2], ['saturation', 0.7], ['fade', 0.1]),
  f('vintage-rich-slide', 'Rich slide', 'Vintage', ['contrast', 0.3], ['saturation', 1.3], ['filmic', 0.3, 0.2]),
  f('vintage-tea-stain', 'Tea stain', 'Vintage', ['tone', '#a0723a', 0.45], ['fade', 0.05]),
  f('vintage-retro-green', 'Retro green', 'Vintage', ['channelCurves', none, [[0, 0.06], [1, 1]], [[0, 0.04], [1, 0.9]]], ['fade', 0.05]),
  f('vintage-rose-print', 'Rose print', 'Vintage', ['tone', '#b76e79', 0.35], ['fade', 0.06]),
  f('vintage-dusty', 'Dusty', 'Vintage', ['saturation', 0.65], ['fade', 0.09], ['contrast', -0.1]),
  f('vintage-plate', 'Plate', 'Vintage', ['monochrome', 0.3, 0.6, 0.1, 0.1], ['tone', '#7a6a50', 0.4], ['fade', 0.05]),
  f('moody-rainy', 'Rainy', 'Moody', ['whiteBalance', -0.25], ['saturation', 0.7], ['exposure', -0.15]),
  f('moody-steel', 'Steel', 'Moody', ['saturation', 0.5], ['whiteBalance', -0.3], ['contrast', 0.25]),
  f('moody-ember', 'Ember', 'Moody', ['exposure', -0.2], ['splitTone', '#2b0a0a', '#ff7b00', 0.4], ['contrast', 0.2]),
  f('moody-night-city', 'Night city', 'Moody', ['splitTone', '#03045e', '#ff006e', 0.35], ['exposure', -0.2], ['contrast', 0.25]),
  f('moody-melancholy', 'Melancholy', 'Moody', ['saturation', 0.55], ['whiteBalance', -0.15], ['fade', 0.06]),
  f('moody-storm', 'Storm', 'Moody', ['exposure', -0.25], ['saturation', 0.6], ['contrast', 0.35]),
  f('bright-airy', 'Airy', 'Bright', ['exposure', 0.25], ['contrast', -0.15], ['saturation', 0.9]),
  f('bright-pastel', 'Pastel', 'Bright', ['fade', 0.1], ['saturation', 0.8], ['exposure', 0.15]),
  f('bright-vivid', 'Vivid', 'Bright', ['vibrance', 0.5], ['contrast', 0.2]),
  f('bright-spring', 'Spring', 'Bright', ['vibrance', 0.3], ['whiteBalance', 0.05, 0.1], ['exposure', 0.1]),
  f('bright-summer', 'Summer', 'Bright', ['whiteBalance', 0.25], ['saturation', 1.2], ['exposure', 0.1]),
  f('bright-light-clean', 'Light and clean', 'Bright', ['exposure', 0.2], ['contrast', 0.05]),
  f('bright-glow-up', 'Glow up', 'Bright', ['exposure', 0.15], ['fade', 0.04], ['vibrance', 0.2]),
  f('bright-cotton', 'Cotton', 'Bright', ['fade', 0.08], ['splitTone', '#9d8ec4', '#fff1e6', 0.25]),
  f('bright-daylight', 'Daylight', 'Bright', ['whiteBalance', 0.1], ['exposure', 0.1], ['vibrance', 0.15]),
];

/** Niches, words and the retired flag of each hand-made filter. */
const NICHES_BY_GROUP: Readonly<Record<string, readonly string[]>> = {
  life: ['vlog', 'travel', 'events'],
  film: ['vlog', 'music', 'events'],
  portrait: ['beauty', 'vlog', 'events'],
  food: ['food'],
  retro: ['music', 'vlog', 'gaming'],
  bw: ['events', 'faith', 'news'],
  cine: ['vlog', 'travel', 'real-estate'],
  vintage: ['events', 'faith', 'vlog'],
  moody: ['music', 'vlog', 'travel'],
  bright: ['beauty', 'vlog', 'food'],
};
const WORDS_BY_GROUP: Readonly<Record<string, string>> = {
  life: 'everyday natural', film: 'film analogue', portrait: 'portrait skin', food: 'food tasty', retro: 'retro old',
  bw: 'black white mono', cine: 'cinematic movie', vintage: 'vintage old', moody: 'moody dark', bright: 'bright light',
};
const RETIRED_FROM = HAND_MADE.findIndex((h) => h.key === 'life-clear');

export interface HandMadeInfo {
  readonly niches: readonly string[];
  readonly words: string;
  readonly retired: boolean;
}

export const HAND_MADE_INFO: ReadonlyMap<string, HandMadeInfo> = new Map(HAND_MADE.map((h, i) => {
  const group = h.key.split('-')[0];
  return [h.key, { niches: NICHES_BY_GROUP[group] ?? [], words: WORDS_BY_GROUP[group] ?? '', retired: i >= RETIRED_FROM }];
}));
