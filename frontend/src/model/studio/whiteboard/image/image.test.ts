// Thousands of random inputs per routine against OpenCV's and Pillow's results (fixtures/make-image.py).
// The inputs are replayed here from the same seeded streams; each result is compared by CRC-32, and the
// first few in full so a failure shows its pixels.
import { describe, expect, it } from 'vitest';
import fixture from '../fixtures/image.json';
import { crc32 } from '../crc32';
import { Pcg64Random } from '../random';
import { approxPolygon, contourArea, findContours } from './contours';
import { drawLine, drawPolyline, fillCircle, fillPolygon } from './draw';
import { blankImage, type ColourImage, type GrayImage, type Point } from './gray';
import { close, connectedComponents, dilate, distanceTransform, erode, floodFill } from './regions';
import { resize, type ResizeFilter } from './resize';

class Inputs {
  private readonly rng: Pcg64Random;
  constructor(seed: number) {
    this.rng = Pcg64Random.seeded(seed);
  }
  u(): number {
    return this.rng.random();
  }
  int(lo: number, hi: number): number {
    return lo + Math.trunc(this.u() * (hi - lo + 1));
  }
  mask(maxW: number, maxH: number, levels = false): GrayImage {
    const w = this.int(1, maxW);
    const h = this.int(1, maxH);
    const kind = this.int(0, 2);
    const img = blankImage(w, h);
    if (kind === 0) {
      const density = this.u();
      for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) if (this.u() < density) img.data[y * w + x] = levels ? this.int(1, 2) * 100 : 255;
      }
      return img;
    }
    const blobs: number[][] = [];
    const n = this.int(1, 4);
    for (let i = 0; i < n; i++) blobs.push([this.u() * w, this.u() * h, 1 + (this.u() * Math.min(w, h)) / 2, levels ? this.int(1, 2) * 100 : 255]);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        for (const [cx, cy, r, v] of blobs) {
          const d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
          if (d <= r * r && (kind === 1 || d >= 0.25 * r * r)) img.data[y * w + x] = v;
        }
      }
    }
    return img;
  }
  colour(maxW: number, maxH: number): ColourImage {
    const w = this.int(1, maxW);
    const h = this.int(1, maxH);
    const ch = this.int(1, 4);
    const alphaKind = this.int(0, 2);
    const data = new Uint8Array(w * h * ch);
    for (let p = 0; p < w * h; p++) {
      for (let b = 0; b < ch; b++) {
        let v = this.int(0, 255);
        if ((ch === 2 || ch === 4) && b === ch - 1 && alphaKind !== 0) v = alphaKind === 1 ? (v < 128 ? 0 : 255) : v;
        data[p * ch + b] = v;
      }
    }
    return { width: w, height: h, channels: ch, data };
  }
  point(w: number, h: number, margin: number): Point {
    return [this.int(-margin, w - 1 + margin), this.int(-margin, h - 1 + margin)];
  }
}

const i32 = (values: ArrayLike<number>): Uint8Array => new Uint8Array(Int32Array.from(values).buffer);
const concat = (...parts: Uint8Array[]): Uint8Array => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
};
const flat = (contours: Point[][]): number[] => [contours.length, ...contours.flatMap((c) => [c.length, ...c.flatMap((p) => [p[0], p[1]])])];

interface Table {
  seed: number;
  count: number;
  crc: number[];
  full: number[][];
}

function check(table: Table, one: (inputs: Inputs) => Uint8Array, view: (bytes: Uint8Array) => ArrayLike<number> = (b) => b): void {
  const inputs = new Inputs(table.seed);
  const wrong: number[] = [];
  for (let i = 0; i < table.count; i++) {
    const bytes = one(inputs);
    if (i < table.full.length) expect(Array.from(view(bytes)), `case ${i}`).toEqual(table.full[i]);
    if (crc32(bytes) !== table.crc[i]) wrong.push(i);
  }
  expect(wrong, 'cases that differ from the reference').toEqual([]);
}

const tables = fixture as unknown as Record<string, Table>;
const asInt32 = (b: Uint8Array) => new Int32Array(b.buffer, b.byteOffset, b.length / 4);

