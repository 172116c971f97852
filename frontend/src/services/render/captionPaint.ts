// Paints a laid-out caption card into a canvas in passes: background box, shadows, outlines, fills
// with their decorations, then emoji. The canvas maps the card's bounds at a scale.

import type { LaidCard, LaidWord } from '../../model/captions/layout';
import { splitColour, type Context2D } from './titleDraw';

const EMOJI_FONT = '"Segoe UI Emoji", "Segoe UI Symbol", sans-serif';

function place(g: Context2D, card: LaidCard, w: LaidWord, scale: number, dx = 0, dy = 0): void {
  const l = w.look;
  const left = w.rtl ? w.x - w.advance : w.x;
  const cx = left + (w.ink.right - w.ink.left) / 2;
  const cy = w.baseline + (w.ink.descent - w.ink.ascent) / 2;
  g.setTransform(scale, 0, 0, scale, -card.bounds.x * scale, -card.bounds.y * scale);
  g.translate(cx + dx, cy + dy);
  g.rotate((-l.rotation * Math.PI) / 180);
  g.translate(w.x - cx, w.baseline - cy);
  g.scale(Math.max(1e-6, l.scaleX), Math.max(1e-6, l.scaleY));
  g.font = w.font;
  g.letterSpacing = `${l.spacing}px`;
  g.direction = w.rtl ? 'rtl' : 'ltr';
  g.textAlign = w.rtl ? 'right' : 'left';
  g.textBaseline = 'alphabetic';
}

/** The word's outline shape in the current fill and stroke colour: filled, stroked, and stamped round an ellipse when uneven. */
function outlineShape(g: Context2D, w: LaidWord): void {
  const l = w.look;
  g.fillText(w.shown, 0, 0);
  const ox = l.outlineX;
  const oy = l.outlineY;
  if (ox <= 0 && oy <= 0) return;
  g.lineJoin = 'round';
  g.lineWidth = (2 * Math.min(ox, oy)) / Math.max(l.scaleX, l.scaleY, 1e-6);
  if (g.lineWidth > 0) g.strokeText(w.shown, 0, 0);
  if (Math.abs(ox - oy) >= 0.01 || Math.abs(l.scaleX - l.scaleY) >= 0.01) {
    const n = Math.min(64, Math.max(8, Math.ceil((2 * Math.PI * Math.max(ox, oy)) / 1.5)));
    for (let k = 0; k < n; k += 1) {
      const a = (2 * Math.PI * k) / n;
      g.fillText(w.shown, (ox * Math.cos(a)) / Math.max(l.scaleX, 1e-6), (oy * Math.sin(a)) / Math.max(l.scaleY, 1e-6));
    }
  }
}

function clear(g: Context2D): void {
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.clearRect(0, 0, g.canvas.width, g.canvas.height);
}

/** Draws through the scratch canvas, then copies it at an opacity with a blur. */
function viaScratch(g: Context2D, scratch: Context2D, alpha: number, blur: number, draw: (s: Context2D) => void): void {
  clear(scratch);
  draw(scratch);
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.globalAlpha = alpha;
  g.filter = blur > 0 ? `blur(${blur}px)` : 'none';
  g.drawImage(scratch.canvas, 0, 0);
  g.filter = 'none';
  g.globalAlpha = 1;
}

