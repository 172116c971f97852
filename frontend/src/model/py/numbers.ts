// Python's number semantics on doubles: rounding ties to even on the exact binary value, compensated
// float sums, floor division, float()/int() parsing and '%.nf' formatting.

/** A Python float whose value is integral (1.0) or non-finite, kept apart from a Python int. */
export class PyFloat {
  constructor(readonly value: number) {}
}

/** A number as the routines read it: a plain double or a float marker. */
export type PyNum = number | PyFloat;

export function isPyFloat(value: unknown): value is PyFloat {
  return value instanceof PyFloat;
}

export function isPyNumberLike(value: unknown, withBooleans = false): value is PyNum | boolean {
  return typeof value === 'number' || value instanceof PyFloat || (withBooleans && typeof value === 'boolean');
}

/** The double behind a number, float marker or boolean. */
export function pyToNumber(value: PyNum | boolean): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'boolean') return value ? 1 : 0;
  return value.value;
}

/** round(x): the nearest integer, ties to even; non-finite values come back as they are. */
export function pyRound(value: PyNum): number {
  const x = pyToNumber(value);
  if (!Number.isFinite(x)) return x;
  const n = Math.floor(x);
  const f = x - n;
  const r = f > 0.5 || (f === 0.5 && n % 2 !== 0) ? n + 1 : n;
  return r === 0 ? 0 : r;
}

const bits = new DataView(new ArrayBuffer(8));

/** |x| (finite) as digits / 10^places, exactly. */
function exactDecimal(ax: number): { digits: bigint; places: number } {
  bits.setFloat64(0, ax);
  const high = bits.getUint32(0);
  const low = bits.getUint32(4);
  const biased = (high >>> 20) & 0x7ff;
  let mantissa = BigInt(high & 0xfffff) * 4294967296n + BigInt(low);
  let exponent = -1074;
  if (biased !== 0) {
    mantissa += 1n << 52n;
    exponent = biased - 1075;
  }
  if (mantissa === 0n) return { digits: 0n, places: 0 };
  while (exponent < 0 && (mantissa & 1n) === 0n) {
    mantissa >>= 1n;
    exponent += 1;
  }
  if (exponent >= 0) return { digits: mantissa << BigInt(exponent), places: 0 };
  return { digits: mantissa * 5n ** BigInt(-exponent), places: -exponent };
}

/** |x| rounded to n decimals (n may be negative) ties to even, as an integer count of 10^-n. */
function scaledHalfEven(ax: number, n: number): bigint {
  const { digits, places } = exactDecimal(ax);
  if (n >= places) return digits * 10n ** BigInt(n - places);
  const unit = 10n ** BigInt(places - n);
  let kept = digits / unit;
  const twice = (digits - kept * unit) * 2n;
  if (twice > unit || (twice === unit && (kept & 1n) === 1n)) kept += 1n;
  return kept;
}

/** x lies exactly half-way between two n-decimal values (0 ≤ n ≤ 100, |x| < 1e21). */
function isDecimalTie(ax: number, n: number): boolean {
  const scaled = ax * 2 ** (n + 1);
  return Number.isInteger(scaled) && scaled % 2 === 1;
}

/** The host's correctly rounded fixed-point text serves unless x is a tie or out of its range. */
function hostFixedServes(x: number, ax: number, n: number): boolean {
  return n <= 100 && ax < 1e21 && !Object.is(x, -0) && !isDecimalTie(ax, n);
}

/** round(x, n): x rounded to n decimals (negative n rounds to tens, hundreds…), ties to even. */
export function pyRoundTo(value: PyNum, ndigits: number): number {
  const x = pyToNumber(value);
  const n = Math.trunc(ndigits) || 0;
  if (!Number.isFinite(x) || x === 0 || n > 323) return x;
  if (n < -308) return 0 * x;
  const ax = Math.abs(x);
  if (n >= 0 && hostFixedServes(x, ax, n)) return Number(x.toFixed(n));
  const rounded = Number(`${scaledHalfEven(ax, n)}e${-n}`);
  return x < 0 ? -rounded : rounded;
}

/** max(a, b): b only when b > a. */
export function pyMax<A extends PyNum, B extends PyNum>(a: A, b: B): A | B {
  return pyToNumber(b) > pyToNumber(a) ? b : a;
}

/** min(a, b): b only when b < a. */
export function pyMin<A extends PyNum, B extends PyNum>(a: A, b: B): A | B {
  return pyToNumber(b) < pyToNumber(a) ? b : a;
}

/** sum() of floats with the compensated (Neumaier) step. */
export function pySum(values: readonly PyNum[]): number {
  if (values.length === 0) return 0;
  let total = 0 + pyToNumber(values[0]!);
  let compensation = 0;
  for (let index = 1; index < values.length; index += 1) {
    const x = pyToNumber(values[index]!);
    const next = total + x;
    compensation += Math.abs(total) >= Math.abs(x) ? total - next + x : x - next + total;
    total = next;
  }
  return compensation !== 0 && Number.isFinite(compensation) ? total + compensation : total;
}

