// A developer's view of the motion pack: one clip drawn as a skeleton over time, frames side by side in
// a three-quarter view, the left limbs in red, with the ground line and the frame numbers.
import { BONES } from '../../../model/studio/stickman/catalogue';
import type { MotionPack } from '../../../model/studio/stickman/motionPack';

const LEFT = new Set([4, 5, 6, 10, 11, 12, 13]);

/** Draws `frames` evenly spaced frames of a clip into a canvas of cells `cell` pixels square. */
export function drawClipSheet(pack: MotionPack, clipId: string, frames = 8, cell = 160): HTMLCanvasElement {
  const clip = pack.clip(clipId);
  const canvas = document.createElement('canvas');
  canvas.width = cell * frames;
  canvas.height = cell;
  const ctx = canvas.getContext('2d') as CanvasRenderingContext2D;
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const size = cell * 0.72;
  const ground = cell * 0.9;
  const turn = (26 * Math.PI) / 180;
  for (let c = 0; c < frames; c++) {
    const index = Math.round((c * (clip.frames - 1)) / Math.max(1, frames - 1));
    const pose = clip.frame(index);
    const px = (k: number): [number, number] => [
      c * cell + cell / 2 + (pose[k * 3] * Math.cos(turn) + pose[k * 3 + 2] * Math.sin(turn)) * size,
      ground - pose[k * 3 + 1] * size,
    ];
    ctx.strokeStyle = '#bbb';
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(c * cell + 4, ground);
    ctx.lineTo((c + 1) * cell - 4, ground);
    ctx.stroke();
    ctx.lineWidth = 3;
    ctx.lineCap = 'round';
    for (const [a, b] of BONES) {
      ctx.strokeStyle = LEFT.has(a) && LEFT.has(b) ? '#c0392b' : LEFT.has(b) && a === 3 ? '#c0392b' : '#111';
      const [x0, y0] = px(a);
      const [x1, y1] = px(b);
      ctx.beginPath();
      ctx.moveTo(x0, y0);
      ctx.lineTo(x1, y1);
      ctx.stroke();
    }
    const [hx, hy] = px(0);
    ctx.strokeStyle = '#111';
    ctx.beginPath();
    ctx.arc(hx, hy, size * 0.06, 0, Math.PI * 2);
    ctx.stroke();
    ctx.fillStyle = '#246';
    ctx.font = '11px sans-serif';
    ctx.fillText(`${clipId} ${index}`, c * cell + 4, 12);
  }
  return canvas;
}
