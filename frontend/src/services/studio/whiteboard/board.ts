// A whiteboard board opened from its payload: the player's RGB board mirrored into a canvas, and each
// frame composed through the camera with overlays, the eraser, the transition and the hand.
import { smoothstep, type BoardPlan } from '../../../model/studio/whiteboard/boardPlan';
import { planOf, styleOf } from '../../../model/studio/whiteboard/boards';
import { isDark, type DrawingStyle, type Rgb } from '../../../model/studio/whiteboard/boardStyles';
import { cameraRect, viewAt, viewTransform } from '../../../model/studio/whiteboard/camera';
import { candidateFamilies, fontFamilyList, scriptOf, type LetteringKit } from '../../../model/studio/whiteboard/elements';
import { eraserShape, handSprite, OUTLINE, placeHand, type HandSprite, type Pt } from '../../../model/studio/whiteboard/hand';
import { type ColourImage, LITTLE_ENDIAN } from '../../../model/studio/whiteboard/image/gray';
import { paceOf } from '../../../model/studio/whiteboard/paces';
import { boardText, readBoardPayload, type BoardPayload } from '../../../model/studio/whiteboard/payload';
import { BoardPlayer, type PlayerFrame, type Rect } from '../../../model/studio/whiteboard/player';
import { Pcg64Random } from '../../../model/studio/whiteboard/random';
import type { CanvasPool, PoolCanvas, PoolContext } from '../../render/canvasPool';
import { drawTransition } from './transitions';


/** Where a board frame is drawn: a canvas context of the frame's size. */
export interface BoardSurface {
  readonly width: number;
  readonly height: number;
  readonly context: PoolContext;
}

export interface Board {
  readonly width: number;
  readonly height: number;
  readonly fps: number;
  readonly start: number;
  readonly frames: number;
  draw(surface: BoardSurface, frame: number): void;
  videoFrame(frame: number): number;
  release(): void;
}

export type OpenedBoard = { readonly kind: 'unreadable' } | { readonly kind: 'waiting' } | { readonly kind: 'ready'; readonly board: Board };

export type FontReady = (font: string, text: string) => boolean;

/** More pending rectangles than this repaint the whole board canvas. */
const MAX_RECTS = 64;

const rgb = (c: Rgb, a = 1): string => `rgba(${Math.round(c[0])},${Math.round(c[1])},${Math.round(c[2])},${a})`;

/** The font a family's readiness is asked with. */
export const fontTest = (family: string): string => `32px ${fontFamilyList([family])}`;

/** Every family a board's lettering may use for its text: those of its script, then those for no script. */
export function boardFamilies(text: string, style: DrawingStyle): string[] {
  const all = [...candidateFamilies(scriptOf(text, style.language), style), ...candidateFamilies(null, style)];
  return all.filter((f, i) => all.indexOf(f) === i);
}

export function openBoard(value: unknown, kit: LetteringKit, pool: CanvasPool, fontReady: FontReady): OpenedBoard {
  const payload = readBoardPayload(value);
  if (payload === null) return { kind: 'unreadable' };
  const style = styleOf(payload.look);
  const text = boardText(payload.scenes);
  if (text.trim() !== '') {
    let ready = true;
    // Every family is asked, so all of them start loading at once.
    for (const family of boardFamilies(text, style)) if (!fontReady(fontTest(family), text)) ready = false;
    if (!ready) return { kind: 'waiting' };
  }
  return { kind: 'ready', board: new WhiteboardBoard(payload, style, kit, pool) };
}

/** An RGBA image as a canvas of its own. */
function imageCanvas(pool: CanvasPool, image: ColourImage): PoolCanvas {
  const lent = pool.take(image.width, image.height);
  const data = lent.context.createImageData(image.width, image.height);
  data.data.set(image.data.subarray(0, image.width * image.height * 4));
  lent.context.putImageData(data, 0, 0);
  return lent.canvas;
}

function fillPolygon(g: PoolContext, points: readonly Pt[]): void {
  g.beginPath();
  points.forEach(([x, y], i) => (i === 0 ? g.moveTo(x, y) : g.lineTo(x, y)));
  g.closePath();
}

class WhiteboardBoard implements Board {
  readonly width: number;
  readonly height: number;
  readonly fps: number;
  readonly start: number;
  readonly frames: number;
  private readonly plan: BoardPlan;
  private readonly lent: PoolCanvas[] = [];
  private readonly boardCanvas: PoolCanvas;
  private readonly cleanCanvas: PoolCanvas;
  private readonly cleanFrame: PoolCanvas;
  private readonly rowBuffer: ImageData;
  private player: BoardPlayer;
  private produced = -1;
  private last: PlayerFrame | null = null;
  private pending: Rect[] = [];
  private repaintAll = true;
  private readonly overlayCanvases = new Map<ColourImage, PoolCanvas>();
  private hand: { sprite: HandSprite; canvas: PoolCanvas; shadow: PoolCanvas; pad: number } | null = null;
  private eraser: { canvas: PoolCanvas; w: number; h: number } | null = null;
  private released = false;

