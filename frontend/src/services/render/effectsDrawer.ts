// Thumbnails for the pickers: a 160 × 90 compositor draws a one-clip sample sequence of a look (effects,
// mask, blend, animation or a background on a grey shape) as a still and as a 12-frame hover strip.

import type { BlendMode, ClipAnimation, ClipEffect, ClipMask, MediaRef } from '../../model/document/project';
import { newMediaClip, newProject, newSequence, newShapeClip, newTrack } from '../../model/document/project';
import { mediaLayers, renderPlan, resolveCompounds } from '../../model/plan';
import { stillFrame, stripFrames } from '../../model/render/drawerFrames';
import { Compositor } from './compositor';
import type { Picture } from '../media/mediaLibrary';
import { drawLake, drawPark } from './sampleScenes';

export const DRAWER_CLOSED = "the effects' drawer is closed";

export interface DrawerLook {
  readonly effects: readonly ClipEffect[];
  readonly mask?: ClipMask | null;
  readonly blend?: BlendMode;
  readonly animation?: { readonly phase: 'in' | 'out' | 'loop'; readonly type: string } | null;
  /** A background look: the effects go on a grey rectangle. */
  readonly canvas?: boolean;
}

const STRIPS_KEPT = 6;
const PARK: MediaRef = { id: 'park', path: 'park', kind: 'image', durationSeconds: null } as MediaRef;
const LAKE: MediaRef = { id: 'lake', path: 'lake', kind: 'image', durationSeconds: null } as MediaRef;

function sampleSequence(look: DrawerLook) {
  const animated = look.animation ?? null;
  const common = { start: 0, duration: 40, effects: look.effects };
  const motion: ClipAnimation | null = animated === null ? null : { type: animated.type, duration: 20, params: {} };
  const top = look.canvas === true
    ? newShapeClip({ ...common, id: 'sample-look', fill: 'grey' })
    : newMediaClip({
      ...common, id: 'sample-look', mediaId: PARK.id, mask: look.mask ?? null, blend: look.blend ?? 'normal',
      ...(animated === null ? {} : { values: { scale: [0.6, 0.6] }, animations: { in: null, out: null, loop: null, [animated.phase]: motion } }),
    });
  const tracks = [{ ...newTrack('sample-top', 'video'), clips: [top] }];
  if ((look.blend ?? 'normal') !== 'normal') tracks.push({ ...newTrack('sample-under', 'video'), clips: [newMediaClip({ id: 'sample-lake', mediaId: LAKE.id, start: 0, duration: 40 })] });
  else if (animated !== null) tracks.push({ ...newTrack('sample-under', 'video'), clips: [newShapeClip({ id: 'sample-grey', fill: 'grey', start: 0, duration: 40 })] });
  const sequence = newSequence('sample', { width: 160, height: 90, fps: { numerator: 24, denominator: 1 }, tracks });
  const project = newProject('sample', { media: [PARK, LAKE], sequences: [sequence] });
  return resolveCompounds(sequence, project.sequences);
}

interface Strip {
  readonly frames: ImageBitmap[];
}

export class EffectsDrawer {
  private queue: Promise<unknown> = Promise.resolve();
  private closed = false;
  private readonly strips = new Map<string, Strip>();

  private constructor(
    private readonly compositor: Compositor,
    private readonly park: ImageBitmap,
    private readonly lake: ImageBitmap,
  ) {}

  static async open(): Promise<EffectsDrawer> {
    const [park, lake] = await Promise.all([drawPark(), drawLake()]);
    const compositor = await Compositor.create({ width: 160, height: 90, resolution: 1 });
    return new EffectsDrawer(compositor, park, lake);
  }

  /** The look's still frame. */
  still(look: DrawerLook): Promise<ImageBitmap> {
    return this.serial(async () => (await this.frames(look, [stillFrame(look)]))[0]);
  }

  /** The look's hover strip, kept under its key (the last 6 strips are kept). */
  strip(key: string, look: DrawerLook): Promise<readonly ImageBitmap[]> {
    const kept = this.strips.get(key);
    if (kept !== undefined) {
      this.strips.delete(key);
      this.strips.set(key, kept);
      return Promise.resolve(kept.frames);
    }
    return this.serial(async () => {
      const frames = await this.frames(look, stripFrames(look));
      this.strips.set(key, { frames });
      while (this.strips.size > STRIPS_KEPT) {
        const [oldest, strip] = this.strips.entries().next().value as [string, Strip];
        this.strips.delete(oldest);
        for (const frame of strip.frames) frame.close();
      }
      return frames;
    });
  }

  /** Refuses further drawing; the compositor and pictures go after the running request. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    void this.queue.finally(() => {
      this.compositor.destroy();
      this.park.close();
      this.lake.close();
      for (const strip of this.strips.values()) for (const frame of strip.frames) frame.close();
      this.strips.clear();
    });
  }

  private serial<T>(work: () => Promise<T>): Promise<T> {
    if (this.closed) return Promise.reject(new Error(DRAWER_CLOSED));
    const next = this.queue.then(() => {
      if (this.closed) throw new Error(DRAWER_CLOSED);
      return work();
    });
    this.queue = next.catch(() => undefined);
    return next;
  }

  private async frames(look: DrawerLook, frames: readonly number[]): Promise<ImageBitmap[]> {
    const sequence = sampleSequence(look);
    const out: ImageBitmap[] = [];
    for (const frame of frames) {
      const layers = renderPlan(sequence, frame);
      const pictures = new Map<string, Picture>();
      for (const layer of mediaLayers(layers)) pictures.set(layer.clipId, this.picture(layer.mediaId === LAKE.id ? this.lake : this.park));
      this.compositor.render(layers, pictures, null);
      for (let ready = this.compositor.whenReady(); ready !== null; ready = this.compositor.whenReady()) {
        await ready;
        this.compositor.render(layers, pictures, null);
      }
      out.push(await createImageBitmap(this.compositor.canvas));
    }
    this.compositor.takeProblems();
    return out;
  }

  private picture(source: ImageBitmap): Picture {
    return { source, width: source.width, height: source.height, rotation: 0, flip: false, release: () => {} };
  }
}
