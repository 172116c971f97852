// The project's one way to turn any text into a legal file name, as the native side applies it to every
// name it is handed: forbidden characters and slashes made "_", white space, dots and spaces trimmed, the
// stem cut to 80 characters and the name to 200 bytes, device names and leading dots guarded.

const STEM_CHARACTERS = 80;
const EXTENSION_CHARACTERS = 10;
export const MAX_SAFE_NAME_BYTES = 200;

const isControl = (c: number) => c < 32 || (c >= 127 && c <= 159);
const FORBIDDEN = new Set(['"', '*', ':', '<', '>', '?', '\\', '|', '/'].map((c) => c.codePointAt(0)!));
const WHITE = new Set([0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20, 0x85, 0xa0, 0x1680, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000]);
const isWhite = (c: number) => WHITE.has(c) || (c >= 0x2000 && c <= 0x200a);
const isAsciiAlnum = (c: number) => (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
const DEVICES = /^(?:CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$/iu;

const bytesOf = (points: readonly number[]) => points.reduce((n, c) => n + (c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4), 0);
const text = (points: readonly number[]) => String.fromCodePoint(...points);

function trimDotsAndSpaces(points: number[]): void {
  while (points.length > 0 && (points[points.length - 1] === 0x2e || isWhite(points[points.length - 1]))) points.pop();
}

export function safeFileName(input: string): string {
  // A lone surrogate stands for a character that cannot be named; it becomes U+FFFD as in the native decoder.
  let points = [...input].map((c) => {
    const code = c.codePointAt(0)!;
    if (code >= 0xd800 && code <= 0xdfff) return 0xfffd;
    return FORBIDDEN.has(code) || isControl(code) ? 0x5f : code;
  });
  let start = 0;
  while (start < points.length && isWhite(points[start])) start++;
  points = points.slice(start);
  trimDotsAndSpaces(points);

  let stem = points;
  let extension: number[] = [];
  const dot = points.lastIndexOf(0x2e);
  if (dot > 0) {
    const after = points.slice(dot + 1);
    if (after.length > 0 && after.length <= EXTENSION_CHARACTERS && after.every(isAsciiAlnum)) {
      stem = points.slice(0, dot);
      extension = after;
    }
  }
  stem = [...stem];
  trimDotsAndSpaces(stem);
  if (stem.length > STEM_CHARACTERS) stem.length = STEM_CHARACTERS;
  const extensionBytes = extension.length === 0 ? 0 : 1 + extension.length;
  while (stem.length > 0 && 1 + bytesOf(stem) + extensionBytes > MAX_SAFE_NAME_BYTES) stem.pop();
  trimDotsAndSpaces(stem);

  let name = text(stem);
  if (name === '') name = '_';
  else if (name.startsWith('.') || DEVICES.test(name.split('.')[0])) name = `_${name}`;
  return extension.length === 0 ? name : `${name}.${text(extension)}`;
}