  constructor(private readonly payload: BoardPayload, private readonly style: DrawingStyle, private readonly kit: LetteringKit, private readonly pool: CanvasPool) {
    this.plan = planOf(payload.look);
    this.width = this.plan.width;
    this.height = this.plan.height;
    this.fps = this.plan.fps;
    this.start = this.plan.sceneFrames[payload.first_scene][0];
    this.frames = this.plan.sceneFrames[payload.end_scene - 1][1] - this.start;
    this.player = this.makePlayer();
    const { canvasW, canvasH, width: W, height: H } = this.plan;
    this.boardCanvas = this.take(canvasW, canvasH).canvas;
    const clean = this.take(canvasW, canvasH);
    this.cleanCanvas = clean.canvas;
    this.rowBuffer = clean.context.createImageData(canvasW, Math.min(canvasH, 64));
    this.paintRgb(clean.context, this.player.plate.data, [0, 0, canvasW, canvasH]);
    const scaled = this.take(W, H);
    scaled.context.imageSmoothingEnabled = true;
    scaled.context.drawImage(this.cleanCanvas, 0, 0, W, H);
    this.cleanFrame = scaled.canvas;
  }

  videoFrame(frame: number): number {
    return this.start + frame;
  }

  draw(surface: BoardSurface, frame: number): void {
    if (this.released) return;
    const n = Math.min(this.frames - 1, Math.max(0, Math.trunc(frame)));
    if (n < this.produced) {
      this.player = this.makePlayer();
      this.produced = -1;
      this.pending = [];
      this.repaintAll = true;
      this.dropOverlays();
    }
    while (this.produced < n) {
      const f = this.player.next();
      if (f === null) break;
      this.produced++;
      if (f.fresh) this.repaintAll = true;
      if (!this.repaintAll) this.pending.push(...f.changed);
      if (this.pending.length > MAX_RECTS) this.repaintAll = true;
      if (this.last !== null && this.last.scene !== f.scene) this.dropOverlays();
      this.last = f;
    }
    const last = this.last;
    if (last === null) return;
    this.repaintBoard(last);
    this.compose(surface, last);
  }

  release(): void {
    if (this.released) return;
    this.released = true;
    this.dropOverlays();
    for (const c of this.lent) this.pool.give(c);
    this.lent.length = 0;
  }

  private makePlayer(): BoardPlayer {
    const p = this.payload;
    const scenes: (readonly unknown[] | undefined)[] = new Array<readonly unknown[] | undefined>(p.look.durations.length);
    p.scenes.forEach((s, i) => (scenes[p.first_scene + i] = s));
    return new BoardPlayer({
      plan: this.plan, scenes, style: this.style, rng: Pcg64Random.restore(p.rng), kit: this.kit, entrance: p.look.entrance,
      pace: paceOf(p.look.pace), firstScene: p.first_scene, endScene: p.end_scene,
    });
  }

  private take(w: number, h: number) {
    const lent = this.pool.take(w, h);
    this.lent.push(lent.canvas);
    return lent;
  }

  private context(canvas: PoolCanvas): PoolContext {
    return canvas.getContext('2d') as PoolContext;
  }

  private dropOverlays(): void {
    for (const c of this.overlayCanvases.values()) this.pool.give(c);
    this.overlayCanvases.clear();
  }

  /** Copies a rectangle of an RGB image into a canvas, a band of rows at a time. */
  private paintRgb(g: PoolContext, rgbData: Uint8Array, r: Rect): void {
    const W = this.plan.canvasW;
    const x0 = Math.max(0, Math.floor(r[0]));
    const x1 = Math.min(W, Math.ceil(r[2]));
    const y0 = Math.max(0, Math.floor(r[1]));
    const y1 = Math.min(this.plan.canvasH, Math.ceil(r[3]));
    const w = x1 - x0;
    if (w <= 0 || y1 <= y0) return;
    const band = this.rowBuffer;
    const rows = Math.max(1, Math.floor(band.data.length / (4 * w)));
    const out = band.data;
    // A pixel's four bytes written as one word, in the machine's byte order.
    const words = new Uint32Array(out.buffer, out.byteOffset, out.length >> 2);
    for (let y = y0; y < y1; y += rows) {
      const h = Math.min(rows, y1 - y);
      let o = 0;
      for (let yy = y; yy < y + h; yy++) {
        let s = (yy * W + x0) * 3;
        if (LITTLE_ENDIAN) {
          for (let x = 0; x < w; x++, s += 3, o++) words[o] = (rgbData[s] | (rgbData[s + 1] << 8) | (rgbData[s + 2] << 16) | 0xff000000) >>> 0;
        } else {
          for (let x = 0; x < w; x++, s += 3, o++) words[o] = ((rgbData[s] << 24) | (rgbData[s + 1] << 16) | (rgbData[s + 2] << 8) | 0xff) >>> 0;
        }
      }
      const image = w * h * 4 === out.length ? band : new ImageData(out.slice(0, w * h * 4), w, h);
      g.putImageData(image, x0, y);
    }
  }