/** a // b on floats. Throws on a zero divisor. */
export function pyFloorDiv(aValue: PyNum, bValue: PyNum): number {
  const a = pyToNumber(aValue);
  const b = pyToNumber(bValue);
  if (b === 0) throw new RangeError('float floor division by zero');
  const mod = a % b;
  let div = (a - mod) / b;
  if (mod !== 0 && b < 0 !== mod < 0) div -= 1;
  if (div === 0) return a / b < 0 || Object.is(a / b, -0) ? -0 : 0;
  const floor = Math.floor(div);
  return div - floor > 0.5 ? floor + 1 : floor;
}

// float() and int() read Unicode decimal digits and strip these (not U+001C to U+001F, which Python
// keeps as ASCII and its number parsers do not count as spaces).
const NUMBER_SPACE = /^[\t-\r \x85\xa0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+|[\t-\r \x85\xa0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+$/g;
const OTHER_DIGIT = /\p{Nd}/u;

/** Unicode decimal digits as ASCII digits (every decimal digit set is a run of ten from zero). */
function asciiDigits(text: string): string {
  if (!/[\u0080-\uffff]/.test(text)) return text;
  let out = '';
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    if (code < 0x80 || !OTHER_DIGIT.test(ch)) {
      out += ch;
      continue;
    }
    let start = code;
    while (OTHER_DIGIT.test(String.fromCodePoint(start - 1))) start -= 1;
    out += String((code - start) % 10);
  }
  return out;
}

function numberText(text: string): string {
  return asciiDigits(text.replace(NUMBER_SPACE, ''));
}

const DIGITS = '[0-9](?:_?[0-9])*';
const FLOAT_TEXT = new RegExp(`^[+-]?(?:(?:${DIGITS})?\\.${DIGITS}|${DIGITS}\\.?)(?:[eE][+-]?${DIGITS})?$`);
const INT_TEXT = new RegExp(`^[+-]?${DIGITS}$`);
const SPECIAL_FLOAT = /^([+-]?)(inf|infinity|nan)$/i;
/** int() refuses longer digit strings. */
const INT_MAX_DIGITS = 4300;

/** float(value), or null where Python raises. */
export function pyFloat(value: unknown): number | null {
  if (typeof value === 'number') return value;
  if (value instanceof PyFloat) return value.value;
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (typeof value !== 'string') return null;
  const text = numberText(value);
  const special = SPECIAL_FLOAT.exec(text);
  if (special) {
    if (special[2]!.toLowerCase() === 'nan') return NaN;
    return special[1] === '-' ? -Infinity : Infinity;
  }
  if (!FLOAT_TEXT.test(text)) return null;
  return Number(text.replaceAll('_', ''));
}

/** int(value), or null where Python raises. Digits beyond 2^53 are rounded to the nearest double. */
export function pyInt(value: unknown): number | null {
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (typeof value === 'number' || value instanceof PyFloat) {
    const x = pyToNumber(value);
    if (!Number.isFinite(x)) return null;
    const t = Math.trunc(x);
    return t === 0 ? 0 : t;
  }
  if (typeof value !== 'string') return null;
  const text = numberText(value);
  if (!INT_TEXT.test(text)) return null;
  const digits = text.replace(/[+_-]/g, '');
  if (digits.length > INT_MAX_DIGITS) return null;
  const n = Number(text.replaceAll('_', ''));
  return n === 0 ? 0 : n;
}

/** '%.nf' % x: fixed-point text with n decimals, ties to even on the exact binary value. */
export function pyFormatFixed(value: PyNum, decimals: number): string {
  const x = pyToNumber(value);
  if (Number.isNaN(x)) return 'nan';
  if (!Number.isFinite(x)) return x > 0 ? 'inf' : '-inf';
  const n = Math.max(0, Math.trunc(decimals));
  const ax = Math.abs(x);
  if (hostFixedServes(x, ax, n)) return x.toFixed(n);
  let text = scaledHalfEven(ax, n).toString();
  if (n > 0) {
    text = text.padStart(n + 1, '0');
    text = `${text.slice(0, -n)}.${text.slice(-n)}`;
  }
  return x < 0 || Object.is(x, -0) ? `-${text}` : text;
}

/** repr(float): the shortest text that reads back as x, in Python's layout. */
export function pyReprFloat(value: PyNum): string {
  const x = pyToNumber(value);
  const ax = Math.abs(x);
  if (ax >= 1e-4 && ax < 1e16) {
    const text = String(x);
    return Number.isInteger(x) ? `${text}.0` : text;
  }
  if (x === 0) return Object.is(x, -0) ? '-0.0' : '0.0';
  if (Number.isNaN(x)) return 'nan';
  if (ax === Infinity) return x > 0 ? 'inf' : '-inf';
  const text = x.toExponential();
  const e = text.indexOf('e');
  const exponent = text.slice(e + 2);
  return `${text.slice(0, e)}e${text[e + 1]}${exponent.length < 2 ? `0${exponent}` : exponent}`;
}

/** The plain decimal text of an integral double (no exponent form). */
export function integralText(x: number): string {
  return Math.abs(x) < 1e21 ? String(x === 0 ? 0 : x) : BigInt(x).toString();
}
