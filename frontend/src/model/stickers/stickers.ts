// The sticker catalogue's rules: the index's shape, id and colour rules, word and emoji search, shelf
// listing with skin tones, the stored choices and the drag payload of sticker cards.

export const STICKER_SHELVES = ['smileys', 'people', 'animals', 'food', 'travel', 'activities', 'objects', 'symbols', 'flags', 'more', 'icons'] as const;
export type StickerShelfId = (typeof STICKER_SHELVES)[number];
export const STICKER_PACKS = ['index', ...STICKER_SHELVES] as const;

export const STICKER_CHOICES_KEY = 'durira:sticker-choices';
export const STICKER_FAVOURITES_KEY = 'durira:stickers';
export const DEFAULT_ICON_COLOUR = '#ffffff';
export const SKIN_TONES = ['Default', 'Light', 'Medium-light', 'Medium', 'Medium-dark', 'Dark'] as const;

export interface StickerEntry {
  readonly id: string;
  readonly name: string;
  readonly shelf: StickerShelfId;
  readonly words: readonly string[];
  readonly emoji?: string;
  /** 1..5 for one skin tone, or a text such as "1,2" for a pair. */
  readonly tone?: number | string;
  readonly base?: string;
}

export interface StickerShelf {
  readonly id: StickerShelfId;
  readonly name: string;
  readonly count: number;
}

export interface StickerIndex {
  readonly version: 1;
  readonly sources: { readonly openmoji: string; readonly lucide: string };
  readonly shelves: readonly StickerShelf[];
  readonly stickers: readonly StickerEntry[];
}

const ICON_ID = /^lucide:[a-z0-9]+(-[a-z0-9]+)*$/;
const EMOJI_ID = /^[0-9A-F]{2,6}(-[0-9A-F]{2,6})*$/;
const COLOUR = /^#([0-9a-f]{6}|[0-9a-f]{8})$/i;

export const isStickerId = (id: string): boolean => ICON_ID.test(id) || EMOJI_ID.test(id);
export const isIconId = (id: string): boolean => id.startsWith('lucide:');
export const isIconColour = (colour: string): boolean => COLOUR.test(colour);

/** A query word or name word: lower case, without leading and trailing non-letters (kept when nothing would remain). */
export function normaliseWord(word: string): string {
  const lower = word.toLowerCase();
  const trimmed = lower.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, '');
  return trimmed === '' ? lower : trimmed;
}

/** The stickers a query finds: by exact emoji first, else by word prefixes, best-named first. */
export function searchStickers(query: string, stickers: readonly StickerEntry[]): StickerEntry[] {
  const trimmed = query.trim();
  if (trimmed === '') return [];
  const byEmoji = stickers.filter((s) => s.emoji === trimmed);
  if (byEmoji.length > 0) return byEmoji;
  const words = trimmed.split(/\s+/).map(normaliseWord);
  const phrase = words.join(' ');
  const ranked: { sticker: StickerEntry; rank: number; order: number }[] = [];
  stickers.forEach((sticker, order) => {
    if (sticker.tone !== undefined) return;
    if (!words.every((w) => sticker.words.some((word) => word.startsWith(w)))) return;
    const name = sticker.name.toLowerCase();
    const nameWords = name.split(/\s+/).map(normaliseWord);
    const rank = name.startsWith(phrase) ? 0 : words.every((w) => nameWords.some((n) => n.startsWith(w))) ? 1 : 2;
    ranked.push({ sticker, rank, order });
  });
  return ranked.sort((a, b) => a.rank - b.rank || a.order - b.order).map((r) => r.sticker);
}

/** A shelf's stickers without a tone in index order, each swapped for its variant of `tone` where one exists. */
export function shelfStickers(shelf: StickerShelfId, tone: number, stickers: readonly StickerEntry[]): StickerEntry[] {
  const listed = stickers.filter((s) => s.shelf === shelf && s.tone === undefined);
  return tone === 0 ? listed : withTone(listed, tone, stickers);
}

