import { describe, expect, it } from 'vitest';
import { dataAddress } from './thumbnails';

describe('a thumbnail as a data address', () => {
  const big = Uint8Array.from({ length: 100000 }, (_, i) => (i * 7) % 256);
  it.each([
    ['image/png', new Uint8Array([137, 80, 78, 71]), 'data:image/png;base64,iVBORw=='],
    ['Image/JPEG; charset=binary', new Uint8Array([255, 216]), 'data:image/jpeg;base64,/9g='],
    ['', new Uint8Array([1]), 'data:application/octet-stream;base64,AQ=='],
    ['text/html,<b>', new Uint8Array([1]), 'data:application/octet-stream;base64,AQ=='],
  ])('of type %j', (type, bytes, address) => {
    expect(dataAddress({ bytes, type })).toBe(address);
  });

  it('holds every byte of a picture longer than one chunk', () => {
    const address = dataAddress({ bytes: big, type: 'image/webp' });
    expect(Uint8Array.from(atob(address.slice('data:image/webp;base64,'.length)), (c) => c.charCodeAt(0))).toEqual(big);
  });
});
