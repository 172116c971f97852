// Paints a laid-out title on a 2D canvas: background, highlight, shadows, glow, outlines, fill,
// underlines, the shine band and the caret, each layer drawn once per group of pieces that share
// an opacity and a blur: blurred groups of plain shapes as the canvas's shadow of them, others
// through a scratch canvas where the group's copy needs one.

import type { Paint, TextStyle } from '../../model/document/project';
import { hash2 } from '../../model/catalogues';
import { combineTextLooks, NEUTRAL_TEXT_LOOK, type PlayingTextAnimation, type TextLook } from '../../model/catalogues/textAnimations';
import type { Box, TitleLayout } from '../../model/titles/layout';
import { playingLook, type LookedPiece } from '../../model/titles/pieces';

export type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

export interface TitleDrawing {
  readonly layout: TitleLayout;
  readonly style: TextStyle;
  readonly px: number;
  readonly font: string;
  readonly pieces: readonly LookedPiece[];
  readonly playing: readonly PlayingTextAnimation[];
  readonly frame: number;
  readonly origin: { readonly x: number; readonly y: number };
  readonly scale: number;
}

const SCRAMBLE = 'ABCDEFGHJKLMNPQRSTUVWXYZ0123456789#%&@$';
const HIGHLIGHT = 'rgba(255, 214, 10, 0.85)';

/** "#rrggbb" of a colour and its alpha 0..1. */
export function splitColour(colour: string): { rgb: string; alpha: number } {
  return { rgb: colour.slice(0, 7), alpha: colour.length === 9 ? parseInt(colour.slice(7), 16) / 255 : 1 };
}

export function fillVisible(fill: Paint): boolean {
  return !(fill.kind === 'solid' && splitColour(fill.colour).alpha === 0);
}

interface Shown {
  readonly piece: LookedPiece;
  readonly text: string;
}

function shownText(piece: LookedPiece, frame: number): string {
  const s = piece.combined.scramble;
  if (s <= 0 || piece.text.trim() === '') return piece.text;
  return hash2(piece.letter, 41) < s ? SCRAMBLE[Math.floor(hash2(piece.letter, 43 + Math.floor(frame / 2)) * 39)]! : piece.text;
}

const clipped = (piece: LookedPiece) => piece.looks.some(({ look }) => look.masked || look.clipLeft > 0 || look.clipRight < 1 || look.clipTop > 0 || look.clipBottom < 1);
const slides = (piece: LookedPiece) => piece.looks.every(({ look }) => look.rotation === 0 && look.skew === 0 && look.scaleX === 1 && look.scaleY === 1);

/**
 * Runs a drawing of one piece inside its looks' clips and moves, about each look's box centre; a
 * piece that only slides is drawn at its offset, without a saved state and a transform.
 */
function withPiece(g: Context2D, piece: LookedPiece, px: number, draw: (dx: number, dy: number) => void): void {
  if (slides(piece) && !clipped(piece)) {
    let [dx, dy] = [0, 0];
    for (const { look } of piece.looks) [dx, dy] = [dx + look.x * px, dy + look.y * px];
    draw(dx, dy);
    return;
  }
  g.save();
  for (const { look, box } of piece.looks) {
    if (look.masked || look.clipLeft > 0 || look.clipRight < 1 || look.clipTop > 0 || look.clipBottom < 1) {
      g.beginPath();
      g.rect(box.x + box.width * look.clipLeft, box.y + box.height * look.clipTop,
        box.width * Math.max(0, look.clipRight - look.clipLeft), box.height * Math.max(0, look.clipBottom - look.clipTop));
      g.clip();
    }
    if (look.x === 0 && look.y === 0 && look.rotation === 0 && look.skew === 0 && look.scaleX === 1 && look.scaleY === 1) continue;
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    g.translate(cx + look.x * px, cy + look.y * px);
    if (look.rotation !== 0) g.rotate((look.rotation * Math.PI) / 180);
    if (look.skew !== 0) g.transform(1, 0, -Math.tan((look.skew * Math.PI) / 180), 1, 0, 0);
    g.scale(look.scaleX === 0 ? 0.000001 : look.scaleX, look.scaleY === 0 ? 0.000001 : look.scaleY);
    g.translate(-cx, -cy);
  }
  draw(0, 0);
  g.restore();
}

/** The colour a blurred group may be cast as a shadow in: when each piece is one unclipped shape (a clip must cut before the blur). */
const shadowable = (items: readonly Shown[], colour: string, shapes: number): string | null =>
  (shapes <= 1 && !items.some((s) => clipped(s.piece)) ? colour : null);

