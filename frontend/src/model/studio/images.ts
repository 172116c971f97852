// The Image studio's rules: shapes and sizes, prompts and their limits, the draft and its check, the
// names of kept pictures and the words of a batch.

import { pyRound } from '../py/numbers';

export const SHAPES = ['1:1', '16:9', '9:16', '4:3', '3:4', '3:2'] as const;
export type Shape = (typeof SHAPES)[number];
export type PictureSizeName = 'standard' | 'large';

export const PICTURE_SIZES: Record<Shape, Record<PictureSizeName, { width: number; height: number }>> = {
  '1:1': { standard: { width: 1024, height: 1024 }, large: { width: 1408, height: 1408 } },
  '16:9': { standard: { width: 1280, height: 720 }, large: { width: 1920, height: 1088 } },
  '9:16': { standard: { width: 720, height: 1280 }, large: { width: 1088, height: 1920 } },
  '4:3': { standard: { width: 1152, height: 896 }, large: { width: 1664, height: 1248 } },
  '3:4': { standard: { width: 896, height: 1152 }, large: { width: 1248, height: 1664 } },
  '3:2': { standard: { width: 1216, height: 832 }, large: { width: 1792, height: 1216 } },
};

export const SIZE_LABELS: Record<PictureSizeName, string> = {
  standard: 'Standard, about 1 megapixel',
  large: 'Large, about 2 megapixels',
};

export const PROMPT_MIN = 3;
export const PROMPT_MAX = 1000;
export const PROMPTS_MAX = 20;
export const EACH_MAX = 4;
export const BATCHES_KEPT = 20;
export const REFERENCE_MAX_BYTES = 33554432;
export const REFERENCE_MAX_PIXELS = 50000000;
export const REFERENCE_MIN_SIDE = 128;
export const REFERENCE_SENT_PIXELS = 1048576;
export const REFERENCE_QUALITY = 0.9;
export const IMAGES_STUDIO = 'images';

export interface KeptPicture {
  prompt: string;
  mediaId: string;
  seed?: number;
}

export interface Refusal {
  prompt: string;
  why: string;
}

export interface Batch {
  at: number;
  account: string;
  model: string;
  aspect: Shape;
  size: PictureSizeName;
  pictures: KeptPicture[];
  refused: Refusal[];
  ended: string | null;
}

export interface ImagesDraft {
  prompts: string;
  each: number;
  aspect: Shape;
  size: PictureSizeName;
  account: string | null;
  refs: string[];
  batches: Batch[];
}

export const defaultDraft = (): ImagesDraft => ({ prompts: '', each: 1, aspect: '16:9', size: 'standard', account: null, refs: [], batches: [] });

const isShape = (value: unknown): value is Shape => typeof value === 'string' && (SHAPES as readonly string[]).includes(value);

/** A stored draft laid over the defaults is kept only when its fields are of the right kinds. */
export function checkDraft(draft: ImagesDraft): ImagesDraft {
  const ok =
    typeof draft.prompts === 'string' &&
    isShape(draft.aspect) &&
    (draft.size === 'standard' || draft.size === 'large') &&
    Number.isInteger(draft.each) && draft.each >= 1 && draft.each <= EACH_MAX &&
    Array.isArray(draft.refs) &&
    Array.isArray(draft.batches);
  return ok ? draft : defaultDraft();
}

/** The draft as it is stored: its 20 newest batches. */
export const storedDraft = (draft: ImagesDraft): ImagesDraft => ({ ...draft, batches: draft.batches.slice(0, BATCHES_KEPT) });

/** The shape whose standard size is nearest the sequence's frame by logarithm; the earlier wins ties. */
export function nearestShape(width: number, height: number): Shape {
  const wanted = width / height;
  let best: Shape = SHAPES[0];
  let distance = Infinity;
  for (const shape of SHAPES) {
    const { width: w, height: h } = PICTURE_SIZES[shape].standard;
    const d = Math.abs(Math.log(w / h / wanted));
    if (d < distance) [best, distance] = [shape, d];
  }
  return best;
}

