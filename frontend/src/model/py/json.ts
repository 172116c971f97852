// json.loads with Python's scanner: the same values (integral and non-finite floats in a marker), the
// same error messages at the same code-point positions, and a nesting limit instead of a deep stack.

import { PyFloat } from './numbers';
import { type PyDict, type PyValue, pyLen } from './text';

export class PyJsonError extends Error {
  /** msg is the reference message; pos the zero-based code-point position it names. */
  constructor(readonly msg: string, readonly pos: number) {
    super(`${msg}: char ${pos}`);
    this.name = 'PyJsonError';
  }
}

/** Arrays and objects nest at most this deep. */
export const PY_JSON_MAX_DEPTH = 1000;

const QUOTE = 0x22;
const BACKSLASH = 0x5c;

function isJsonSpace(unit: number): boolean {
  return unit === 0x20 || unit === 0x09 || unit === 0x0a || unit === 0x0d;
}

function isDigit(unit: number): boolean {
  return unit >= 0x30 && unit <= 0x39;
}

function hexValue(unit: number): number {
  if (unit >= 0x30 && unit <= 0x39) return unit - 0x30;
  if (unit >= 0x61 && unit <= 0x66) return unit - 0x57;
  if (unit >= 0x41 && unit <= 0x46) return unit - 0x37;
  return -1;
}

const ESCAPES: Record<string, string> = { '"': '"', '\\': '\\', '/': '/', b: '\b', f: '\f', n: '\n', r: '\r', t: '\t' };

const CONSTANTS: [string, PyValue][] = [
  ['null', null], ['true', true], ['false', false],
  ['NaN', new PyFloat(NaN)], ['Infinity', new PyFloat(Infinity)], ['-Infinity', new PyFloat(-Infinity)],
];

class Scanner {
  /** Where the value just read ends. */
  private end = 0;

  constructor(private readonly s: string) {}

  document(): PyValue {
    if (this.s.charCodeAt(0) === 0xfeff) this.fail('Unexpected UTF-8 BOM (decode using utf-8-sig)', 0);
    const value = this.value(this.skipSpace(0), 0);
    const end = this.skipSpace(this.end);
    if (end !== this.s.length) this.fail('Extra data', end);
    return value;
  }

  private fail(msg: string, index: number): never {
    throw new PyJsonError(msg, pyLen(this.s.slice(0, index)));
  }

  private skipSpace(index: number): number {
    const s = this.s;
    while (index < s.length && isJsonSpace(s.charCodeAt(index))) index += 1;
    return index;
  }

  private value(index: number, depth: number): PyValue {
    const s = this.s;
    if (index >= s.length) this.fail('Expecting value', index);
    const unit = s.charCodeAt(index);
    if (unit === QUOTE) return this.string(index + 1);
    if (unit === 0x7b || unit === 0x5b) {
      if (depth >= PY_JSON_MAX_DEPTH) this.fail('Nested too deeply', index);
      return unit === 0x7b ? this.object(index + 1, depth + 1) : this.array(index + 1, depth + 1);
    }
    for (const [word, value] of CONSTANTS) {
      if (unit === word.charCodeAt(0) && s.startsWith(word, index)) {
        this.end = index + word.length;
        return value instanceof PyFloat ? new PyFloat(value.value) : value;
      }
    }
    return this.number(index);
  }

  private number(start: number): PyValue {
    const s = this.s;
    const last = s.length - 1;
    let index = start;
    if (s.charCodeAt(index) === 0x2d) {
      index += 1;
      if (index > last) this.fail('Expecting value', start);
    }
    const first = s.charCodeAt(index);
    if (first >= 0x31 && first <= 0x39) {
      index += 1;
      while (index <= last && isDigit(s.charCodeAt(index))) index += 1;
    } else if (first === 0x30) {
      index += 1;
    } else {
      this.fail('Expecting value', start);
    }
    let isFloat = false;
    if (index < last && s.charCodeAt(index) === 0x2e && isDigit(s.charCodeAt(index + 1))) {
      isFloat = true;
      index += 2;
      while (index <= last && isDigit(s.charCodeAt(index))) index += 1;
    }
    const e = s.charCodeAt(index);
    if (index < last && (e === 0x65 || e === 0x45)) {
      const exponentStart = index;
      index += 1;
      const sign = s.charCodeAt(index);
      if (index < last && (sign === 0x2d || sign === 0x2b)) index += 1;
      while (index <= last && isDigit(s.charCodeAt(index))) index += 1;
      if (isDigit(s.charCodeAt(index - 1))) isFloat = true;
      else index = exponentStart;
    }
    this.end = index;
    const x = Number(s.slice(start, index));
    if (!isFloat) return x === 0 ? 0 : x;
    return Number.isInteger(x) || !Number.isFinite(x) ? new PyFloat(x) : x;
  }