function groupBy(shown: readonly Shown[], key: (s: Shown) => [number, number] | null): { opacity: number; blur: number; items: Shown[] }[] {
  const groups = new Map<string, { opacity: number; blur: number; items: Shown[] }>();
  for (const s of shown) {
    const k = key(s);
    if (k === null || k[0] <= 0) continue;
    const id = `${k[0]}|${k[1]}`;
    let group = groups.get(id);
    if (group === undefined) groups.set(id, (group = { opacity: k[0], blur: k[1], items: [] }));
    group.items.push(s);
  }
  return [...groups.values()];
}

function paintOf(g: Context2D, fill: Paint, ink: Box): string | CanvasGradient {
  if (fill.kind === 'solid') return fill.colour;
  const cx = ink.x + ink.width / 2;
  const cy = ink.y + ink.height / 2;
  let gradient: CanvasGradient;
  if (fill.kind === 'linear') {
    const a = (fill.angle * Math.PI) / 180;
    const half = (Math.abs(Math.cos(a)) * ink.width + Math.abs(Math.sin(a)) * ink.height) / 2;
    gradient = g.createLinearGradient(cx - Math.cos(a) * half, cy - Math.sin(a) * half, cx + Math.cos(a) * half, cy + Math.sin(a) * half);
  } else {
    gradient = g.createRadialGradient(cx, cy, 0, cx, cy, Math.hypot(ink.width, ink.height) / 2);
  }
  for (const stop of fill.stops) gradient.addColorStop(Math.min(1, Math.max(0, stop.at)), stop.colour);
  return gradient;
}

class Painter {
  private readonly width: number;
  private readonly height: number;

  constructor(private readonly target: Context2D, private readonly scratch: Context2D, private readonly d: TitleDrawing, private readonly shadows: boolean) {
    this.width = target.canvas.width;
    this.height = target.canvas.height;
  }

  private place(g: Context2D): void {
    const { scale: S, origin } = this.d;
    g.setTransform(S, 0, 0, S, origin.x * S, origin.y * S);
    g.font = this.d.font;
    g.letterSpacing = `${this.d.style.letterSpacing * this.d.px}px`;
    g.textAlign = 'left';
    g.textBaseline = 'alphabetic';
    g.lineJoin = 'round';
  }

  /**
   * Paints one group: straight onto the target at the group's opacity when it has no blur (pieces
   * of a group do not overlap, so that equals copying them at once), else through the scratch canvas.
   */
  copy(opacity: number, blur: number, paint: (g: Context2D) => void, needsScratch = false, area: [number, number, number, number] | null = null,
    shadowColour: string | null = null): void {
    if (opacity <= 0) return;
    const t = this.target;
    if (blur <= 0 && !needsScratch) {
      t.save();
      t.globalAlpha = Math.min(1, opacity);
      paint(t);
      t.restore();
      return;
    }
    if (shadowColour !== null && !needsScratch && this.shadows) {
      this.castShadow(opacity, blur, paint, shadowColour);
      return;
    }
    const s = this.scratch;
    const [x, y, w, h] = area ?? [0, 0, this.width, this.height];
    s.setTransform(1, 0, 0, 1, 0, 0);
    s.clearRect(x, y, w, h);
    this.place(s);
    paint(s);
    t.save();
    t.setTransform(1, 0, 0, 1, 0, 0);
    t.globalAlpha = Math.min(1, opacity);
    if (blur > 0) t.filter = `blur(${blur}px)`;
    t.drawImage(s.canvas, x, y, w, h, x, y, w, h);
    t.restore();
  }

  /**
   * Paints a blurred group as the canvas's own shadow of its drawing, with the shapes themselves
   * moved off the canvas: no scratch copy and no filtered layer the size of the canvas, which cost
   * tens of milliseconds each in software. A shadow blur of 2b is a Gaussian of deviation b, as
   * blur(b) is; it is used only where each piece is one opaque shape of one colour.
   */
  private castShadow(opacity: number, blur: number, paint: (g: Context2D) => void, colour: string): void {
    const t = this.target;
    const { scale: S, origin } = this.d;
    const away = 2 * (this.width + this.height) + 4 * blur + 1000;
    t.save();
    t.setTransform(S, 0, 0, S, origin.x * S - away, origin.y * S);
    t.globalAlpha = Math.min(1, opacity);
    t.shadowColor = colour;
    t.shadowBlur = 2 * blur;
    t.shadowOffsetX = away;
    t.shadowOffsetY = 0;
    paint(t);
    t.restore();
  }