export function paintCaption(g: Context2D, scratch: Context2D, card: LaidCard, scale: number): void {
  clear(g);
  const visible = card.words.filter((w) => w.shown !== '' && w.look.opacity > 0);
  if (card.box !== undefined) {
    const b = card.box;
    const c = splitColour(b.colour);
    g.setTransform(scale, 0, 0, scale, -card.bounds.x * scale, -card.bounds.y * scale);
    g.globalAlpha = c.alpha;
    g.fillStyle = c.rgb;
    g.beginPath();
    g.roundRect(b.x, b.y, b.width, b.height, b.radius);
    g.fill();
    g.globalAlpha = 1;
  }
  for (const w of visible) {
    if (w.look.shadow === 0) continue;
    viaScratch(g, scratch, w.look.shadowOpacity * w.look.opacity, w.look.blur * scale, (s) => {
      place(s, card, w, scale, w.look.shadow, w.look.shadow);
      s.fillStyle = s.strokeStyle = w.look.shadowColor;
      outlineShape(s, w);
    });
  }
  for (const w of visible) {
    if (w.look.outlineX <= 0 && w.look.outlineY <= 0) continue;
    viaScratch(g, scratch, w.look.outlineOpacity * w.look.opacity, w.look.blur * scale, (s) => {
      place(s, card, w, scale);
      s.fillStyle = s.strokeStyle = w.look.outlineColor;
      outlineShape(s, w);
    });
  }
  for (const w of visible) {
    const l = w.look;
    if (w.extra?.kind === 'box-outline') {
      const left = w.rtl ? w.x - w.advance : w.x;
      const r = w.extra.reach;
      g.setTransform(scale, 0, 0, scale, -card.bounds.x * scale, -card.bounds.y * scale);
      g.globalAlpha = l.opacity;
      g.strokeStyle = w.extra.colour.slice(0, 7);
      g.lineWidth = Math.max(2, 0.07 * l.px);
      g.beginPath();
      g.roundRect(left - w.ink.left - r, w.baseline - w.ink.ascent - r, w.ink.left + w.ink.right + 2 * r, w.ink.ascent + w.ink.descent + 2 * r, 0.18 * l.px);
      g.stroke();
      g.globalAlpha = 1;
    }
    const fillWith = (s: Context2D) => {
      place(s, card, w, scale);
      if (w.extra?.kind === 'gradient') {
        const top = -w.ink.ascent / Math.max(l.scaleY, 1e-6);
        const bottom = w.ink.descent / Math.max(l.scaleY, 1e-6);
        const grad = s.createLinearGradient(0, top, 0, bottom);
        grad.addColorStop(0, mixWhite(w.extra.colour, 0.6));
        grad.addColorStop(1, w.extra.colour.slice(0, 7));
        s.fillStyle = grad;
      } else {
        s.fillStyle = l.fill;
      }
      s.fillText(w.shown, 0, 0);
      if (l.underline) {
        const width = w.advance / Math.max(l.scaleX, 1e-6);
        s.fillRect(w.rtl ? -width : 0, 0.1 * l.px, width, l.px / 14);
      }
    };
    const alpha = l.fillOpacity * l.opacity;
    if (l.blur > 0 && l.outlineX <= 0 && l.outlineY <= 0) {
      viaScratch(g, scratch, alpha, l.blur * scale, fillWith);
    } else {
      g.globalAlpha = alpha;
      fillWith(g);
      g.globalAlpha = 1;
    }
  }
  for (const w of visible) {
    if (w.extra?.kind !== 'emoji') continue;
    const left = w.rtl ? w.x - w.advance : w.x;
    const cx = left + (w.ink.right - w.ink.left) / 2;
    g.setTransform(scale, 0, 0, scale, -card.bounds.x * scale, -card.bounds.y * scale);
    g.globalAlpha = w.look.opacity;
    g.font = `${0.95 * w.look.px * w.extra.pop}px ${EMOJI_FONT}`;
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(w.extra.emoji, cx, w.baseline - w.ink.ascent - 0.62 * w.look.px);
    g.globalAlpha = 1;
  }
  g.setTransform(1, 0, 0, 1, 0, 0);
}

function mixWhite(colour: string, amount: number): string {
  const hex = colour.replace('#', '').slice(0, 6);
  const mixed = [0, 2, 4].map((i) => Math.round(parseInt(hex.slice(i, i + 2), 16) + (255 - parseInt(hex.slice(i, i + 2), 16)) * amount));
  return `#${mixed.map((v) => v.toString(16).padStart(2, '0')).join('')}`;
}