export function withTone(listed: readonly StickerEntry[], tone: number, stickers: readonly StickerEntry[]): StickerEntry[] {
  if (tone === 0) return [...listed];
  const variants = new Map<string, StickerEntry>();
  for (const s of stickers) if (s.tone === tone && s.base !== undefined) variants.set(s.base, s);
  return listed.map((s) => variants.get(s.id) ?? s);
}

/** The stored ids that exist, in stored order (the Favourites and Recent shelves). */
export function storedStickers(ids: readonly string[], stickers: readonly StickerEntry[]): StickerEntry[] {
  const byId = new Map(stickers.map((s) => [s.id, s]));
  return ids.flatMap((id) => byId.get(id) ?? []);
}

export interface StickerChoices {
  readonly colour: string;
  readonly tone: number;
}

export const DEFAULT_STICKER_CHOICES: StickerChoices = { colour: DEFAULT_ICON_COLOUR, tone: 0 };

/** The stored icon colour and skin tone; an unreadable or invalid value gives the default. */
export function readStickerChoices(text: string | null): StickerChoices {
  let value: unknown;
  try {
    value = JSON.parse(text ?? 'null');
  } catch {
    return DEFAULT_STICKER_CHOICES;
  }
  const record = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  const colour = typeof record.colour === 'string' && isIconColour(record.colour) ? record.colour.toLowerCase() : DEFAULT_ICON_COLOUR;
  const tone = typeof record.tone === 'number' && Number.isInteger(record.tone) && record.tone >= 0 && record.tone <= 5 ? record.tone : 0;
  return { colour, tone };
}

export interface StickerPayload {
  readonly id: string;
  readonly colour: string;
}

export const stickerPayload = (id: string, colour: string): string => JSON.stringify({ id, colour });

/** A dropped card's sticker and colour, or null when the id or colour breaks the rules. */
export function readStickerPayload(text: string): StickerPayload | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const { id, colour } = value as Record<string, unknown>;
  if (typeof id !== 'string' || typeof colour !== 'string' || !isStickerId(id) || !isIconColour(colour)) return null;
  return { id, colour: colour.toLowerCase() };
}

/** The file a sticker is kept as: coloured icons carry their colour in the name. */
export const stickerFileName = (sticker: Pick<StickerEntry, 'id' | 'name'>, colour: string): string =>
  isIconId(sticker.id) ? `${sticker.name} icon ${colour.toLowerCase()}.png` : `${sticker.name}.png`;

const ICON_FILE = /^(.+) icon (#(?:[0-9a-f]{6}|[0-9a-f]{8}))\.png$/;

/** The icon name and colour a kept icon's file name carries, or null for any other file. */
export function readIconFileName(displayName: string): { name: string; colour: string } | null {
  const match = ICON_FILE.exec(displayName);
  return match === null ? null : { name: match[1], colour: match[2] };
}

export const STICKER_SIZE = 2160;
export const BAD_STICKER_SIZE = (size: number) => `a sticker cannot be ${size} pixels`;
export const BAD_ICON_COLOUR = (colour: string) => `${colour} is not a colour an icon can be drawn in`;

/** The SVG text to draw: its opening tag sized to `size`, and for a coloured icon every currentColor replaced. */
export function sizedStickerSvg(svg: string, size: number, colour: string | null): string {
  if (!Number.isInteger(size) || size < 1) throw new RangeError(BAD_STICKER_SIZE(size));
  if (colour !== null && !isIconColour(colour)) throw new RangeError(BAD_ICON_COLOUR(colour));
  const open = /<svg\b[^>]*>/.exec(svg);
  if (open === null) return svg;
  const tag = open[0].replace(/\s(width|height)\s*=\s*("[^"]*"|'[^']*')/g, '').replace(/^<svg\b/, `<svg width="${size}" height="${size}"`);
  const sized = svg.slice(0, open.index) + tag + svg.slice(open.index + open[0].length);
  return colour === null ? sized : sized.replaceAll('currentColor', colour.toLowerCase());
}