  private repaintBoard(frame: PlayerFrame): void {
    const g = this.context(this.boardCanvas);
    if (this.repaintAll) this.paintRgb(g, frame.board.data, [0, 0, this.plan.canvasW, this.plan.canvasH]);
    else for (const r of this.pending) this.paintRgb(g, frame.board.data, r);
    this.pending = [];
    this.repaintAll = false;
  }

  private overlayCanvas(image: ColourImage): PoolCanvas {
    let c = this.overlayCanvases.get(image);
    if (c === undefined) {
      c = imageCanvas(this.pool, image);
      this.overlayCanvases.set(image, c);
    }
    return c;
  }

  private compose(surface: BoardSurface, f: PlayerFrame): void {
    const plan = this.plan;
    const { width: W, height: H, canvasW, canvasH } = plan;
    const look = this.payload.look;
    const view = viewAt(plan, f.scene, f.frame);
    const rect = cameraRect(plan, look.camera, look.pace, f.scene, f.frame, f.motion, f.inTransition, view);
    const t = viewTransform(plan, view, rect);
    const mixed = f.inTransition && f.transition !== 'erase' && f.transition !== 'cut';
    const off = mixed ? this.pool.take(W, H) : null;
    const g = off === null ? surface.context : off.context;
    try {
      g.save();
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.globalAlpha = 1;
      g.globalCompositeOperation = 'source-over';
      g.clearRect(0, 0, W, H);
      g.setTransform(t.sx, 0, 0, t.sy, t.ox, t.oy);
      g.imageSmoothingEnabled = true;
      g.imageSmoothingQuality = 'high';
      g.drawImage(this.boardCanvas, 0, 0);
      for (const o of f.overlays) {
        g.globalAlpha = o.alpha >= 0.999 ? 1 : Math.max(0, o.alpha);
        g.drawImage(this.overlayCanvas(o.image), o.x, o.y, o.w, o.h);
      }
      g.globalAlpha = 1;
      if (f.erase !== null) this.drawErase(g, f.erase, canvasW, canvasH);
      g.restore();
      if (off !== null) drawTransition(surface.context, f.transition, (f.transitionFrame + 1) / f.transitionFrames, off.canvas, this.cleanFrame, W, H, this.pool);
    } finally {
      if (off !== null) this.pool.give(off.canvas);
    }
    if (f.tip !== null && !f.inTransition && look.hand_style !== 'none') {
      this.drawHand(surface.context, [f.tip[0] * t.sx + t.ox, f.tip[1] * t.sy + t.oy], W, H);
    }
  }

  private drawErase(g: PoolContext, e: number, cw: number, ch: number): void {
    const q = smoothstep(e);
    const r = Math.trunc(0.2 * cw);
    const X = Math.trunc(-r + q * (cw + 2 * r));
    if (X <= 0) return;
    const F = Math.max(12, Math.trunc(0.06 * cw));
    const solid = Math.max(0, Math.min(cw, X - F));
    if (solid > 0) g.drawImage(this.cleanCanvas, 0, 0, solid, ch, 0, 0, solid, ch);
    const end = Math.min(cw, X);
    for (let x = solid; x < end; x++) {
      const k = X - 1 - x;
      g.globalAlpha = F <= 1 ? 1 : 1 - (1 - k / (F - 1)) ** 1.6;
      g.drawImage(this.cleanCanvas, x, 0, 1, ch, x, 0, 1, ch);
    }
    g.globalAlpha = 1;
    const eraser = this.eraserSprite(ch);
    const y = Math.trunc(ch * (0.52 - 0.06 * Math.sin(Math.PI * q)));
    g.save();
    g.translate(X, y);
    g.rotate((-7 * Math.PI) / 180);
    g.drawImage(eraser.canvas, -eraser.w / 2, -eraser.h / 2, eraser.w, eraser.h);
    g.restore();
  }

