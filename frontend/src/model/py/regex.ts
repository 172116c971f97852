// Python regular expressions as the page's: Python's Unicode \w, \d, \s and \b, its \A and \Z, named
// groups, and escapes that Unicode mode would refuse.

import { PY_WHITESPACE } from './text';

const WORD = '\\p{L}\\p{N}_';
const BOUNDARY = `(?:(?<=[${WORD}])(?![${WORD}])|(?<![${WORD}])(?=[${WORD}]))`;
const NOT_BOUNDARY = `(?:(?<=[${WORD}])(?=[${WORD}])|(?<![${WORD}])(?![${WORD}]))`;

/** Escapes outside a character class. */
const OUTSIDE: Record<string, string> = {
  b: BOUNDARY, B: NOT_BOUNDARY, w: `[${WORD}]`, W: `[^${WORD}]`, s: `[${PY_WHITESPACE}]`, S: `[^${PY_WHITESPACE}]`,
  d: '\\p{Nd}', D: '\\P{Nd}', A: '(?<![\\s\\S])', Z: '(?![\\s\\S])',
};
/** Escapes inside a character class (\b there is a backspace, as in both languages). */
const INSIDE: Record<string, string> = { w: WORD, s: PY_WHITESPACE, d: '\\p{Nd}', D: '\\P{Nd}' };

/**
 * The word escapes for texts of ASCII alone, where Python's Unicode \w is [A-Za-z0-9_] and the page's own \b
 * and \B mean what Python's do. Under case-insensitive Unicode matching these compile many times faster than
 * the Unicode classes, each of which is closed over case first.
 */
const ASCII_WORD = 'A-Za-z0-9_';
const OUTSIDE_ASCII: Record<string, string> = { ...OUTSIDE, b: '\\b', B: '\\B', w: `[${ASCII_WORD}]`, W: `[^${ASCII_WORD}]` };
const INSIDE_ASCII: Record<string, string> = { ...INSIDE, w: ASCII_WORD };

const hex2 = (ch: string) => `\\x${ch.charCodeAt(0).toString(16).padStart(2, '0')}`;

/** The page's form of a Python pattern; `asciiText`: a form that only ASCII texts are matched against. */
export function translatePyPattern(pattern: string, asciiText = false): string {
  const [outside, inside] = asciiText ? [OUTSIDE_ASCII, INSIDE_ASCII] : [OUTSIDE, INSIDE];
  let out = '';
  let inClass = false;
  let classStart = false;
  for (let index = 0; index < pattern.length; index += 1) {
    const ch = pattern[index]!;
    const atClassStart = classStart;
    classStart = false;
    if (ch === '\\') {
      const next = pattern[index + 1];
      index += 1;
      if (next === undefined) {
        out += '\\\\';
      } else if (/[A-Za-z0-9]/.test(next)) {
        if (next === 'U' && /^[0-9a-fA-F]{8}$/.test(pattern.slice(index + 1, index + 9))) {
          out += `\\u{${pattern.slice(index + 1, index + 9)}}`;
          index += 8;
        } else {
          out += (inClass ? inside : outside)[next] ?? `\\${next}`;
        }
      } else if (next.charCodeAt(0) < 0x80) {
        out += hex2(next);
      } else {
        out += next;
      }
    } else if (inClass) {
      if (ch === ']' && !atClassStart) inClass = false;
      out += ch === ']' && atClassStart ? '\\]' : ch;
      if (ch === '^' && atClassStart && out.endsWith('[^')) classStart = true;
    } else if (ch === '[') {
      inClass = true;
      classStart = true;
      out += ch;
    } else if (ch === '(' && pattern.startsWith('?P<', index + 1)) {
      out += '(?<';
      index += 3;
    } else if (ch === '(' && pattern.startsWith('?P=', index + 1)) {
      const close = pattern.indexOf(')', index);
      out += `\\k<${pattern.slice(index + 4, close)}>`;
      index = close;
    } else {
      out += ch;
    }
  }
  return out;
}

/** The flags with Unicode mode added. */
const unicode = (flags: string) => (flags.includes('u') ? flags : `${flags}u`);

/** A Python pattern compiled with the given flags and Unicode mode. */
export function pyRegex(pattern: string, flags = ''): RegExp {
  return new RegExp(translatePyPattern(pattern), unicode(flags));
}

function isAscii(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) > 0x7f) return false;
  return true;
}

/**
 * A Python pattern for telling whether texts hold it: ASCII texts are tested by the pattern's ASCII form, any
 * other by its full form, each compiled when first needed.
 */
export class PyTester {
  private ascii: RegExp | null = null;
  private full: RegExp | null = null;
  private readonly flags: string;

  constructor(private readonly pattern: string, flags = '') {
    this.flags = unicode(flags);
  }

  test(text: string): boolean {
    if (isAscii(text)) return (this.ascii ??= new RegExp(translatePyPattern(this.pattern, true), this.flags)).test(text);
    return (this.full ??= new RegExp(translatePyPattern(this.pattern), this.flags)).test(text);
  }
}
