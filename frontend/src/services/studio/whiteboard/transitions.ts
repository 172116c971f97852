// Board-to-board transitions on a 2D canvas: the finished frame gives way to the clean board.
import { smoothstep } from '../../../model/studio/whiteboard/boardPlan';
import type { CanvasPool, PoolCanvas, PoolContext } from '../../render/canvasPool';

type Ctx = PoolContext;

/** The alpha of the k-th line of a soft band of n lines, counted from its leading edge. */
export const bandAlpha = (k: number, n: number): number => (n <= 1 ? 1 : 1 - (1 - k / (n - 1)) ** 1.6);

function linearShade(g: Ctx, x0: number, y0: number, x1: number, y1: number, a0: number, a1: number): CanvasGradient {
  const grad = g.createLinearGradient(x0, y0, x1, y1);
  grad.addColorStop(0, `rgba(0,0,0,${a0})`);
  grad.addColorStop(1, `rgba(0,0,0,${a1})`);
  return grad;
}

/** A circle of the clean board opening over the finished one, fully open inside r0 and untouched from r1. */
function iris(g: Ctx, pool: CanvasPool, finished: PoolCanvas, clean: PoolCanvas, W: number, H: number, cx: number, cy: number, r0: number, r1: number): void {
  g.drawImage(clean, 0, 0);
  const lent = pool.take(W, H);
  try {
    const t = lent.context;
    t.drawImage(finished, 0, 0);
    t.globalCompositeOperation = 'destination-in';
    const grad = t.createRadialGradient(cx, cy, r0, cx, cy, Math.max(r0 + 1e-3, r1));
    grad.addColorStop(0, 'rgba(0,0,0,0)');
    grad.addColorStop(1, 'rgba(0,0,0,1)');
    t.fillStyle = grad;
    t.fillRect(0, 0, W, H);
    g.drawImage(lent.canvas, 0, 0);
  } finally {
    pool.give(lent.canvas);
  }
}

