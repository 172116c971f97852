// What caption drawing needs to know of each face: its line box per font-size unit, whether it has
// a bold, and how wide its letters run when one word must fit the picture.

const LINE_BOXES: Readonly<Record<string, number>> = {
  'Abril Fatface': 1.349, 'Alfa Slab One': 1.565, Anton: 1.733, 'Architects Daughter': 1.39, 'Archivo Black': 1.347, Bangers: 1.757,
  'Barlow Condensed': 1.349, 'Bebas Neue': 1.3, 'Black Ops One': 1.426, Bungee: 2.574, Caveat: 1.289, 'Caveat Brush': 1.26, Cinzel: 1.348,
  Creepster: 1.169, 'Dancing Script': 1.402, Fredoka: 1.251, 'Great Vibes': 1.75, 'Indie Flower': 1.459, Inter: 1.43, Itim: 1.2, Kalam: 1.594,
  'Kaushan Script': 1.451, 'Lilita One': 1.143, Lobster: 1.49, Lora: 1.5, 'Luckiest Guy': 1.226, Mali: 2.122, Monoton: 1.557, Montserrat: 1.562,
  Nunito: 1.377, Orbitron: 1.254, Oswald: 1.702, Pacifico: 1.935, 'Patrick Hand': 1.354, 'Permanent Marker': 1.427, 'Playfair Display': 1.41,
  Poppins: 1.762, 'Press Start 2P': 1.374, Quicksand: 1.486, Righteous: 1.242, Roboto: 1.2, 'Russo One': 1.205, 'Shadows Into Light': 1.604,
  'Space Mono': 1.481, Teko: 1.433, VT323: 1.28,
};

export const lineBox = (family: string) => LINE_BOXES[family] ?? 1.562;

export const SINGLE_WEIGHT = new Set([
  'Abril Fatface', 'Alfa Slab One', 'Anton', 'Architects Daughter', 'Archivo Black', 'Bangers', 'Bebas Neue', 'Black Ops One', 'Bungee',
  'Caveat Brush', 'Creepster', 'Great Vibes', 'Indie Flower', 'Itim', 'Kalam', 'Kaushan Script', 'Lilita One', 'Lobster', 'Luckiest Guy',
  'Mali', 'Monoton', 'Pacifico', 'Patrick Hand', 'Permanent Marker', 'Press Start 2P', 'Righteous', 'Russo One', 'Shadows Into Light', 'VT323',
]);

const FACE_FACTORS: readonly [string, number][] = [
  ['press start', 1], ['rubik mono', 0.92], ['black ops', 0.74], ['archivo black', 0.74], ['russo', 0.7], ['righteous', 0.66],
  ['bangers', 0.52], ['luckiest', 0.6],
];

/** The average letter width per font-size unit used to fit one word across the picture. */
export function letterFactor(family: string): number {
  const f = family.toLowerCase();
  if (['anton', 'bebas', 'oswald', 'fjalla'].some((n) => f.includes(n))) return 0.47;
  return Math.max(0.68, FACE_FACTORS.find(([n]) => f.includes(n))?.[1] ?? 0.62);
}

/** The 35 families caption presets are drawn in. */
export const CAPTION_FONTS: readonly string[] = [
  'Inter', 'Montserrat', 'Poppins', 'Roboto', 'Anton', 'Bebas Neue', 'Oswald', 'Bungee', 'Russo One', 'Archivo Black', 'Bangers',
  'Luckiest Guy', 'Lilita One', 'Righteous', 'Black Ops One', 'Alfa Slab One', 'Abril Fatface', 'Teko', 'Barlow Condensed', 'Fredoka',
  'Nunito', 'Quicksand', 'Playfair Display', 'Lora', 'Cinzel', 'Lobster', 'Pacifico', 'Kaushan Script', 'Caveat', 'Permanent Marker',
  'Patrick Hand', 'Kalam', 'Space Mono', 'VT323', 'Press Start 2P',
];
