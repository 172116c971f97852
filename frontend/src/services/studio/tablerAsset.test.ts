import { gzipSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { tablerSet } from '../../model/studio/whiteboard/library';
import { fillTablerSet, readGzipJson } from './tablerAsset';

describe('Tabler asset', () => {
  it('reads gzip-compressed JSON, and JSON a server already unpacked', async () => {
    const text = JSON.stringify({ icons: { bulb: { c: 'System', t: [], p: [[0, 0, 9, 9]] } } });
    expect(await readGzipJson(new Uint8Array(gzipSync(text)))).toEqual(JSON.parse(text));
    expect(await readGzipJson(new TextEncoder().encode(text))).toEqual(JSON.parse(text));
  });

  it('a set that cannot be read stays empty, and is filled only once', async () => {
    let calls = 0;
    const broken = async () => {
      calls++;
      return new Uint8Array([0x1f, 0x8b, 1, 2, 3]);
    };
    await fillTablerSet(broken);
    await fillTablerSet(broken);
    expect(calls).toBe(1);
    expect(tablerSet.size).toBe(0);
    expect(tablerSet.resolve('light bulb')).toBeNull();
  });
});