/** Mixes the finished frame and the clean board (both frame-sized) into the target at a progress 0..1. */
export function drawTransition(g: Ctx, name: string, progress: number, finished: PoolCanvas, clean: PoolCanvas, W: number, H: number, pool: CanvasPool): void {
  const q = smoothstep(progress);
  g.save();
  g.globalAlpha = 1;
  g.globalCompositeOperation = 'source-over';
  g.clearRect(0, 0, W, H);
  try {
    if (q <= 0 || name === 'cut') {
      g.drawImage(finished, 0, 0);
      return;
    }
    if (q >= 1) {
      g.drawImage(clean, 0, 0);
      return;
    }
    switch (name) {
      case 'pan':
      case 'whip': {
        const dx = Math.round(q * W);
        let c = Math.round(Math.sin(Math.PI * q) * W * 0.08);
        if (c % 2 === 0) c += 1;
        const copies = name === 'whip' && c > 2 ? Math.min(c, 16) : 1;
        for (let t = 0; t < copies; t++) {
          const off = copies === 1 ? 0 : Math.round(-c / 2 + (t * c) / (copies - 1));
          g.globalAlpha = 1 / (t + 1);
          g.drawImage(finished, -dx + off, 0);
          g.drawImage(clean, W - dx + off, 0);
        }
        return;
      }
      case 'scroll': {
        const dy = Math.round(q * H);
        g.drawImage(finished, 0, -dy);
        g.drawImage(clean, 0, H - dy);
        return;
      }
      case 'wipe_down': {
        const b = Math.max(6, Math.trunc(0.08 * H));
        const edge = Math.round(q * (H + b));
        g.drawImage(finished, 0, 0);
        const top = Math.max(0, Math.min(H, edge - b));
        if (top > 0) g.drawImage(clean, 0, 0, W, top, 0, 0, W, top);
        const u = Math.min(H, edge) - top;
        for (let k = 0; k < u; k++) {
          const y = top + u - 1 - k;
          g.globalAlpha = bandAlpha(k, u);
          g.drawImage(clean, 0, y, W, 1, 0, y, W, 1);
        }
        return;
      }
      case 'iris': {
        const u = Math.hypot((W - 1) / 2, (H - 1) / 2);
        iris(g, pool, finished, clean, W, H, (W - 1) / 2, (H - 1) / 2, Math.max(0, 1.04 * q - 0.035) * u, 1.04 * q * u);
        return;
      }
      case 'ink': {
        const cx = 0.38 * W;
        const cy = 0.44 * H;
        const u = Math.max(Math.hypot(cx, cy), Math.hypot(W - cx, cy), Math.hypot(cx, H - cy), Math.hypot(W - cx, H - cy));
        iris(g, pool, finished, clean, W, H, cx, cy, Math.max(0, 1.12 * q - 0.05) * u, 1.12 * q * u);
        return;
      }
      case 'zoom': {
        g.drawImage(clean, 0, 0);
        const w = Math.max(2, W * (1 - 0.4 * q));
        const h = Math.max(2, H * (1 - 0.4 * q));
        g.globalAlpha = 1 - q;
        g.drawImage(finished, (W - w) / 2, (H - h) / 2, w, h);
        return;
      }
      case 'page': {
        g.drawImage(clean, 0, 0);
        const w = Math.round(W * (1 - q));
        if (w <= 1) return;
        g.drawImage(finished, 0, 0, W, H, 0, 0, w, H);
        const shade = Math.max(2, Math.trunc(0.16 * w));
        g.fillStyle = linearShade(g, w - shade, 0, w, 0, 0, 0.22);
        g.fillRect(w - shade, 0, shade, H);
        const shadow = Math.min(W - w, Math.max(2, Math.trunc(0.05 * W)));
        if (shadow > 0) {
          g.fillStyle = linearShade(g, w, 0, w + shadow, 0, 0.3 * (1 - q), 0);
          g.fillRect(w, 0, shadow, H);
        }
        return;
      }
      case 'split': {
        g.drawImage(clean, 0, 0);
        const half = Math.trunc(W / 2);
        const d = Math.round(q * half);
        g.drawImage(finished, 0, 0, half, H, -d, 0, half, H);
        g.drawImage(finished, half, 0, W - half, H, half + d, 0, W - half, H);
        return;
      }
      case 'spin': {
        g.drawImage(clean, 0, 0);
        const s = Math.max(0.02, 1 - q);
        g.globalAlpha = 1 - 0.6 * q;
        g.translate(W / 2, H / 2);
        g.rotate((-24 * q * Math.PI) / 180);
        g.scale(s, s);
        g.drawImage(finished, -W / 2, -H / 2);
        return;
      }
      case 'blinds': {
        g.drawImage(finished, 0, 0);
        const strip = H / 8;
        for (let n = 0; n < 8; n++) {
          const p = Math.min(1, Math.max(0, (q - 0.06 * n) / 0.58));
          const rows = Math.round(strip * p);
          if (rows <= 0) continue;
          const y = Math.round(n * strip);
          g.drawImage(clean, 0, y, W, rows, 0, y, W, rows);
        }
        return;
      }
      case 'cover': {
        g.drawImage(finished, 0, 0);
        const top = Math.round((1 - q) * H);
        const shadow = Math.min(top, Math.max(4, Math.trunc(0.02 * H)));
        if (shadow > 0) {
          g.fillStyle = linearShade(g, 0, top - shadow, 0, top, 0, 0.18);
          g.fillRect(0, top - shadow, W, shadow);
        }
        g.drawImage(clean, 0, top);
        return;
      }
      default: {
        g.drawImage(clean, 0, 0);
        g.globalAlpha = 1 - q;
        g.drawImage(finished, 0, 0);
      }
    }
  } finally {
    g.restore();
  }
}