/** A fresh draft (no prompt text, no batch) takes the sequence's shape; a draft's account must still be listed. */
export function settleDraft(draft: ImagesDraft, frame: { width: number; height: number } | null): ImagesDraft {
  if (draft.prompts === '' && draft.batches.length === 0 && frame !== null && frame.width > 0 && frame.height > 0) {
    return { ...draft, aspect: nearestShape(frame.width, frame.height) };
  }
  return draft;
}

export function settleAccount(draft: ImagesDraft, listed: readonly { id: string }[]): ImagesDraft {
  if (draft.account !== null && listed.some((a) => a.id === draft.account)) return draft;
  const account = listed[0]?.id ?? null;
  return account === draft.account ? draft : { ...draft, account };
}

/** The prompts of a text: pieces between blank lines when it has one (their lines joined), else its lines. */
export function splitPrompts(text: string): string[] {
  if (/\n[^\S\n]*\n/.test(text)) {
    return text
      .split(/\n(?:[^\S\n]*\n)+/)
      .map((piece) => piece.split('\n').map((line) => line.trim()).filter((line) => line !== '').join(' '))
      .filter((piece) => piece !== '');
  }
  return text.split('\n').map((line) => line.trim()).filter((line) => line !== '');
}

/** The first broken rule of a batch's prompts, or null. */
export function promptProblem(prompts: readonly string[]): string | null {
  const short = prompts.filter((p) => p.length < PROMPT_MIN).length;
  const long = prompts.filter((p) => p.length > PROMPT_MAX).length;
  if (prompts.length === 0 || short === prompts.length) return 'Write at least one prompt of 3 or more characters.';
  if (short === 1) return 'A prompt is under 3 characters: write more, or take it out.';
  if (short > 1) return `${short} prompts are under 3 characters: write more, or take them out.`;
  if (long === 1) return 'A prompt is over the 1,000-character limit: shorten it first.';
  if (long > 1) return `${long} prompts are over the 1,000-character limit: shorten them first.`;
  if (prompts.length > PROMPTS_MAX) return `A batch takes up to 20 prompts; this one has ${prompts.length}.`;
  return null;
}

const counted = (n: number, one: string) => `${n} ${one}${n === 1 ? '' : 's'}`;

/** The hint under the prompts. */
export function promptsHint(prompts: number, each: number): string {
  if (prompts === 0) return 'One a line; a blank line between prompts lets one run over several lines.';
  return `${counted(prompts, 'prompt')}, ${counted(prompts * each, 'picture')}.`;
}

export function makeLabel(pictures: number): string {
  if (pictures === 0) return 'Make the pictures';
  return pictures === 1 ? 'Make 1 picture' : `Make ${pictures} pictures`;
}

/** The file name of the n-th kept picture of a batch. */
export function pictureFileName(n: number, prompt: string, mimeType: string): string {
  const words = prompt.replace(/\s+/g, ' ').trim();
  const text = words.length > 40 ? `${words.slice(0, 40).trimEnd()}…` : words;
  const extension = mimeType === 'image/jpeg' ? 'jpg' : mimeType === 'image/webp' ? 'webp' : 'png';
  return `Picture ${n} - ${text}.${extension}`;
}

export const STOPPED_BATCH = 'Stopped.';

