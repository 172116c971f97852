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
  battery: icon('<rect x="12" y="32" width="68" height="36" rx="4"/><rect x="80" y="42" width="8" height="16"/><line x1="30" y1="38" x2="30" y2="62"/><line x1="46" y1="38" x2="46" y2="62"/>', [[21, 50, 'foliage']]),
  bell: icon('<path d="M24 72 C30 64 30 56 30 44 C30 30 38 22 50 22 C62 22 70 30 70 44 C70 56 70 64 76 72 Z"/><path d="M44 78 C44 84 56 84 56 78"/><line x1="50" y1="14" x2="50" y2="22"/>', [[50, 50, 'gold']]),
  book: icon('<path d="M50 26 C40 20 24 20 12 24 L12 80 C24 76 40 76 50 82 Z"/><path d="M50 26 C60 20 76 20 88 24 L88 80 C76 76 60 76 50 82 Z"/><line x1="20" y1="36" x2="42" y2="36"/><line x1="58" y1="36" x2="80" y2="36"/>', [[30, 56, 'paper'], [70, 56, 'paper']]),
  calendar: icon('<rect x="14" y="20" width="72" height="66" rx="4"/><line x1="14" y1="36" x2="86" y2="36"/><line x1="32" y1="12" x2="32" y2="26"/><line x1="68" y1="12" x2="68" y2="26"/><rect x="26" y="46" width="12" height="10"/><rect x="44" y="46" width="12" height="10"/><rect x="62" y="46" width="12" height="10"/><rect x="26" y="64" width="12" height="10"/>', [[50, 28, 'accent'], [80, 70, 'paper']]),
  clock: icon('<circle cx="50" cy="50" r="38"/><polyline points="50,26 50,50 66,60"/><line x1="50" y1="14" x2="50" y2="18"/><line x1="50" y1="82" x2="50" y2="86"/><line x1="14" y1="50" x2="18" y2="50"/><line x1="82" y1="50" x2="86" y2="50"/>', [[34, 66, 'paper']]),
  coin: icon('<circle cx="50" cy="50" r="36"/><circle cx="50" cy="50" r="28"/><path d="M58 38 C54 34 42 34 42 42 C42 50 58 48 58 57 C58 66 46 66 41 61"/><line x1="50" y1="30" x2="50" y2="70"/>', [[50, 18, 'gold'], [36, 50, 'gold']]),
  cash: icon('<rect x="10" y="28" width="80" height="44" rx="3"/><circle cx="50" cy="50" r="12"/><line x1="20" y1="38" x2="28" y2="38"/><line x1="72" y1="62" x2="80" y2="62"/>', [[26, 56, 'foliage']]),
  document: icon('<polygon points="24,12 62,12 78,28 78,88 24,88"/><polyline points="62,12 62,28 78,28"/><line x1="34" y1="44" x2="68" y2="44"/><line x1="34" y1="56" x2="68" y2="56"/><line x1="34" y1="68" x2="58" y2="68"/>', [[30, 80, 'paper']]),
  email: icon('<rect x="12" y="26" width="76" height="50" rx="3"/><polyline points="12,28 50,56 88,28"/>', [[50, 68, 'paper']]),
  exclamation: icon('<path d="M44 16 L56 16 L53 62 L47 62 Z"/><circle cx="50" cy="78" r="6"/>', [[50, 36, 'accent']]),
  flag: icon('<line x1="22" y1="10" x2="22" y2="90"/><path d="M22 14 C38 8 50 22 66 16 C72 14 76 14 80 14 L80 50 C66 56 54 42 38 48 C32 50 26 50 22 50 Z"/>', [[50, 32, 'accent']]),
  folder: icon('<path d="M10 28 L10 80 L90 80 L90 34 L48 34 L40 24 L14 24 Z"/><line x1="10" y1="42" x2="90" y2="42"/>', [[50, 62, 'gold']]),
  globe: icon('<circle cx="50" cy="50" r="38"/><ellipse cx="50" cy="50" rx="16" ry="38"/><line x1="12" y1="50" x2="88" y2="50"/><path d="M18 30 C34 36 66 36 82 30"/><path d="M18 70 C34 64 66 64 82 70"/>', [[26, 40, 'cool']]),
  leaf: icon('<path d="M18 82 C16 46 40 18 84 16 C84 58 60 84 18 82 Z"/><path d="M18 82 C36 62 52 46 70 30"/>', [[52, 56, 'foliage']]),
  lock: icon('<rect x="22" y="44" width="56" height="44" rx="4"/><path d="M32 44 L32 32 C32 20 40 12 50 12 C60 12 68 20 68 32 L68 44"/><circle cx="50" cy="62" r="5"/><line x1="50" y1="67" x2="50" y2="76"/>', [[34, 76, 'gold']]),
  magnifier: icon('<circle cx="42" cy="42" r="26"/><line x1="61" y1="61" x2="88" y2="88"/><path d="M28 36 C30 30 34 26 40 24"/>', [[46, 50, 'glass']]),
  'map-pin': icon('<path d="M50 90 C38 72 22 56 22 38 C22 22 34 10 50 10 C66 10 78 22 78 38 C78 56 62 72 50 90 Z"/><circle cx="50" cy="38" r="11"/>', [[50, 62, 'accent']]),
  monitor: icon('<rect x="10" y="16" width="80" height="54" rx="3"/><line x1="42" y1="70" x2="38" y2="84"/><line x1="58" y1="70" x2="62" y2="84"/><line x1="28" y1="84" x2="72" y2="84"/>', [[50, 43, 'screen']]),
  phone: icon('<rect x="30" y="8" width="40" height="84" rx="6"/><line x1="30" y1="20" x2="70" y2="20"/><line x1="30" y1="78" x2="70" y2="78"/><line x1="45" y1="85" x2="55" y2="85"/>', [[50, 50, 'screen']]),
  question: icon('<path d="M32 34 C32 20 42 12 52 12 C64 12 72 20 72 30 C72 42 62 46 56 52 C52 56 52 60 52 66"/><circle cx="52" cy="80" r="6"/>', []),
  target: icon('<circle cx="50" cy="50" r="38"/><circle cx="50" cy="50" r="25"/><circle cx="50" cy="50" r="12"/>', [[50, 50, 'accent'], [50, 18, 'paper']]),
  trophy: icon('<path d="M30 14 L70 14 L70 34 C70 48 62 58 50 58 C38 58 30 48 30 34 Z"/><path d="M30 22 L18 22 C18 36 24 42 32 44"/><path d="M70 22 L82 22 C82 36 76 42 68 44"/><line x1="50" y1="58" x2="50" y2="72"/><rect x="34" y="72" width="32" height="14"/>', [[50, 34, 'gold'], [50, 79, 'wood']]),
  umbrella: icon('<path d="M10 50 C12 26 30 12 50 12 C70 12 88 26 90 50 C84 44 76 44 70 50 C64 44 56 44 50 50 C44 44 36 44 30 50 C24 44 16 44 10 50 Z"/><path d="M50 50 L50 80 C50 88 40 88 40 80"/>', [[50, 32, 'accent']]),
  wifi: icon('<path d="M14 42 C34 22 66 22 86 42"/><path d="M26 54 C40 40 60 40 74 54"/><path d="M38 66 C44 60 56 60 62 66"/><circle cx="50" cy="78" r="5"/>', []),
  percent: icon('<line x1="78" y1="18" x2="22" y2="82"/><circle cx="30" cy="28" r="11"/><circle cx="70" cy="72" r="11"/>', [[30, 28, 'accent'], [70, 72, 'accent']]),
  'bar-chart': icon('<polyline points="10,10 10,88 92,88"/><rect x="20" y="56" width="14" height="32"/><rect x="42" y="38" width="14" height="50"/><rect x="64" y="20" width="14" height="68"/>', [[27, 72, 'accent'], [49, 63, 'accent'], [71, 54, 'accent']]),
  'pie-chart': icon('<circle cx="50" cy="50" r="38"/><polyline points="50,12 50,50 84,66"/>', [[38, 56, 'accent'], [66, 38, 'cool']]),
  growth: icon('<polyline points="10,10 10,88 92,88"/><polyline points="18,76 38,56 52,66 82,30"/><polyline points="68,30 82,30 82,44"/>', []),
  decline: icon('<polyline points="10,10 10,88 92,88"/><polyline points="18,26 38,46 52,36 82,72"/><polyline points="68,72 82,72 82,58"/>', []),
  shield: icon('<path d="M50 10 L82 22 C82 52 72 76 50 90 C28 76 18 52 18 22 Z"/>', [[50, 50, 'cool']]),
  pulse: icon('<polyline points="8,52 30,52 38,36 48,72 58,22 66,52 92,52"/>', []),
  fire: icon('<path d="M50 90 C30 90 20 76 20 62 C20 46 32 38 36 22 C44 30 46 38 46 46 C52 40 56 30 56 12 C70 24 80 42 80 60 C80 78 68 90 50 90 Z"/><path d="M50 84 C42 84 38 78 38 72 C38 64 44 60 48 54 C54 62 62 66 62 74 C62 80 56 84 50 84 Z"/>', [[34, 64, 'accent'], [50, 74, 'gold']]),
  tree: icon('<path d="M50 10 C66 10 78 22 78 36 C86 42 88 58 78 66 C70 74 58 72 50 70 C42 72 30 74 22 66 C12 58 14 42 22 36 C22 22 34 10 50 10 Z"/><polyline points="44,70 44,90 56,90 56,70"/><line x1="50" y1="76" x2="62" y2="60"/>', [[50, 40, 'foliage'], [50, 84, 'wood']]),
  mountain: icon('<polygon points="6,86 38,30 54,56 66,40 94,86"/><polyline points="30,44 38,50 44,42"/>', [[40, 70, 'foliage']]),
  lightbulb: icon(
    '<path d="M38 70 C38 58 26 52 26 36 C26 22 37 12 50 12 C63 12 74 22 74 36 C74 52 62 58 62 70 Z"/>' +
    '<line x1="38" y1="78" x2="62" y2="78"/><line x1="40" y1="86" x2="60" y2="86"/><path d="M44 70 L44 50 L50 56 L56 50 L56 70"/>',
    [[50, 32, 'gold']],
  ),
};
