// The Transitions tab's card pictures: a 160 × 90 compositor of its own plays each transition between
// two built-in sample pictures, "evening" and "lake". Requests run one after another.

import { newMediaClip, newSequence, newTrack } from '../../model/document/project';
import { layersAt, resolveCompounds } from '../../model/plan';
import { Compositor, type Pictures } from './compositor';
import { makeCanvas } from './drawContext';

export const DRAWER_CLOSED = 'the transitions\' drawer is closed';
export const CARD_WIDTH = 160;
export const CARD_HEIGHT = 90;
const STILL_FRAME = 25;
const STRIPS_KEPT = 6;
/** The 12 frames of a card's strip: 14 + round((k + 0.5) × 24 ÷ 12) − 1. */
export const STRIP_FRAMES: readonly number[] = Array.from({ length: 12 }, (_, k) => 14 + Math.round(((k + 0.5) * 24) / 12) - 1);

export interface TransitionsDrawer {
  still(key: string): Promise<ImageBitmap>;
  strip(key: string): Promise<ImageBitmap[]>;
  close(): void;
}

type Canvas2D = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;

function paint(draw: (g: Canvas2D, w: number, h: number) => void): Promise<ImageBitmap> {
  const canvas = makeCanvas(320, 180);
  const g = canvas.getContext('2d') as Canvas2D | null;
  if (g === null) throw new Error('no 2D canvas to draw the sample pictures on');
  draw(g, 320, 180);
  return createImageBitmap(canvas);
}

function evening(g: Canvas2D, w: number, h: number): void {
  const sky = g.createLinearGradient(0, 0, 0, h);
  sky.addColorStop(0, '#f08a4b');
  sky.addColorStop(1, '#d9465f');
  g.fillStyle = sky;
  g.fillRect(0, 0, w, h);
  g.fillStyle = '#ffe08a';
  g.beginPath();
  g.arc(0.7 * w, 0.55 * h, 0.2 * h, 0, 2 * Math.PI);
  g.fill();
  g.fillStyle = '#4a2040';
  g.beginPath();
  g.moveTo(0, h);
  g.lineTo(0, 0.62 * h);
  g.quadraticCurveTo(0.3 * w, 0.45 * h, 0.55 * w, 0.7 * h);
  g.quadraticCurveTo(0.8 * w, 0.85 * h, w, 0.66 * h);
  g.lineTo(w, h);
  g.closePath();
  g.fill();
  g.fillStyle = '#ffd166';
  for (let x = 0.05 * w; x < w; x += 0.14 * w) g.fillRect(x, 0.9 * h, 0.07 * w, 0.03 * h);
}

function lake(g: Canvas2D, w: number, h: number): void {
  const sky = g.createLinearGradient(0, 0, 0, 0.6 * h);
  sky.addColorStop(0, '#1f5fa8');
  sky.addColorStop(1, '#8fd3f0');
  g.fillStyle = sky;
  g.fillRect(0, 0, w, 0.6 * h);
  g.fillStyle = '#2a9d8f';
  g.fillRect(0, 0.6 * h, w, 0.4 * h);
  g.fillStyle = '#173a2e';
  g.beginPath();
  g.ellipse(0.3 * w, 0.6 * h, 0.2 * w, 0.1 * h, 0, Math.PI, 2 * Math.PI);
  g.fill();
  g.fillStyle = '#f8f9fa';
  g.beginPath();
  g.moveTo(0.72 * w, 0.25 * h);
  g.lineTo(0.72 * w, 0.72 * h);
  g.lineTo(0.88 * w, 0.72 * h);
  g.closePath();
  g.fill();
  g.fillStyle = '#e9f5f2';
  for (let y = 0.78 * h; y < h; y += 0.07 * h) g.fillRect(0.1 * w, y, 0.8 * w, 0.012 * h);
}

/** The sample sequence of a card: "evening" then "lake", 26 frames each, the transition on both sides of the cut. */
function sampleSequence(key: string) {
  const transition = { type: key, duration: 12, params: {} };
  const sequence = newSequence('card', {
    width: CARD_WIDTH,
    height: CARD_HEIGHT,
    tracks: [{
      ...newTrack('card-track', 'video'),
      clips: [
        newMediaClip({ id: 'evening', mediaId: 'evening', start: 0, duration: 26, transitionOut: transition }),
        newMediaClip({ id: 'lake', mediaId: 'lake', start: 26, duration: 26, transitionIn: transition }),
      ],
    }],
  });
  return resolveCompounds(sequence, [sequence]);
}

export async function openTransitionsDrawer(): Promise<TransitionsDrawer> {
  const [eveningPicture, lakePicture] = await Promise.all([paint(evening), paint(lake)]);
  const picture = (source: ImageBitmap) => ({ source, width: source.width, height: source.height, rotation: 0 as const, flip: false, release: () => {} });
  const pictures: Pictures = new Map([['evening', picture(eveningPicture)], ['lake', picture(lakePicture)]]);
  let compositor: Compositor;
  try {
    compositor = await Compositor.create({ width: CARD_WIDTH, height: CARD_HEIGHT, resolution: 1 });
  } catch (error) {
    eveningPicture.close();
    lakePicture.close();
    throw error;
  }
  let closed = false;
  let queue: Promise<unknown> = Promise.resolve();
  const strips = new Map<string, Promise<ImageBitmap[]>>();

  const frames = (key: string, list: readonly number[]): Promise<ImageBitmap[]> => {
    const run = queue.then(async () => {
      if (closed) throw new Error(DRAWER_CLOSED);
      const sequence = sampleSequence(key);
      const out: ImageBitmap[] = [];
      for (const frame of list) {
        compositor.render(layersAt(sequence, frame), pictures, sequence.background);
        out.push(await createImageBitmap(await compositor.snapshot()));
      }
      return out;
    });
    queue = run.catch(() => {});
    return run;
  };

  const closeStrip = (kept: Promise<ImageBitmap[]>) => void kept.then((list) => list.forEach((b) => b.close()), () => {});

  return {
    still: async (key) => (await frames(key, [STILL_FRAME]))[0],
    strip: (key) => {
      const kept = strips.get(key);
      if (kept !== undefined) {
        strips.delete(key);
        strips.set(key, kept);
        return kept;
      }
      const made = frames(key, STRIP_FRAMES);
      strips.set(key, made);
      made.catch(() => {
        if (strips.get(key) === made) strips.delete(key);
      });
      while (strips.size > STRIPS_KEPT) {
        const [oldest, list] = strips.entries().next().value as [string, Promise<ImageBitmap[]>];
        strips.delete(oldest);
        closeStrip(list);
      }
      return made;
    },
    close: () => {
      if (closed) return;
      closed = true;
      for (const list of strips.values()) closeStrip(list);
      strips.clear();
      void queue.then(() => {
        compositor.destroy();
        eveningPicture.close();
        lakePicture.close();
      });
    },
  };
}
