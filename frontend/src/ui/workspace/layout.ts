// The workspace's panel sizes: how they are stored, measured and kept within their limits.
import { readKey, writeKey } from '../../services/preferences/storage';

export const LAYOUT_KEY = 'durira:layout';

export const PANELS = ['library', 'inspector', 'timeline'] as const;
export type Panel = (typeof PANELS)[number];

/** The smallest size of each panel in CSS pixels. */
export const MINIMUM: Readonly<Record<Panel, number>> = { library: 240, inspector: 220, timeline: 120 };

export interface PanelSizes {
  readonly library: number | null;
  readonly inspector: number | null;
  readonly timeline: number | null;
}

export const NO_SIZES: PanelSizes = { library: null, inspector: null, timeline: null };

/** The grid's measured tracks in CSS pixels. */
export interface GridMeasure {
  readonly library: number;
  readonly preview: number;
  readonly inspector: number;
  readonly top: number;
  readonly timeline: number;
}

const PREVIEW_WIDTH = 320;
const PREVIEW_HEIGHT = 200;

const sizeOf = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null);

export function parseLayout(text: string | null): PanelSizes {
  if (text === null) return NO_SIZES;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return NO_SIZES;
  }
  if (typeof value !== 'object' || value === null) return NO_SIZES;
  const record = value as Record<string, unknown>;
  return { library: sizeOf(record.library), inspector: sizeOf(record.inspector), timeline: sizeOf(record.timeline) };
}

/** The stored text, or null (the key removed) when every panel has its default size. */
export function layoutText(sizes: PanelSizes): string | null {
  if (sizes.library === null && sizes.inspector === null && sizes.timeline === null) return null;
  return JSON.stringify({ library: sizes.library, inspector: sizes.inspector, timeline: sizes.timeline });
}

export const readLayout = (): PanelSizes => parseLayout(readKey(LAYOUT_KEY));
export const storeLayout = (sizes: PanelSizes): void => writeKey(LAYOUT_KEY, layoutText(sizes));

export function sizeLimits(panel: Panel, grid: GridMeasure): { min: number; max: number } {
  const width = grid.library + grid.preview + grid.inspector;
  const height = grid.top + grid.timeline;
  const min = MINIMUM[panel];
  let max: number;
  if (panel === 'library') max = Math.min(width * 0.45, width - grid.inspector - PREVIEW_WIDTH);
  else if (panel === 'inspector') max = Math.min(width * 0.4, width - grid.library - PREVIEW_WIDTH);
  else max = Math.min(height * 0.7, height - PREVIEW_HEIGHT);
  return { min, max: Math.max(min, max) };
}

/** The wanted size within the panel's limits, to the nearest whole pixel. */
export function clampSize(panel: Panel, wanted: number, grid: GridMeasure): number {
  const { min, max } = sizeLimits(panel, grid);
  return Math.round(Math.min(max, Math.max(min, wanted)));
}

/** Every stored size clamped again; the same object when none changes. */
export function clampSizes(sizes: PanelSizes, grid: GridMeasure): PanelSizes {
  const next = { ...sizes };
  let changed = false;
  for (const panel of PANELS) {
    const size = sizes[panel];
    if (size === null) continue;
    const clamped = clampSize(panel, size, grid);
    if (clamped !== size) {
      next[panel] = clamped;
      changed = true;
    }
  }
  return changed ? next : sizes;
}

const tracks = (text: string): number[] | null => {
  const parts = text.trim().split(/\s+/);
  const numbers = parts.map((part) => (/^-?\d+(\.\d+)?px$/.test(part) ? Number.parseFloat(part) : Number.NaN));
  return numbers.every(Number.isFinite) ? numbers : null;
};

/** The computed tracks of the grid, or null when they are not three columns and two rows in pixels. */
export function measureGrid(columns: string, rows: string): GridMeasure | null {
  const c = tracks(columns);
  const r = tracks(rows);
  if (c === null || r === null || c.length !== 3 || r.length !== 2) return null;
  return { library: c[0], preview: c[1], inspector: c[2], top: r[0], timeline: r[1] };
}

/** The size a dragged splitter asks for: the pointer's distance from the grid's edge. */
export function dragSize(panel: Panel, rect: { left: number; right: number; bottom: number }, x: number, y: number): number {
  if (panel === 'library') return x - rect.left;
  if (panel === 'inspector') return rect.right - x;
  return rect.bottom - y;
}

/** The key's change of a panel's size: +16 to grow, -16 to shrink, 0 for other keys. */
export function keyStep(panel: Panel, key: string): number {
  const grow = panel === 'library' ? 'ArrowRight' : panel === 'inspector' ? 'ArrowLeft' : 'ArrowUp';
  const shrink = panel === 'library' ? 'ArrowLeft' : panel === 'inspector' ? 'ArrowRight' : 'ArrowDown';
  return key === grow ? 16 : key === shrink ? -16 : 0;
}
