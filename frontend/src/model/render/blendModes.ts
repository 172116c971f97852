// The blend modes: how each is named, grouped and drawn.

import { BLEND_MODES, type BlendMode } from '../document/project';

export type BlendGroup = 'Normal' | 'Darken' | 'Lighten' | 'Contrast' | 'Compare' | 'Colour';
/** How a mode is drawn: plain alpha, the scene library's own blend, an advanced blend filter, or our hue filter. */
export type BlendDrawing = 'plain' | 'library' | 'advanced' | 'hue';

export interface BlendModeInfo {
  readonly key: BlendMode;
  readonly name: string;
  readonly group: BlendGroup;
  readonly drawing: BlendDrawing;
}

const row = (key: BlendMode, name: string, group: BlendGroup, drawing: BlendDrawing): BlendModeInfo => ({ key, name, group, drawing });

export const BLEND_TABLE: readonly BlendModeInfo[] = [
  row('normal', 'Normal', 'Normal', 'plain'),
  row('multiply', 'Multiply', 'Darken', 'library'),
  row('screen', 'Screen', 'Lighten', 'library'),
  row('overlay', 'Overlay', 'Contrast', 'advanced'),
  row('darken', 'Darken', 'Darken', 'advanced'),
  row('lighten', 'Lighten', 'Lighten', 'advanced'),
  row('colour-dodge', 'Colour dodge', 'Lighten', 'advanced'),
  row('colour-burn', 'Colour burn', 'Darken', 'advanced'),
  row('hard-light', 'Hard light', 'Contrast', 'advanced'),
  row('soft-light', 'Soft light', 'Contrast', 'advanced'),
  row('difference', 'Difference', 'Compare', 'advanced'),
  row('exclusion', 'Exclusion', 'Compare', 'advanced'),
  row('add', 'Add', 'Lighten', 'library'),
  row('hue', 'Hue', 'Colour', 'hue'),
  row('saturation', 'Saturation', 'Colour', 'advanced'),
  row('colour', 'Colour', 'Colour', 'advanced'),
  row('luminosity', 'Luminosity', 'Colour', 'advanced'),
];

export const BLEND_GROUPS: readonly BlendGroup[] = ['Normal', 'Darken', 'Lighten', 'Contrast', 'Compare', 'Colour'];

/** A mode's row; null for a key that is not a blend mode. */
export function blendModeInfo(key: string): BlendModeInfo | null {
  return (BLEND_MODES as readonly string[]).includes(key) ? BLEND_TABLE.find((r) => r.key === key)! : null;
}

/** The modes of a group in the document's order, as pickers show them. */
export function blendModesOf(group: BlendGroup): BlendMode[] {
  return BLEND_TABLE.filter((r) => r.group === group).map((r) => r.key);
}

/** The scene library's own name of a mode drawn by it or by its advanced filters. */
export function libraryBlendName(key: BlendMode): string {
  switch (key) {
    case 'colour-dodge':
      return 'color-dodge';
    case 'colour-burn':
      return 'color-burn';
    case 'colour':
      return 'color';
    default:
      return key;
  }
}
