// Header values of raw-body calls: always text.

/** A project-relative path for `x-path`: every UTF-8 byte but letters, digits and -_.!~*'() percent-encoded. */
export function encodePathHeader(path: string): string {
  // Exactly the set encodeURIComponent leaves as it is.
  return encodeURIComponent(path);
}

/** A count, time or size as the nearest whole number in decimal. */
export function wholeHeader(value: number): string {
  if (!Number.isFinite(value)) throw new RangeError(`${value} is not a number a header can carry`);
  const whole = Math.round(value);
  // BigInt writes large values in plain decimal where Number would switch to exponent form.
  return BigInt(whole).toString(10);
}
