// Ids the page makes: 32 lower-case hexadecimal digits from 16 random bytes, and tagged ids.

const hex = (bytes: Uint8Array) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

export function newId(): string {
  return hex(crypto.getRandomValues(new Uint8Array(16)));
}

/** A prefix, "-", and a random 32-bit number in hexadecimal without leading zeros. */
export function taggedId(prefix: string): string {
  return `${prefix}-${crypto.getRandomValues(new Uint32Array(1))[0].toString(16)}`;
}