/** What a batch made, in words. */
export function batchSummary(batch: Pick<Batch, 'pictures' | 'refused' | 'ended'>): string {
  const n = batch.pictures.length;
  const parts = [n === 0 ? 'No picture was made.' : n === 1 ? 'Made 1 picture: it is in the Media bin.' : `Made ${n} pictures: they are in the Media bin.`];
  if (batch.refused.length > 0) {
    parts.push(`${batch.refused.length} ${batch.refused.length === 1 ? 'prompt' : 'prompts'} made nothing: ${batch.refused[0].why}`);
  }
  if (batch.ended === STOPPED_BATCH) parts.push('Stopped: the pictures made before it are kept.');
  else if (batch.ended !== null) parts.push(batch.ended);
  return parts.join(' ');
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** "19 Dec, 07:05": the day, short month, hour and minute of a moment in local time. */
export function batchTime(at: number): string {
  const d = new Date(at);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${d.getDate()} ${MONTHS[d.getMonth()]}, ${two(d.getHours())}:${two(d.getMinutes())}`;
}

export const batchHeading = (batch: Batch, title: string) => `${batchTime(batch.at)}, on ${title}: ${batchSummary(batch)}`;

export const progressWords = (kept: number, planned: number) =>
  kept === 0 ? 'Making the pictures…' : `Making the pictures: ${kept} of ${planned}…`;

export const onTimeline = (name: string) => `${name} is on the timeline at the playhead.`;
export const TIMELINE_REFUSED = 'The timeline would not take the picture: see why under it.';
export const NO_ACCOUNT = 'choose an account to make the pictures on';
export const NOT_KEPT = 'a picture could not be kept in the project';
export const NO_IMAGE_ACCOUNT = 'No image account is connected. Gemini and Cloudflare have free tiers.';
export const NO_PICTURE_MEDIA = 'Import a picture into the project to use it here.';
export const accountsUnread = (why: string) => `Your accounts could not be read. ${why}`;
export const noReferencesFor = (title: string) => `${title}'s model takes no reference pictures.`;
export const referencesUpTo = (limit: number) => `Reference pictures, up to ${limit}: a face, a product or a style to keep`;

export function referenceLimitProblem(title: string, limit: number, count: number): string | null {
  if (count <= limit) return null;
  return limit === 0
    ? `${title}'s model takes no reference pictures: take them out, or use another account`
    : `${title}'s model takes at most ${limit} reference pictures`;
}

// Reference pictures: their kind and size from the first bytes.

export class ReferenceImageError extends Error {
  override readonly name = 'ReferenceImageError';
}

export const NOT_A_PICTURE = 'That file is not a picture Durira can read.';
export const REFERENCE_GONE = 'a reference picture is no longer in the project';
export const REFERENCE_TOO_BIG_FILE = "a reference picture's file is over 32 MB: use a smaller one";
export const REFERENCE_UNREAD = 'That picture could not be read.';
export const tooLarge = (w: number, h: number) => `That picture is too large (${w}×${h}). Keep it under 50 megapixels.`;
export const tooSmall = (w: number, h: number) => `That picture is too small (${w}×${h}). Use one at least 128 pixels on its short side.`;

export interface PictureFacts {
  kind: 'png' | 'jpeg' | 'webp';
  width: number;
  height: number;
  orientation: number;
}

const u16 = (b: Uint8Array, at: number, little = false) => (at + 2 > b.length ? -1 : little ? b[at] | (b[at + 1] << 8) : (b[at] << 8) | b[at + 1]);
const u24le = (b: Uint8Array, at: number) => (at + 3 > b.length ? -1 : b[at] | (b[at + 1] << 8) | (b[at + 2] << 16));
const u32 = (b: Uint8Array, at: number, little = false) =>
  at + 4 > b.length ? -1 : little ? (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) + b[at + 3] * 16777216 : b[at] * 16777216 + ((b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
const ascii = (b: Uint8Array, at: number, text: string) => [...text].every((c, i) => b[at + i] === c.charCodeAt(0));

/** The orientation an Exif block's TIFF header gives (tag 274, 1 to 8), else 1; every offset is checked. */
export function exifOrientation(b: Uint8Array, start: number, end: number): number {
  const little = ascii(b, start, 'II') ? true : ascii(b, start, 'MM') ? false : null;
  if (little === null || end > b.length) return 1;
  const inside = (at: number, n: number) => at >= start && at + n <= end;
  if (!inside(start, 8) || u16(b, start + 2, little) !== 42) return 1;
  const ifd = start + u32(b, start + 4, little);
  if (!inside(ifd, 2)) return 1;
  const entries = u16(b, ifd, little);
  for (let i = 0; i < entries; i++) {
    const entry = ifd + 2 + i * 12;
    if (!inside(entry, 12)) return 1;
    if (u16(b, entry, little) !== 274) continue;
    const value = u16(b, entry + 8, little);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

function jpegFacts(b: Uint8Array): PictureFacts | null {
  let at = 2;
  let orientation = 1;
  while (at < b.length) {
    if (b[at] !== 0xff) return null;
    while (at < b.length && b[at] === 0xff) at++;
    if (at >= b.length) return null;
    const marker = b[at++];
    if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    const length = u16(b, at);
    if (length < 2 || at + length > b.length) return null;
    if (marker === 0xe1 && ascii(b, at + 2, 'Exif') && b[at + 6] === 0 && b[at + 7] === 0) {
      orientation = exifOrientation(b, at + 8, at + length);
    }
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      if (length < 7) return null;
      return { kind: 'jpeg', height: u16(b, at + 3), width: u16(b, at + 5), orientation };
    }
    at += length;
  }
  return null;
}

function webpFacts(b: Uint8Array): PictureFacts | null {
  if (ascii(b, 12, 'VP8X')) {
    if (b.length < 30) return null;
    return { kind: 'webp', width: u24le(b, 24) + 1, height: u24le(b, 27) + 1, orientation: 1 };
  }
  if (ascii(b, 12, 'VP8 ')) {
    if (b.length < 30) return null;
    return { kind: 'webp', width: u16(b, 26, true) & 0x3fff, height: u16(b, 28, true) & 0x3fff, orientation: 1 };
  }
  if (ascii(b, 12, 'VP8L') && b[20] === 0x2f) {
    if (b.length < 25) return null;
    const bits = u32(b, 21, true);
    return { kind: 'webp', width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1, orientation: 1 };
  }
  return null;
}

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];

/** The picture's kind, sides and orientation from its first bytes, or null when it is none Durira reads. */
export function pictureFacts(b: Uint8Array): PictureFacts | null {
  let facts: PictureFacts | null = null;
  if (PNG_SIGNATURE.every((v, i) => b[i] === v) && ascii(b, 12, 'IHDR') && b.length >= 24) {
    facts = { kind: 'png', width: u32(b, 16), height: u32(b, 20), orientation: 1 };
  } else if (b[0] === 0xff && b[1] === 0xd8) {
    facts = jpegFacts(b);
  } else if (ascii(b, 0, 'RIFF') && ascii(b, 8, 'WEBP')) {
    facts = webpFacts(b);
  }
  if (facts === null || !(facts.width > 0) || !(facts.height > 0)) return null;
  return facts;
}

/** The measured picture checked against the limits, and the size it is sent at. */
export function referenceTarget(facts: PictureFacts): { width: number; height: number; sourceWidth: number; sourceHeight: number } {
  const { width, height } = facts;
  if (width * height > REFERENCE_MAX_PIXELS) throw new ReferenceImageError(tooLarge(width, height));
  if (Math.min(width, height) < REFERENCE_MIN_SIDE) throw new ReferenceImageError(tooSmall(width, height));
  const [w, h] = facts.orientation >= 5 ? [height, width] : [width, height];
  return { ...fittedSize(w, h), sourceWidth: w, sourceHeight: h };
}

/** At most 1 MiP, each side scaled alike and rounded half to even, at least 1. */
export function fittedSize(w: number, h: number): { width: number; height: number } {
  if (w * h <= REFERENCE_SENT_PIXELS) return { width: w, height: h };
  const scale = Math.sqrt(REFERENCE_SENT_PIXELS / (w * h));
  return { width: Math.max(1, pyRound(w * scale)), height: Math.max(1, pyRound(h * scale)) };
}

/** Whether the bytes are a whole PNG, JPEG or WebP file: its signature and its proper end. */
export function wholePicture(b: Uint8Array): boolean {
  if (PNG_SIGNATURE.every((v, i) => b[i] === v)) return b.length >= 20 && ascii(b, b.length - 8, 'IEND');
  if (b[0] === 0xff && b[1] === 0xd8) return b.length >= 4 && b[b.length - 2] === 0xff && b[b.length - 1] === 0xd9;
  if (ascii(b, 0, 'RIFF') && ascii(b, 8, 'WEBP')) return u32(b, 4, true) + 8 === b.length;
  return false;
}

/** A picture's type by its first bytes, or null. */
export function pictureType(b: Uint8Array): string | null {
  if (PNG_SIGNATURE.every((v, i) => b[i] === v)) return 'image/png';
  if (b[0] === 0xff && b[1] === 0xd8) return 'image/jpeg';
  if (ascii(b, 0, 'RIFF') && ascii(b, 8, 'WEBP')) return 'image/webp';
  return null;
}
