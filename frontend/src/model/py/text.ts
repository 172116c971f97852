// Python's str semantics on UTF-16 texts: repr() and str(), truthiness, strip and split with Python's
// whitespace, and length, slicing, ordering and ord() by code point.

import { PyFloat, integralText, pyReprFloat } from './numbers';

/** A JSON-like value: what json.loads gives and repr() writes. */
export type PyValue = null | boolean | number | PyFloat | string | PyValue[] | PyDict;
export interface PyDict {
  [key: string]: PyValue;
}

/** Python's whitespace (str.isspace), one UTF-16 unit each. */
export const PY_WHITESPACE = '\\t-\\r\\x1c-\\x20\\x85\\xa0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';

export function isPyWhitespace(unit: number): boolean {
  if (unit <= 0x20) return unit >= 0x1c || (unit >= 0x09 && unit <= 0x0d);
  if (unit < 0x85) return false;
  return unit === 0x85 || unit === 0xa0 || unit === 0x1680 || (unit >= 0x2000 && unit <= 0x200a) || unit === 0x2028
    || unit === 0x2029 || unit === 0x202f || unit === 0x205f || unit === 0x3000;
}

// ---------------------------------------------------------------- repr and str

// Characters repr() escapes: quotes, backslash, and categories C and Z except the space.
const ESCAPED = /['"\\]|(?! )[\p{C}\p{Z}]/gu;
const hex = (code: number, width: number) => code.toString(16).padStart(width, '0');

/** repr(str). */
export function pyReprStr(text: string): string {
  const quote = text.includes("'") && !text.includes('"') ? '"' : "'";
  const body = text.replace(ESCAPED, (ch) => {
    if (ch === quote || ch === '\\') return `\\${ch}`;
    if (ch === '"' || ch === "'") return ch;
    if (ch === '\n') return '\\n';
    if (ch === '\r') return '\\r';
    if (ch === '\t') return '\\t';
    const code = ch.codePointAt(0)!;
    if (code < 0x100) return `\\x${hex(code, 2)}`;
    return code < 0x10000 ? `\\u${hex(code, 4)}` : `\\U${hex(code, 8)}`;
  });
  return `${quote}${body}${quote}`;
}

/** A dictionary: an object that is neither an array nor a float marker. */
export function isPyDict(value: unknown): value is PyDict {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof PyFloat);
}

/** d.get(key): the key's value, or undefined when d has no such key (or is not a dictionary). */
export function pyGet(dict: unknown, key: string): PyValue | undefined {
  return isPyDict(dict) && Object.hasOwn(dict, key) ? dict[key] : undefined;
}

/** repr(value). undefined is written as None. */
export function pyRepr(value: PyValue | undefined): string {
  if (value === null || value === undefined) return 'None';
  if (value === true) return 'True';
  if (value === false) return 'False';
  if (typeof value === 'string') return pyReprStr(value);
  if (typeof value === 'number') return Number.isInteger(value) ? integralText(value) : pyReprFloat(value);
  if (value instanceof PyFloat) return pyReprFloat(value.value);
  if (Array.isArray(value)) return `[${value.map(pyRepr).join(', ')}]`;
  return `{${Object.keys(value).map((key) => `${pyReprStr(key)}: ${pyRepr(value[key])}`).join(', ')}}`;
}

/** str(value). */
export function pyStr(value: PyValue | undefined): string {
  return typeof value === 'string' ? value : pyRepr(value);
}

/** str(value) when the value is truthy, else an empty text. */
export function pyStrOrEmpty(value: PyValue | undefined): string {
  return pyTruthy(value) ? pyStr(value) : '';
}

/** bool(value). */
export function pyTruthy(value: unknown): boolean {
  if (value === null || value === undefined || value === false) return false;
  if (typeof value === 'number') return value !== 0;
  if (value instanceof PyFloat) return value.value !== 0;
  if (typeof value === 'string' || Array.isArray(value)) return value.length > 0;
  if (isPyDict(value)) {
    for (const key in value) if (Object.hasOwn(value, key)) return true;
    return false;
  }
  return Boolean(value);
}

/** a or b. */
export function pyOr<A, B>(a: A, b: B): A | B {
  return pyTruthy(a) ? a : b;
}

// ---------------------------------------------------------------- strip and split