describe('image routines against OpenCV and Pillow', () => {
  it('dilate, erode and close', () => {
    check(tables.morphology, (inp) => {
      const img = inp.mask(40, 40);
      const k = [1, 3, 5, 7, 23][inp.int(0, 4)];
      const op = inp.int(0, 2);
      return (op === 0 ? dilate : op === 1 ? erode : close)(img, k).data;
    });
  });

  it('dilate, erode and close into a destination, another image or the mask itself', () => {
    const ops = [dilate, erode, close];
    for (const table of [tables.morphology, tables.morphologyLarge]) {
      const large = table === tables.morphologyLarge;
      let call = 0;
      check(table, (inp) => {
        const img = inp.mask(large ? 160 : 40, large ? 120 : 40);
        const k = (large ? [3, 9, 23, 31, 45, 101, 301] : [1, 3, 5, 7, 23])[inp.int(0, large ? 6 : 4)];
        const op = ops[inp.int(0, 2)];
        const inPlace = call++ % 2 === 1;
        const dst = inPlace ? img : { width: img.width, height: img.height, data: new Uint8Array(img.width * img.height).fill(77) };
        expect(op(img, k, dst)).toBe(dst);
        return dst.data;
      });
    }
  });

  it('dilate, erode and close of larger masks, windows up to past the image', () => {
    check(tables.morphologyLarge, (inp) => {
      const img = inp.mask(160, 120);
      const k = [3, 9, 23, 31, 45, 101, 301][inp.int(0, 6)];
      const op = inp.int(0, 2);
      return (op === 0 ? dilate : op === 1 ? erode : close)(img, k).data;
    });
  });

  it('flood fill', () => {
    check(tables.floodFill, (inp) => {
      const img = inp.mask(40, 40, true);
      const x = inp.int(0, img.width - 1);
      const y = inp.int(0, img.height - 1);
      const n = floodFill(img, x, y, inp.int(0, 2) * 100);
      return concat(i32([n]), img.data);
    });
  });

  it('connected components with 4 and 8 neighbours', () => {
    check(tables.components, (inp) => {
      const img = inp.mask(48, 48);
      const c = connectedComponents(img, inp.int(0, 1) === 0 ? 4 : 8);
      return i32([c.count, ...c.labels, ...c.stats.flatMap((s) => [s.left, s.top, s.width, s.height, s.area])]);
    }, asInt32);
  });

  it('connected components into a kept label array, the statistics flat, the mask at any byte offset', () => {
    const labels = new Int32Array(48 * 48 + 5);
    const bytes = new Uint8Array(48 * 48 + 3);
    let call = 0;
    check(tables.components, (inp) => {
      const mask = inp.mask(48, 48);
      // Three masks in four lie one to three bytes into a buffer, off the word boundaries.
      const offset = call++ % 4;
      const img = offset === 0 ? mask : { ...mask, data: bytes.subarray(offset, offset + mask.data.length) };
      if (offset !== 0) img.data.set(mask.data);
      labels.fill(-3);
      const c = connectedComponents(img, inp.int(0, 1) === 0 ? 4 : 8, labels);
      expect(c.labels.buffer).toBe(labels.buffer);
      return i32([c.count, ...c.labels, ...c.stats]);
    }, asInt32);
  });

  it('distance transform', () => {
    check(tables.distance, (inp) => {
      const d = distanceTransform(inp.mask(48, 48));
      return new Uint8Array(d.buffer);
    }, (b) => new Float32Array(b.buffer, b.byteOffset, b.length / 4));
  });

  it('find contours in both modes and both chains', () => {
    check(tables.contours, (inp) => {
      const img = inp.mask(48, 48);
      const mode = inp.int(0, 1) === 0 ? 'external' : 'list';
      const chain = inp.int(0, 1) === 0 ? 'none' : 'simple';
      return i32(flat(findContours(img, mode, chain)));
    }, asInt32);
  });

  it('contour areas and polygon approximation', () => {
    check(tables.approx, (inp) => {
      const img = inp.mask(64, 64);
      const eps = 0.3 + inp.u() * 6;
      const found = findContours(img, 'list', 'none');
      const areas = new Uint8Array(Float64Array.from(found.map(contourArea)).buffer);
      return concat(areas, i32(flat(found.map((c) => approxPolygon(c, eps)))));
    });
  });

  it('resize with every filter and 1 to 4 channels', () => {
    const filters: ResizeFilter[] = ['nearest', 'bilinear', 'bicubic', 'lanczos'];
    check(tables.resize, (inp) => {
      const img = inp.colour(24, 24);
      const ow = inp.int(1, 40);
      const oh = inp.int(1, 40);
      return resize(img, ow, oh, filters[inp.int(0, 3)]).data;
    });
  });

  it('resize of larger pictures, up and down by large factors', () => {
    const filters: ResizeFilter[] = ['nearest', 'bilinear', 'bicubic', 'lanczos'];
    check(tables.resizeLarge, (inp) => {
      const img = inp.colour(120, 90);
      const ow = inp.int(1, 200);
      const oh = inp.int(1, 150);
      return resize(img, ow, oh, filters[inp.int(0, 3)]).data;
    });
  });

  it('lines of every thickness, inside and across the edges', () => {
    check(tables.lines, (inp) => {
      const img = blankImage(inp.int(1, 60), inp.int(1, 60));
      const n = inp.int(1, 3);
      for (let i = 0; i < n; i++) {
        const a = inp.point(img.width, img.height, 30);
        const b = inp.point(img.width, img.height, 30);
        drawLine(img, a, b, inp.int(1, 255), inp.int(1, 7));
      }
      return img.data;
    });
  });

  it('polylines, open and closed', () => {
    check(tables.polylines, (inp) => {
      const img = blankImage(inp.int(1, 60), inp.int(1, 60));
      const n = inp.int(1, 7);
      const pts = Array.from({ length: n }, () => inp.point(img.width, img.height, 15));
      const closed = inp.int(0, 1) === 1;
      drawPolyline(img, pts, closed, inp.int(1, 255), inp.int(1, 6));
      return img.data;
    });
  });

  it('filled polygons', () => {
    check(tables.polygons, (inp) => {
      const img = blankImage(inp.int(1, 60), inp.int(1, 60));
      const n = inp.int(1, 9);
      const pts = Array.from({ length: n }, () => inp.point(img.width, img.height, 20));
      fillPolygon(img, pts, inp.int(1, 255));
      return img.data;
    });
  });

  it('filled circles', () => {
    check(tables.circles, (inp) => {
      const img = blankImage(inp.int(1, 60), inp.int(1, 60));
      const c = inp.point(img.width, img.height, 20);
      fillCircle(img, c, inp.int(0, 40), inp.int(1, 255));
      return img.data;
    });
  });
});
