// Header values of raw-body calls: always text.

const UNRESERVED = /[A-Za-z0-9\-_.!~*'()]/;

/** A project-relative path for `x-path`: every byte but letters, digits and -_.!~*'() percent-encoded. */
export function encodePathHeader(path: string): string {
  let out = '';
  for (const char of path) {
    if (UNRESERVED.test(char)) {
      out += char;
      continue;
    }
    for (const byte of new TextEncoder().encode(char)) {
      out += `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
    }
  }
  return out;
}

/** A count, time or size as the nearest whole number in decimal. */
export function wholeHeader(value: number): string {
  if (!Number.isFinite(value)) throw new RangeError(`${value} is not a number a header can carry`);
  const whole = Math.round(value);
  // BigInt writes large values in plain decimal where Number would switch to exponent form.
  return BigInt(whole).toString(10);
}
