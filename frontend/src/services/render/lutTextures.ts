// The 3D colour tables of the colour filters as textures: size² × size, one tile of red across per
// blue index, one row per green index; made once per filter key and kept for the page's life.

import { BufferImageSource } from 'pixi.js';
import type { CheckedValues } from '../../model/render/effects';
import { lutOf } from '../../model/render/filters/colourFilters';

const tables = new Map<string, BufferImageSource>();

/** The table of the filter a "filter" effect names; null for a key without one. */
export function filterTable(values: CheckedValues): BufferImageSource | null {
  const key = String(values.look);
  let source = tables.get(key);
  if (source === undefined) {
    const lut = lutOf(key);
    if (lut === null) return null;
    source = new BufferImageSource({
      resource: lut.data,
      width: lut.size * lut.size,
      height: lut.size,
      format: 'rgba8unorm',
      alphaMode: 'no-premultiply-alpha',
      scaleMode: 'linear',
      addressMode: 'clamp-to-edge',
    });
    tables.set(key, source);
  }
  return source;
}