  /** The eraser drawn at three times its size and reduced. */
  private eraserSprite(canvasH: number): { canvas: PoolCanvas; w: number; h: number } {
    if (this.eraser !== null) return this.eraser;
    const e = eraserShape(canvasH, isDark(this.style.bg));
    const w = e.length + 2 * e.margin;
    const h = e.height + 2 * e.margin;
    const big = this.pool.take(3 * w, 3 * h);
    const b = big.context;
    const [felt, body, face, stripe] = e.colours;
    const x = 3 * e.margin;
    const y = 3 * e.margin;
    const L = 3 * e.length;
    const T = 3 * e.height;
    const round = (rx: number, ry: number, rw: number, rh: number, rr: number, colour: Rgb) => {
      b.beginPath();
      b.roundRect(rx, ry, rw, rh, rr);
      b.fillStyle = rgb(colour);
      b.fill();
    };
    round(x, y, L, T * 0.66, T * 0.16, body);
    round(x + L * 0.08, y + T * 0.14, L * 0.84, T * 0.32, T * 0.08, face);
    b.fillStyle = rgb(stripe);
    b.fillRect(x + L * 0.08, y + T * 0.27, L * 0.84, Math.max(3, T * 0.05));
    round(x + T * 0.04, y + T * 0.6, L - T * 0.08, T * 0.4, T * 0.06, felt);
    const small = this.take(w, h);
    small.context.imageSmoothingEnabled = true;
    small.context.imageSmoothingQuality = 'high';
    small.context.drawImage(big.canvas, 0, 0, w, h);
    this.pool.give(big.canvas);
    this.eraser = { canvas: small.canvas, w, h };
    return this.eraser;
  }

  private handSprite(H: number) {
    if (this.hand !== null) return this.hand;
    const look = this.payload.look;
    const pen = look.pen_style ?? this.style.pen;
    const sprite = handSprite(H, pen, { showHand: look.hand_style !== 'pen', skinTone: look.skin_tone, sleeve: look.sleeve, leftHanded: look.left_handed });
    const own = this.take(sprite.width, sprite.height);
    const g = own.context;
    g.lineJoin = 'round';
    g.lineCap = 'round';
    for (const op of sprite.ops) {
      if (op.op === 'poly') {
        fillPolygon(g, op.points);
        g.fillStyle = rgb(op.fill);
        g.fill();
        if (op.outline > 0) {
          g.strokeStyle = rgb(OUTLINE);
          g.lineWidth = op.outline;
          g.stroke();
        }
      } else if (op.op === 'line') {
        g.beginPath();
        g.moveTo(op.a[0], op.a[1]);
        g.lineTo(op.b[0], op.b[1]);
        g.strokeStyle = rgb(op.color);
        g.lineWidth = op.width;
        g.stroke();
      } else {
        g.beginPath();
        g.ellipse(op.c[0], op.c[1], op.rx, op.ry, op.angle, 0, 2 * Math.PI);
        g.fillStyle = rgb(op.fill);
        g.fill();
      }
    }
    // The shadow: the sprite's shape tinted and blurred by the shadow radius.
    const pad = 3 * sprite.shadowRadius;
    const tint = this.pool.take(sprite.width, sprite.height);
    tint.context.drawImage(own.canvas, 0, 0);
    tint.context.globalCompositeOperation = 'source-in';
    tint.context.fillStyle = 'rgb(18,20,26)';
    tint.context.fillRect(0, 0, sprite.width, sprite.height);
    const shadow = this.take(sprite.width + 2 * pad, sprite.height + 2 * pad);
    shadow.context.filter = `blur(${sprite.shadowRadius}px)`;
    shadow.context.drawImage(tint.canvas, pad, pad);
    shadow.context.filter = 'none';
    this.pool.give(tint.canvas);
    this.hand = { sprite, canvas: own.canvas, shadow: shadow.canvas, pad };
    return this.hand;
  }

  private drawHand(g: PoolContext, tip: Pt, W: number, H: number): void {
    const hand = this.handSprite(H);
    const place = placeHand(hand.sprite, tip, W, H);
    g.save();
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.globalAlpha = 1;
    g.beginPath();
    g.rect(0, 0, W, H);
    g.clip();
    if (place.armShadow !== null) {
      const o = place.armShadow.offset;
      fillPolygon(g, place.armShadow.points.map(([x, y]) => [x + o, y + o] as const));
      g.fillStyle = `rgba(18,20,26,${58 / 255})`;
      g.fill();
    }
    for (const part of place.arm) {
      fillPolygon(g, part.points);
      g.fillStyle = rgb(part.fill);
      g.fill();
    }
    g.globalAlpha = 0.3;
    g.drawImage(hand.shadow, place.x - hand.pad + place.shadowOffset, place.y - hand.pad + place.shadowOffset);
    g.globalAlpha = 1;
    g.drawImage(hand.canvas, place.x, place.y);
    g.restore();
  }
}
