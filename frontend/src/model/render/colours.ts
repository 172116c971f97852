// Colour names of shapes and the "#rrggbb" / "#rrggbbaa" colours of backgrounds and effects.

export const SHAPE_FILLS: Readonly<Record<string, number>> = {
  white: 0xffffff,
  black: 0x000000,
  grey: 0x808080,
  primary: 0xdf1637,
  accent: 0xf5b841,
  red: 0xe5484d,
  orange: 0xf76b15,
  yellow: 0xffc53d,
  green: 0x30a46c,
  teal: 0x12a594,
  blue: 0x0090ff,
  purple: 0x8e4ec6,
  pink: 0xd6409f,
};

/** A shape's fill by name; grey for a name it does not know. */
export function shapeFill(name: string): number {
  return Object.hasOwn(SHAPE_FILLS, name) ? SHAPE_FILLS[name] : SHAPE_FILLS.grey;
}

const HEX_COLOUR = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i;

export function isHexColour(text: unknown): text is string {
  return typeof text === 'string' && HEX_COLOUR.test(text);
}

/** A colour with its alpha (0 to 1); anything unreadable is opaque black. */
export function readColour(text: unknown): { rgb: number; alpha: number } {
  const match = typeof text === 'string' ? HEX_COLOUR.exec(text) : null;
  if (match === null) return { rgb: 0, alpha: 1 };
  return { rgb: parseInt(match[1], 16), alpha: match[2] === undefined ? 1 : parseInt(match[2], 16) / 255 };
}

/** A colour as four program inputs [r, g, b, 1]; the alpha pair is ignored, "#ffffff" when invalid. */
export function colourVector(text: unknown): [number, number, number, number] {
  const rgb = isHexColour(text) ? parseInt(text.slice(1, 7), 16) : 0xffffff;
  return [((rgb >> 16) & 255) / 255, ((rgb >> 8) & 255) / 255, (rgb & 255) / 255, 1];
}
