import { expect, it } from 'vitest';
import { crc32 } from './crc32';

it('is the standard reflected CRC-32, over bytes or UTF-8 text', () => {
  expect(crc32('123456789')).toBe(0xcbf43926);
  expect(crc32('')).toBe(0);
  // Values from python3's zlib.crc32.
  expect(crc32('é|1.0000')).toBe(0x658133d8);
  expect(crc32(Uint8Array.of(0xff, 0x00))).toBe(0xd2fdef8d);
});