  /**
   * The device rectangle a group's drawing stays in: its pieces' boxes widened by the room the
   * title keeps around its block; the whole canvas when a piece moves further than that.
   */
  area(items: readonly Shown[], blur: number): [number, number, number, number] | null {
    const { px, scale: S, origin } = this.d;
    const room = 2 * px;
    if (items.some((i) => i.piece.looks.some(({ look }) => Math.abs(look.x) > 1 || Math.abs(look.y) > 1 || look.rotation !== 0 || look.scaleX > 1.5 || look.scaleY > 1.5))) return null;
    let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
    for (const { piece } of items) {
      x0 = Math.min(x0, piece.box.x);
      y0 = Math.min(y0, piece.box.y);
      x1 = Math.max(x1, piece.box.x + piece.box.width);
      y1 = Math.max(y1, piece.box.y + piece.box.height);
    }
    const pad = room * S + 3 * blur;
    const left = Math.max(0, Math.floor((x0 + origin.x) * S - pad));
    const top = Math.max(0, Math.floor((y0 + origin.y) * S - pad));
    const right = Math.min(this.width, Math.ceil((x1 + origin.x) * S + pad));
    const bottom = Math.min(this.height, Math.ceil((y1 + origin.y) * S + pad));
    return right > left && bottom > top ? [left, top, right - left, bottom - top] : null;
  }

  run(): void {
    const { d, target } = this;
    const { style, px, layout, scale: S } = d;
    target.setTransform(1, 0, 0, 1, 0, 0);
    target.clearRect(0, 0, this.width, this.height);
    this.place(target);
    const shown: Shown[] = d.pieces
      .filter((p) => p.combined.opacity > 0 && p.text.trim() !== '')
      .map((piece) => ({ piece, text: shownText(piece, d.frame) }));
    if (shown.length === 0) return;
    const h = Math.max(0, ...style.strokes.map((s) => s.width));
    const visibleFill = fillVisible(style.fill);
    const blurOf = (extra: number, p: LookedPiece) => (extra + p.combined.blur * px) * S;
    const text = (g: Context2D, s: Shown, dx: number, dy: number, strokeWidth: number, fill: boolean) => {
      withPiece(g, s.piece, px, (mx, my) => {
        if (strokeWidth > 0) {
          g.lineWidth = strokeWidth;
          g.strokeText(s.text, s.piece.x + dx + mx, s.piece.baseline + dy + my);
        }
        if (fill) g.fillText(s.text, s.piece.x + dx + mx, s.piece.baseline + dy + my);
      });
    };

    if (style.background !== null) this.background(style.background, blurOf);

    for (const group of groupBy(shown, (s) => (s.piece.combined.highlight > 0 ? [s.piece.combined.opacity, 0] : null))) {
      this.copy(group.opacity, 0, (g) => {
        g.fillStyle = HIGHLIGHT;
        for (const s of group.items) {
          const box = s.piece.box;
          withPiece(g, s.piece, px, (mx, my) => g.fillRect(box.x - 0.08 * px + mx, box.y + 0.15 * box.height + my, (box.width + 0.16 * px) * s.piece.combined.highlight, 0.8 * box.height));
        }
      });
    }

    for (const shadow of style.shadows) {
      const { rgb, alpha } = splitColour(shadow.colour);
      for (const group of groupBy(shown, (s) => [alpha * s.piece.combined.opacity, blurOf(shadow.blur * px, s.piece)])) {
        this.copy(group.opacity, group.blur, (g) => {
          g.fillStyle = rgb;
          g.strokeStyle = rgb;
          for (const s of group.items) text(g, s, shadow.x * px, shadow.y * px, h > 0 ? 2 * h * px : 0, visibleFill);
        }, false, Math.abs(shadow.x) + Math.abs(shadow.y) + h > 1 ? null : this.area(group.items, group.blur),
        shadowable(group.items, rgb, (h > 0 ? 1 : 0) + (visibleFill ? 1 : 0)));
      }
    }

    const glowColour = style.glow?.colour.slice(0, 7) ?? (style.fill.kind === 'solid' ? style.fill.colour.slice(0, 7) : '#ffffff');
    const r = (style.glow?.radius ?? 0.3) * px;
    const strength = (p: LookedPiece) => Math.min(1, (style.glow?.strength ?? 0) + p.combined.glow);
    for (const group of groupBy(shown, (s) => (strength(s.piece) > 0 ? [strength(s.piece) * s.piece.combined.opacity, blurOf(r, s.piece)] : null))) {
      this.copy(group.opacity, group.blur, (g) => {
        g.fillStyle = glowColour;
        g.strokeStyle = glowColour;
        for (const s of group.items) text(g, s, 0, 0, 2 * (h * px + 0.35 * r), visibleFill);
      }, false, h + 0.35 * r / px > 1 ? null : this.area(group.items, group.blur), shadowable(group.items, glowColour, visibleFill ? 2 : 1));
    }

    for (const stroke of style.strokes) {
      if (stroke.width <= 0) continue;
      const { rgb, alpha } = splitColour(stroke.colour);
      for (const group of groupBy(shown, (s) => [alpha * s.piece.combined.opacity, blurOf(0, s.piece)])) {
        this.copy(group.opacity, group.blur, (g) => {
          g.strokeStyle = rgb;
          for (const s of group.items) text(g, s, 0, 0, 2 * stroke.width * px, false);
        }, false, null, shadowable(group.items, rgb, 1));
      }
    }

    const plainFill = style.fill.kind === 'solid' ? style.fill.colour : null;
    const underlines = (items: readonly Shown[]) => style.underline || items.some((s) => s.piece.combined.underline >= 0);
    for (const group of groupBy(shown, (s) => [s.piece.combined.opacity, blurOf(0, s.piece)])) {
      const sweep = group.items[0]!.piece.combined.sweep;
      this.copy(group.opacity, group.blur, (g) => {
        const paint = paintOf(g, style.fill, layout.ink);
        g.fillStyle = paint;
        const bar = Math.max(1, px / 14);
        const underlined = new Set<number>();
        for (const s of group.items) {
          if (visibleFill) text(g, s, 0, 0, 0, true);
          const box = s.piece.box;
          if (style.underline) withPiece(g, s.piece, px, (mx, my) => g.fillRect(box.x + mx, s.piece.baseline + 0.1 * px + my, box.width, bar));
          const u = s.piece.combined.underline;
          if (u >= 0 && !underlined.has(s.piece.line)) {
            underlined.add(s.piece.line);
            const line = layout.lines[s.piece.line]!;
            g.fillRect(line.x, line.baseline + 0.1 * px, line.advance * u, bar);
          }
        }
        if (sweep > -1) this.sweep(g, sweep);
      }, sweep > -1, null, plainFill === null || !visibleFill ? null : shadowable(group.items, plainFill, underlines(group.items) ? 2 : 1));
    }

    this.caret(shown);
  }

