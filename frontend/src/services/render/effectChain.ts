// The second stage of a layer: its effects as filters, in list order. Filters are kept per effect id
// and type; values are checked and packed only when the list changes; per frame only the clock, blur
// strengths and padding are set.

import { BlurFilter, BufferImageSource, Container, type Filter } from 'pixi.js';
import type { ClipEffect } from '../../model/document/project';
import { effectByKey } from '../../model/render/effectCatalogue';
import { checkValues, packNumber, type CheckedValues, type EffectDefinition } from '../../model/render/effects';
import { bandsTable, curvesTable } from '../../model/render/toneCurves';
import { EffectFilter } from './effectFilter';
import { filterTable } from './lutTextures';

export const unknownEffect = (type: string): string => `An effect of the unknown type "${type}" is left out.`;
export const unpreparedEffect = (name: string, reason: string): string => `The effect "${name}" could not be prepared (${reason}), so it is left out.`;

/** Where a 3D colour table comes from; the colour filters fill it in. */
export type LutSource = (values: CheckedValues) => BufferImageSource | null;

interface Entry {
  readonly id: string;
  readonly type: string;
  readonly definition: EffectDefinition;
  readonly filter: BlurFilter | EffectFilter;
  radius: number;
  reach: number;
  dataKey: string | null;
  data: BufferImageSource | null;
}

const signatureOf = (effects: readonly { id: string; type: string }[]) => effects.map((e) => `${e.id}:${e.type}`).join('|');

function tableSource(width: number, bytes: Uint8Array): BufferImageSource {
  return new BufferImageSource({ resource: bytes, width, height: 1, format: 'rgba8unorm', alphaMode: 'no-premultiply-alpha', scaleMode: 'linear', addressMode: 'clamp-to-edge' });
}

export class EffectChain {
  readonly display = new Container();
  private list: readonly ClipEffect[] | null = null;
  private signature = '';
  private entries: Entry[] = [];

  constructor(
    private readonly content: Container,
    inner: Container,
    private readonly problem: (text: string) => void,
    private readonly lut: LutSource = filterTable,
  ) {
    this.display.addChild(inner);
  }

  update(effects: readonly ClipEffect[], time: number, local: number, globalScale: number, edge: boolean): void {
    if (effects !== this.list) this.read(effects);
    if (this.entries.length === 0) return;
    const bounds = this.content.getLocalBounds();
    const shorter = Math.min(Math.abs(bounds.width * this.content.scale.x), Math.abs(bounds.height * this.content.scale.y));
    const size = Math.max(1, shorter * globalScale);
    for (const entry of this.entries) {
      if (entry.filter instanceof BlurFilter) {
        entry.filter.strength = entry.radius * size;
        entry.filter.repeatEdgePixels = edge;
      } else {
        entry.filter.setClock(time, local);
      }
      entry.filter.padding = edge ? 0 : Math.ceil(entry.reach * size);
    }
  }

  /** Whether no effect applies: the stage draws its content as it is. */
  get plain(): boolean {
    return this.entries.length === 0;
  }

  destroy(): void {
    for (const entry of this.entries) this.dropEntry(entry);
    this.entries = [];
    this.display.filters = null;
    this.display.destroy({ children: false });
  }

  private read(effects: readonly ClipEffect[]): void {
    this.list = effects;
    const known: { effect: ClipEffect; definition: EffectDefinition }[] = [];
    let filtered = false;
    for (const effect of effects) {
      if (!effect.enabled) continue;
      // A clip wears one colour filter: a second one in a hand-edited file is left out.
      if (effect.type === 'filter') {
        if (filtered) continue;
        filtered = true;
      }
      const definition = effectByKey(effect.type);
      if (definition === null) this.problem(unknownEffect(effect.type));
      else known.push({ effect, definition });
    }
    const signature = signatureOf(known.map((k) => k.effect));
    if (signature !== this.signature) {
      const old = new Map(this.entries.map((e) => [`${e.id}:${e.type}`, e]));
      const next: Entry[] = [];
      for (const { effect, definition } of known) {
        const key = `${effect.id}:${effect.type}`;
        const kept = old.get(key);
        if (kept !== undefined) {
          old.delete(key);
          next.push(kept);
          continue;
        }
        const filter = this.makeFilter(definition);
        if (filter !== null) next.push({ id: effect.id, type: effect.type, definition, filter, radius: 0, reach: 0, dataKey: null, data: null });
      }
      for (const gone of old.values()) this.dropEntry(gone);
      this.entries = next;
      this.signature = signature;
      this.display.filters = next.length === 0 ? null : next.map((e) => e.filter as Filter);
    }
    const byKey = new Map(known.map((k) => [`${k.effect.id}:${k.effect.type}`, k.effect]));
    for (const entry of this.entries) {
      const effect = byKey.get(`${entry.id}:${entry.type}`)!;
      const values = checkValues(entry.definition, effect.params);
      entry.radius = packNumber(values.radius);
      entry.reach = entry.definition.reach?.(values) ?? 0;
      if (entry.filter instanceof EffectFilter) {
        entry.filter.setPacked(entry.definition.pack(values));
        this.fillData(entry, effect, values);
      }
    }
  }

  private makeFilter(definition: EffectDefinition): BlurFilter | EffectFilter | null {
    if (definition.key === 'blur') return new BlurFilter({ strength: 0, quality: 4, kernelSize: 7, resolution: 'inherit' });
    try {
      return new EffectFilter(definition);
    } catch (error) {
      this.problem(unpreparedEffect(definition.name, error instanceof Error ? error.message : String(error)));
      return null;
    }
  }

  private fillData(entry: Entry, effect: ClipEffect, values: CheckedValues): void {
    const filter = entry.filter as EffectFilter;
    switch (entry.definition.data) {
      case 'curves': {
        const p = effect.params;
        const key = [p.red, p.green, p.blue, p.master].map((v) => (typeof v === 'string' ? v : '')).join('|');
        if (key !== entry.dataKey) this.refill(entry, key, 256, curvesTable(p.red, p.green, p.blue, p.master));
        break;
      }
      case 'bands': {
        const key = JSON.stringify(values);
        if (key !== entry.dataKey) this.refill(entry, key, 8, bandsTable(values));
        break;
      }
      case 'lut': {
        const table = this.lut(values);
        // A filter key without a table leaves the previous one in place.
        if (table !== null) filter.setData(table);
        return;
      }
      default:
        return;
    }
    filter.setData(entry.data);
  }

  private refill(entry: Entry, key: string, width: number, bytes: Uint8Array): void {
    entry.dataKey = key;
    if (entry.data === null) {
      entry.data = tableSource(width, bytes);
    } else {
      entry.data.resource = bytes;
      entry.data.update();
    }
  }

  private dropEntry(entry: Entry): void {
    entry.filter.destroy();
    entry.data?.destroy();
  }
}