/** The code point that ends just before index, and its length in units. */
function codePointBefore(text: string, index: number): [number, number] {
  const low = text.charCodeAt(index - 1);
  if (low >= 0xdc00 && low <= 0xdfff && index >= 2) {
    const high = text.charCodeAt(index - 2);
    if (high >= 0xd800 && high <= 0xdbff) return [(high - 0xd800) * 0x400 + low - 0xdc00 + 0x10000, 2];
  }
  return [low, 1];
}

function stripEnds(text: string, chars: string | null | undefined, left: boolean, right: boolean): string {
  let start = 0;
  let end = text.length;
  if (chars === null || chars === undefined) {
    if (left) while (start < end && isPyWhitespace(text.charCodeAt(start))) start += 1;
    if (right) while (end > start && isPyWhitespace(text.charCodeAt(end - 1))) end -= 1;
    return text.slice(start, end);
  }
  const set = new Set<number>();
  for (const ch of chars) set.add(ch.codePointAt(0)!);
  if (left) {
    while (start < end) {
      const code = text.codePointAt(start)!;
      if (!set.has(code)) break;
      start += code > 0xffff ? 2 : 1;
    }
  }
  if (right) {
    while (end > start) {
      const [code, units] = codePointBefore(text, end);
      if (!set.has(code)) break;
      end -= units;
    }
  }
  return text.slice(start, end);
}

/** text.strip(chars): chars is a set of code points; Python's whitespace when it is absent. */
export function pyStrip(text: string, chars?: string | null): string {
  return stripEnds(text, chars, true, true);
}

export function pyLstrip(text: string, chars?: string | null): string {
  return stripEnds(text, chars, true, false);
}

export function pyRstrip(text: string, chars?: string | null): string {
  return stripEnds(text, chars, false, true);
}

/** text.split(): the runs between Python's whitespace, none for a blank text. */
export function pySplit(text: string): string[] {
  const words: string[] = [];
  const length = text.length;
  let index = 0;
  while (index < length) {
    while (index < length && isPyWhitespace(text.charCodeAt(index))) index += 1;
    if (index >= length) break;
    const start = index;
    while (index < length && !isPyWhitespace(text.charCodeAt(index))) index += 1;
    words.push(text.slice(start, index));
  }
  return words;
}

/** " ".join(text.split()). */
export function pyJoinSplit(text: string): string {
  return pySplit(text).join(' ');
}

/** Words between runs of the host's whitespace, none for a blank text. */
export function splitWords(text: string): string[] {
  const trimmed = text.trim();
  return trimmed === '' ? [] : trimmed.split(/\s+/u);
}

// ---------------------------------------------------------------- code points

const SURROGATE = /[\ud800-\udfff]/;

/** len(text): code points. */
export function pyLen(text: string): number {
  if (!SURROGATE.test(text)) return text.length;
  let count = 0;
  for (let index = 0; index < text.length; index += 1) {
    const unit = text.charCodeAt(index);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = text.charCodeAt(index + 1);
      if (next >= 0xdc00 && next <= 0xdfff) index += 1;
    }
    count += 1;
  }
  return count;
}

/** text[start:end] with code-point indices; negative ones count from the end. */
export function pySlice(text: string, start?: number | null, end?: number | null): string {
  const noStart = start === undefined || start === null;
  const noEnd = end === undefined || end === null;
  if ((noStart || start >= 0) && (noEnd || end >= 0) && !SURROGATE.test(text)) {
    return text.slice(noStart ? 0 : start, noEnd ? undefined : end);
  }
  const points = Array.from(text);
  const length = points.length;
  const at = (index: number) => (index < 0 ? Math.max(0, index + length) : Math.min(index, length));
  return points.slice(noStart ? 0 : at(start), noEnd ? length : at(end)).join('');
}

/** The order of two texts by code point: negative, zero or positive. */
export function pyCompare(a: string, b: string): number {
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    const x = a.codePointAt(i)!;
    const y = b.codePointAt(j)!;
    if (x !== y) return x - y;
    i += x > 0xffff ? 2 : 1;
    j += y > 0xffff ? 2 : 1;
  }
  return (i < a.length ? 1 : 0) - (j < b.length ? 1 : 0);
}

/** ord(text): its first code point (NaN for an empty text). */
export function pyOrd(text: string): number {
  return text.codePointAt(0) ?? NaN;
}
