// Built-in object drawings in a 100 × 100 box: outlines in the order the pen draws them (main
// outline first, details last), each with fill hints [x, y, material] inside its areas.

export interface BuiltInDrawing {
  readonly svg: string;
  readonly fills: readonly (readonly [number, number, string])[];
}

const icon = (body: string, fills: BuiltInDrawing['fills']): BuiltInDrawing => ({
  svg: `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" fill="none" stroke="currentColor">${body}</svg>`,
  fills,
});

export const ICONS: Readonly<Record<string, BuiltInDrawing>> = {
  apple: icon(
    '<path d="M50 30 C40 22 20 24 18 44 C16 62 28 84 42 86 C46 86 48 84 50 84 C52 84 54 86 58 86 C72 84 84 62 82 44 C80 24 60 22 50 30 Z"/>' +
    '<path d="M50 30 C52 22 55 16 60 12"/>' +
    '<path d="M56 22 C62 14 70 14 76 20 C70 26 62 26 56 22 Z"/>',
    [[50, 58, 'accent'], [66, 20, 'foliage']],
  ),
  check: icon('<polyline points="18,52 40,74 84,26"/>', []),
  cross: icon('<line x1="22" y1="22" x2="78" y2="78"/><line x1="78" y1="22" x2="22" y2="78"/>', []),
  heart: icon('<path d="M50 84 C30 68 12 54 12 36 C12 24 22 16 32 16 C40 16 46 20 50 28 C54 20 60 16 68 16 C78 16 88 24 88 36 C88 54 70 68 50 84 Z"/>', [[50, 46, 'accent']]),
  star: icon('<polygon points="50,10 61,38 91,38 67,56 76,86 50,68 24,86 33,56 9,38 39,38"/>', [[50, 52, 'gold']]),
  sun: icon(
    '<circle cx="50" cy="50" r="18"/>' +
    '<line x1="50" y1="8" x2="50" y2="22"/><line x1="50" y1="78" x2="50" y2="92"/><line x1="8" y1="50" x2="22" y2="50"/><line x1="78" y1="50" x2="92" y2="50"/>' +
    '<line x1="20" y1="20" x2="30" y2="30"/><line x1="70" y1="70" x2="80" y2="80"/><line x1="80" y1="20" x2="70" y2="30"/><line x1="30" y1="70" x2="20" y2="80"/>',
    [[50, 50, 'gold']],
  ),
  moon: icon('<path d="M62 12 A38 38 0 1 0 88 62 A30 30 0 1 1 62 12 Z"/>', [[36, 62, 'gold']]),
  drop: icon('<path d="M50 10 C40 30 24 46 24 62 C24 78 36 90 50 90 C64 90 76 78 76 62 C76 46 60 30 50 10 Z"/><path d="M36 64 C36 72 42 78 48 78"/>', [[56, 60, 'cool']]),
  cloud: icon('<path d="M26 74 C14 74 8 64 12 56 C14 48 22 44 30 46 C32 32 44 24 56 28 C66 30 72 38 72 46 C82 44 92 52 90 62 C88 70 82 74 74 74 Z"/>', [[50, 56, 'cool']]),
  house: icon(
    '<polyline points="12,48 50,16 88,48"/><polygon points="22,40 22,88 78,88 78,40"/><rect x="42" y="62" width="16" height="26"/><rect x="28" y="50" width="10" height="10"/><rect x="62" y="50" width="10" height="10"/>',
    [[50, 52, 'brick'], [50, 76, 'wood']],
  ),
  key: icon('<circle cx="30" cy="50" r="16"/><circle cx="26" cy="50" r="5"/><polyline points="46,50 88,50 88,60"/><line x1="76" y1="50" x2="76" y2="60"/>', [[36, 44, 'gold']]),
  lightbulb: icon(
    '<path d="M38 70 C38 58 26 52 26 36 C26 22 37 12 50 12 C63 12 74 22 74 36 C74 52 62 58 62 70 Z"/>' +
    '<line x1="38" y1="78" x2="62" y2="78"/><line x1="40" y1="86" x2="60" y2="86"/><path d="M44 70 L44 50 L50 56 L56 50 L56 70"/>',
    [[50, 32, 'gold']],
  ),
};
