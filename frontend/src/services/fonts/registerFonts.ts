// Announces every shipped face to the page's font set with its unicode range, so the page fetches a
// file only when some text needs a character of that range in that face. Also the font readiness
// service the compositor and the look cards wait through.

import { FONT_FILES } from './fontFiles';
import { FONT_FACE_ENTRIES, LATIN_EXT_RANGE, LATIN_RANGE, SCRIPT_FACES, SUBSET_ENTRIES, SYSTEM_STAND_INS, type FaceStyle } from '../../model/fonts/fontRegistry';

export interface FaceSpec {
  readonly family: string;
  readonly file: string;
  readonly weight: number;
  readonly style: FaceStyle;
  readonly range: string;
}

/** Every face in registration order: the entries' latin and latin-ext files, the extra subsets, then the script faces. */
export function faceSpecs(): FaceSpec[] {
  const specs: FaceSpec[] = [];
  for (const e of FONT_FACE_ENTRIES) {
    specs.push({ family: e.family, file: e.latin, weight: e.weight, style: e.style, range: LATIN_RANGE });
    if (e.latinExt !== null) specs.push({ family: e.family, file: e.latinExt, weight: e.weight, style: e.style, range: LATIN_EXT_RANGE });
  }
  for (const e of SUBSET_ENTRIES) specs.push({ family: e.family, file: e.source, weight: e.weight, style: e.style, range: e.range });
  for (const f of SCRIPT_FACES) {
    specs.push({ family: f.family, file: f.regular, weight: 400, style: 'normal', range: f.range });
    specs.push({ family: f.family, file: f.bold, weight: 700, style: 'normal', range: f.range });
  }
  return specs;
}

let registered = false;

/**
 * Adds every face to a font set once (the document's, or an export worker's own: workers do not see the
 * page's faces); does nothing where there are no font faces. `base` resolves the files' addresses where the
 * set's own address cannot (a worker made from a blob).
 */
export function registerFonts(fonts: FontFaceSet | undefined = globalThis.document?.fonts, base?: string): number {
  if (registered || typeof FontFace === 'undefined' || fonts === undefined) return 0;
  registered = true;
  let added = 0;
  for (const spec of faceSpecs()) {
    const url = FONT_FILES.get(spec.file);
    if (url === undefined) continue;
    const face = new FontFace(spec.family, `url(${JSON.stringify(base === undefined ? url : new URL(url, base).href)}) format("woff2")`, {
      weight: String(spec.weight),
      style: spec.style,
      unicodeRange: spec.range,
      display: 'swap',
    });
    fonts.add(face);
    added += 1;
  }
  const local = (names: readonly string[]) => names.map((n) => `local(${JSON.stringify(n)})`).join(', ');
  for (const stand of SYSTEM_STAND_INS) {
    fonts.add(new FontFace(stand.family, local(stand.regular), { weight: '400' }));
    fonts.add(new FontFace(stand.family, local(stand.bold), { weight: '700' }));
  }
  return added;
}

export interface FontService {
  ready(font: string, text: string): boolean;
  load(font: string, text: string): Promise<unknown>;
}

/** Readiness through a font set; true when there is none or the check fails. */
export function setFonts(fonts: () => FontFaceSet | undefined): FontService {
  return {
    ready: (font, text) => {
      const set = fonts();
      if (set === undefined) return true;
      try {
        return set.check(font, text);
      } catch {
        return true;
      }
    },
    load: (font, text) => fonts()?.load(font, text) ?? Promise.resolve([]),
  };
}

/** Readiness through the document's font set. */
export const documentFonts: FontService = setFonts(() => (typeof document === 'undefined' ? undefined : document.fonts));