  private background(bg: NonNullable<TextStyle['background']>, blurOf: (extra: number, p: LookedPiece) => number): void {
    const { d } = this;
    const { layout, px } = d;
    let whole: TextLook = NEUTRAL_TEXT_LOOK;
    for (const p of d.playing) if (p.animation.unit === 'whole') whole = combineTextLooks(whole, playingLook(p, { index: 0, count: 1 }));
    const { rgb, alpha } = splitColour(bg.colour);
    const padX = bg.padX * px;
    const padY = bg.padY * px;
    const boxes: Box[] = bg.shape === 'box'
      ? [layout.ink]
      : layout.lines.filter((l) => l.text !== '').map((l) => ({
        x: l.x - l.ink.left, y: l.baseline - l.ink.ascent, width: l.ink.left + l.ink.right, height: l.ink.ascent + l.ink.descent,
      }));
    const blur = blurOf(0, { combined: whole } as LookedPiece);
    this.copy(alpha * whole.opacity, blur, (g) => {
      g.fillStyle = rgb;
      g.beginPath();
      for (const b of boxes) g.roundRect(b.x - padX, b.y - padY, b.width + 2 * padX, b.height + 2 * padY, bg.radius * px);
      g.fill();
    }, false, null, rgb);
  }

  private sweep(g: Context2D, sweep: number): void {
    const { layout, px } = this.d;
    const cx = layout.width * sweep;
    const band = g.createLinearGradient(cx - px, 0, cx + px, 0);
    band.addColorStop(0, 'rgba(255, 255, 255, 0)');
    band.addColorStop(0.5, 'rgba(255, 255, 255, 0.85)');
    band.addColorStop(1, 'rgba(255, 255, 255, 0)');
    g.save();
    g.globalCompositeOperation = 'source-atop';
    g.fillStyle = band;
    g.fillRect(cx - px, -px, 2 * px, layout.height + 2 * px);
    g.restore();
  }

  private caret(shown: readonly Shown[]): void {
    const { d } = this;
    const typing = d.playing.some((p) => p.animation.caret && p.phase !== 'loop' && p.progress < 1);
    const last = shown.at(-1);
    if (!typing || last === undefined) return;
    const box = last.piece.box;
    const g = this.target;
    g.fillStyle = d.style.fill.kind === 'solid' ? d.style.fill.colour : '#ffffff';
    g.fillRect(box.x + box.width + 0.05 * d.px, box.y + 0.12 * box.height, Math.max(1, 0.06 * d.px), 0.76 * box.height);
  }
}

/**
 * Clears the target and paints the title; the scratch canvas must be the target's size. Without
 * shadows every blurred group goes through the scratch canvas and a blur filter (the slow path the
 * shadows are compared with).
 */
export function drawTitle(target: Context2D, scratch: Context2D, drawing: TitleDrawing, shadows = true): void {
  new Painter(target, scratch, drawing, shadows).run();
}
