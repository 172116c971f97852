// The Stickman title cards' fonts and their sprite. The title family's faces from the font registry are
// loaded with the motion pack: through the faces the page registered, else (a worker, a page without
// them) as faces of their own added to the scope's font set, so every frame draws the card in the same
// face. Faces that do not load in time leave the scenes without title cards.
import { familyStack } from '../../../model/fonts/fontRegistry';
import type { Palette } from '../../../model/studio/stickman/looks';
import { type TitleLayout, layTitle } from '../../../model/studio/stickman/titleCard';
import type { CanvasPool, Lent } from '../../render/canvasPool';
import { FONT_FILES } from '../../fonts/fontFiles';
import { type FaceSpec, documentFonts, faceSpecs } from '../../fonts/registerFonts';

export const TITLE_FAMILY = 'Anton';
export const TITLE_WEIGHT = 400;
/** How long the title faces may take before scenes go on without title cards. */
export const TITLE_FONT_TIME = 10_000;

export interface StickmanTitles {
  readonly family: string;
  readonly weight: number;
  /** The canvas font for a text at a size: the title family, then the registry's stack for the text. */
  font(px: number, text: string): string;
  /** Whether the faces a text needs in that font are in (true where that cannot be asked). */
  ready(font: string, text: string): boolean;
}

const titles: StickmanTitles = {
  family: TITLE_FAMILY,
  weight: TITLE_WEIGHT,
  font: (px, text) => `${TITLE_WEIGHT} ${px}px ${familyStack(TITLE_FAMILY, text)}`,
  ready: (font, text) => {
    if (documentFonts.ready(font, text)) return true;
    documentFonts.load(font, text).catch(() => {});
    return false;
  },
};

/** The title fonts asking a draw's own readiness, so that faces still loading (a script's) join that draw's waits. */
export const withReadiness = (fonts: StickmanTitles, ready: (font: string, text: string) => boolean): StickmanTitles => ({ ...fonts, ready });

interface FaceSet {
  add(face: FontFace): unknown;
  forEach?(each: (face: FontFace) => void): void;
  load?(font: string, text: string): Promise<unknown>;
}

/** A character of each range the title faces cover: latin, latin-ext and vietnamese. */
export const TITLE_SAMPLE = 'A\u0100\u1ea1';

/** Whether the set already holds the registry's title faces (the page registered them). */
function holdsTitleFaces(fontSet: FaceSet): boolean {
  let held = false;
  fontSet.forEach?.((face) => {
    if (face.family.replace(/"/g, '') === TITLE_FAMILY && face.weight === String(TITLE_WEIGHT)) held = true;
  });
  return held;
}

export interface TitleFontSetting {
  /** Where loaded faces go; the document's font set, else the worker's. */
  fontSet?: FaceSet | null;
  makeFace?: (spec: FaceSpec, url: string) => FontFace;
  timeMs?: number;
}

/** The title family's faces of the registry: its latin, latin-ext and extra subset files at the title weight. */
export function titleFaces(): FaceSpec[] {
  return faceSpecs().filter((s) => s.family === TITLE_FAMILY && s.weight === TITLE_WEIGHT && s.style === 'normal');
}

function pageFontSet(): FaceSet | null {
  const scope = globalThis as { document?: { fonts?: FaceSet }; fonts?: FaceSet };
  return scope.document?.fonts ?? scope.fonts ?? null;
}

const newFace = (spec: FaceSpec, url: string) =>
  new FontFace(spec.family, `url(${JSON.stringify(url)}) format("woff2")`, { weight: String(spec.weight), style: spec.style, unicodeRange: spec.range });

/** Loads the title faces; null (no title cards) where faces cannot be made, or when one fails or takes too long. */
export async function loadTitleFonts(setting: TitleFontSetting = {}): Promise<StickmanTitles | null> {
  const fontSet = setting.fontSet === undefined ? pageFontSet() : setting.fontSet;
  if (fontSet === null) return null;
  let loading: Promise<unknown>;
  if (fontSet.load !== undefined && holdsTitleFaces(fontSet)) {
    loading = fontSet.load(`${TITLE_WEIGHT} 64px ${JSON.stringify(TITLE_FAMILY)}`, TITLE_SAMPLE);
  } else {
    const makeFace = setting.makeFace ?? (typeof FontFace === 'undefined' ? null : newFace);
    if (makeFace === null) return null;
    const faces = titleFaces().flatMap((spec) => {
      const url = FONT_FILES.get(spec.file);
      return url === undefined ? [] : [makeFace(spec, url)];
    });
    if (faces.length === 0) return null;
    loading = Promise.all(faces.map((face) => face.load())).then((done) => {
      for (const face of done) fontSet.add(face);
    });
  }
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), setting.timeMs ?? TITLE_FONT_TIME)));
  const loaded = loading.then(() => titles, () => null);
  try {
    return await Promise.race([loaded, late]);
  } finally {
    clearTimeout(timer);
  }
}

export interface TitleSprite {
  readonly layout: TitleLayout;
  readonly lent: Lent;
}

/** The scene's caption laid out and drawn once into a pool canvas: caption colour over its outline. */
export function titleSprite(caption: string, fonts: StickmanTitles, palette: Palette, size: { width: number; height: number; titleLine: number }, pool: CanvasPool): TitleSprite | null {
  const measuring = pool.take(1, 1);
  let layout: TitleLayout | null;
  try {
    const g = measuring.context;
    layout = layTitle(caption, size.width, size.height, size.titleLine, (text, px) => {
      g.font = fonts.font(px, text);
      return g.measureText(text).width;
    });
  } finally {
    pool.give(measuring.canvas);
  }
  if (layout === null) return null;
  const laid = layout;
  const lent = pool.take(laid.w, laid.h);
  const g = lent.context;
  const rgb = (c: readonly number[]) => `rgb(${c[0]},${c[1]},${c[2]})`;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.lineJoin = 'round';
  g.lineWidth = 2 * laid.outline;
  g.strokeStyle = rgb(palette.caption_outline);
  g.fillStyle = rgb(palette.caption);
  const pad = laid.outline + 2;
  laid.lines.forEach((line, i) => {
    g.font = fonts.font(laid.px, line);
    const y = pad + (i + 0.5) * laid.lineHeight;
    g.strokeText(line, laid.w / 2, y);
    g.fillText(line, laid.w / 2, y);
  });
  return { layout: laid, lent };
}
