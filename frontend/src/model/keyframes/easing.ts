// Easing of the way from one keyframe to the next.

import type { Easing } from '../document/project';

/** Eased progress for p in 0..1. */
export function ease(easing: Easing, p: number): number {
  switch (easing.type) {
    case 'linear':
      return p;
    case 'hold':
      return 0;
    case 'bezier': {
      const [x1, y1, x2, y2] = easing.handles;
      return cubicBezier(x1, y1, x2, y2, p);
    }
  }
}

/** The curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2), read at x = p. */
export function cubicBezier(x1: number, y1: number, x2: number, y2: number, p: number): number {
  if (p <= 0) return 0;
  if (p >= 1) return 1;
  const ax = 3 * x1 - 3 * x2 + 1;
  const bx = 3 * x2 - 6 * x1;
  const cx = 3 * x1;
  const x = (u: number) => ((ax * u + bx) * u + cx) * u;
  const dx = (u: number) => (3 * ax * u + 2 * bx) * u + cx;

  let u = p;
  for (let step = 0; step < 8; step += 1) {
    const error = x(u) - p;
    const slope = dx(u);
    if (Math.abs(error) < 1e-7 || Math.abs(slope) < 1e-6) break;
    u -= error / slope;
  }
  if (u < 0 || u > 1 || Math.abs(x(u) - p) >= 1e-7) {
    let low = 0;
    let high = 1;
    u = p;
    for (let step = 0; step < 60; step += 1) {
      if (x(u) < p) low = u;
      else high = u;
      u = (low + high) / 2;
    }
  }
  const ay = 3 * y1 - 3 * y2 + 1;
  const by = 3 * y2 - 6 * y1;
  const cy = 3 * y1;
  return ((ay * u + by) * u + cy) * u;
}
