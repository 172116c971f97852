// The ruler's label step and ticks: labels at least 72 pixels apart, only near the view.

const SECOND_STEPS = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600];
export const MAX_TICKS = 2001;
export const TICK_MARGIN = 200;

/** The frames between two labels. */
export function labelStep(zoom: number, rate: number): number {
  const n = 72 / zoom;
  const r = Math.max(1, Math.round(rate));
  if (n <= 1) return 1;
  if (n < r) {
    for (let d = Math.ceil(n); d < r; d += 1) if (r % d === 0) return d;
    return r;
  }
  for (const s of SECOND_STEPS) if (s * r >= n) return s * r;
  return 3600 * r;
}

/** The labelled frames over the visible range widened by 200 pixels each side. */
export function rulerTicks(scroll: number, width: number, zoom: number, rate: number): number[] {
  const step = labelStep(zoom, rate);
  const from = Math.max(0, (scroll - TICK_MARGIN) / zoom);
  const to = (scroll + width + TICK_MARGIN) / zoom;
  const ticks: number[] = [];
  for (let f = Math.floor(from / step) * step; f <= to && ticks.length < MAX_TICKS; f += step) ticks.push(f);
  return ticks;
}