  /** A string whose opening quote is just before index. */
  private string(index: number): string {
    const s = this.s;
    const length = s.length;
    const begin = index - 1;
    const chunks: string[] = [];
    let end = index;
    for (;;) {
      let next = end;
      let unit = 0;
      for (; next < length; next += 1) {
        unit = s.charCodeAt(next);
        if (unit === QUOTE || unit === BACKSLASH) break;
        if (unit <= 0x1f) this.fail('Invalid control character', next);
      }
      if (next >= length) this.fail('Unterminated string', begin);
      if (next !== end) chunks.push(s.slice(end, next));
      next += 1;
      if (unit === QUOTE) {
        end = next;
        break;
      }
      if (next === length) this.fail('Unterminated string', begin);
      const escape = s[next]!;
      if (escape !== 'u') {
        end = next + 1;
        const replacement = ESCAPES[escape];
        if (replacement === undefined) this.fail('Invalid \\escape', end - 2);
        chunks.push(replacement);
        continue;
      }
      next += 1;
      end = next + 4;
      if (end >= length) this.fail('Invalid \\uXXXX escape', next - 1);
      let code = 0;
      for (; next < end; next += 1) {
        const digit = hexValue(s.charCodeAt(next));
        if (digit < 0) this.fail('Invalid \\uXXXX escape', end - 5);
        code = code * 16 + digit;
      }
      if (code >= 0xd800 && code <= 0xdbff && end + 6 < length && s.charCodeAt(next) === BACKSLASH && s[next + 1] === 'u') {
        next += 2;
        end += 6;
        let low = 0;
        for (; next < end; next += 1) {
          const digit = hexValue(s.charCodeAt(next));
          if (digit < 0) this.fail('Invalid \\uXXXX escape', end - 5);
          low = low * 16 + digit;
        }
        if (low >= 0xdc00 && low <= 0xdfff) code = 0x10000 + (code - 0xd800) * 0x400 + (low - 0xdc00);
        else end -= 6;
      }
      chunks.push(String.fromCodePoint(code));
    }
    this.end = end;
    return chunks.length === 1 ? chunks[0]! : chunks.join('');
  }

  /** After an item: true at the container's end, false at a comma; this.end moves past either. */
  private closes(close: number): boolean {
    const s = this.s;
    const index = this.skipSpace(this.end);
    if (index < s.length && s.charCodeAt(index) === close) {
      this.end = index + 1;
      return true;
    }
    if (index >= s.length || s.charCodeAt(index) !== 0x2c) this.fail("Expecting ',' delimiter", index);
    this.end = this.skipSpace(index + 1);
    return false;
  }

  /** Whether the container opened just before index is empty; this.end is where its first item starts or past its end. */
  private empty(index: number, close: number): boolean {
    const start = this.skipSpace(index);
    const empty = start < this.s.length && this.s.charCodeAt(start) === close;
    this.end = empty ? start + 1 : start;
    return empty;
  }

  private object(index: number, depth: number): PyDict {
    const s = this.s;
    const object: PyDict = {};
    if (this.empty(index, 0x7d)) return object;
    do {
      const at = this.end;
      if (at >= s.length || s.charCodeAt(at) !== QUOTE) this.fail('Expecting property name enclosed in double quotes', at);
      const key = this.string(at + 1);
      const colon = this.skipSpace(this.end);
      if (colon >= s.length || s.charCodeAt(colon) !== 0x3a) this.fail("Expecting ':' delimiter", colon);
      const value = this.value(this.skipSpace(colon + 1), depth);
      // A key such as "__proto__" is data here, never the object's prototype.
      if (key === '__proto__') Object.defineProperty(object, key, { value, writable: true, enumerable: true, configurable: true });
      else object[key] = value;
    } while (!this.closes(0x7d));
    return object;
  }

  private array(index: number, depth: number): PyValue[] {
    const items: PyValue[] = [];
    if (this.empty(index, 0x5d)) return items;
    do items.push(this.value(this.end, depth));
    while (!this.closes(0x5d));
    return items;
  }
}

/** json.loads(text). Throws PyJsonError. */
export function pyJsonLoads(text: string): PyValue {
  return new Scanner(text).document();
}
