// Draws the template cards: one compositor of 320×180, the two sample pictures, the sample sequence
// of each template, renders one at a time, and at most 8 strips kept.

import { renderPlan, mediaLayers, resolveCompounds } from '../../model/plan/renderPlan';
import type { Sequence } from '../../model/document/project';
import { catalogueTemplateLooks } from '../../model/inspector/templateLooks';
import { CARD_HEIGHT, CARD_WIDTH, sampleSequence, stillFrame, stripFrames, STRIPS_KEPT } from '../../model/inspector/templateCards';
import type { Template } from '../../model/inspector/templateCatalogue';
import type { Picture } from '../media/mediaLibrary';
import { Compositor } from '../render/compositor';
import { makeCanvas } from '../render/drawContext';

export const noTemplate = (key: string) => `no template ${key}`;

export interface CardFrames {
  readonly still: string;
  readonly strip: readonly string[];
}

function drawSample(kind: 'park' | 'lake'): Promise<ImageBitmap> {
  const canvas = makeCanvas(CARD_WIDTH, CARD_HEIGHT);
  const g = canvas.getContext('2d') as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
  const sky = g.createLinearGradient(0, 0, 0, CARD_HEIGHT);
  sky.addColorStop(0, kind === 'park' ? '#7ec8f0' : '#f4b27a');
  sky.addColorStop(1, kind === 'park' ? '#d8f0ff' : '#f7e3b5');
  g.fillStyle = sky;
  g.fillRect(0, 0, CARD_WIDTH, CARD_HEIGHT);
  g.fillStyle = kind === 'park' ? '#ffe066' : '#fff3c4';
  g.beginPath();
  g.arc(kind === 'park' ? 250 : 90, 45, 22, 0, Math.PI * 2);
  g.fill();
  if (kind === 'park') {
    g.fillStyle = '#5fb85a';
    g.fillRect(0, 120, CARD_WIDTH, 60);
    g.fillStyle = '#2f7d32';
    for (const x of [60, 140, 210]) {
      g.fillRect(x - 4, 95, 8, 28);
      g.beginPath();
      g.arc(x, 88, 20, 0, Math.PI * 2);
      g.fill();
    }
  } else {
    g.fillStyle = '#6d7f9a';
    g.beginPath();
    g.moveTo(0, 110);
    g.lineTo(80, 70);
    g.lineTo(170, 105);
    g.lineTo(250, 65);
    g.lineTo(320, 100);
    g.lineTo(320, 115);
    g.lineTo(0, 115);
    g.fill();
    g.fillStyle = '#3d7fb8';
    g.fillRect(0, 115, CARD_WIDTH, 65);
  }
  return createImageBitmap(canvas);
}

const pictureOf = (bitmap: ImageBitmap): Picture => ({ source: bitmap, width: bitmap.width, height: bitmap.height, rotation: 0, flip: false, release: () => {} });

async function dataUrl(image: ImageData): Promise<string> {
  const canvas = document.createElement('canvas');
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.getContext('2d')!.putImageData(image, 0, 0);
  return canvas.toDataURL('image/png');
}

export class CardRenderer {
  private compositor: Promise<Compositor> | null = null;
  private samples: Promise<Map<string, ImageBitmap>> | null = null;
  private queue: Promise<unknown> = Promise.resolve();
  private readonly sequences = new Map<string, { sequence: Sequence; length: number }>();
  private readonly strips = new Map<string, readonly string[]>();
  private closed = false;

  /** The card's still as a PNG data URL. */
  still(template: Template): Promise<string> {
    return this.run(async () => {
      const { length } = this.sample(template);
      return this.frame(template, stillFrame(template, length));
    });
  }

  /** The still and the strip of 12 frames; the 8 latest strips are kept. */
  frames(template: Template): Promise<CardFrames> {
    return this.run(async () => {
      const { length } = this.sample(template);
      const still = await this.frame(template, stillFrame(template, length));
      let strip = this.strips.get(template.key);
      if (strip === undefined) {
        const made: string[] = [];
        for (const f of stripFrames(length)) made.push(await this.frame(template, f));
        strip = made;
        this.strips.set(template.key, strip);
        while (this.strips.size > STRIPS_KEPT) this.strips.delete(this.strips.keys().next().value!);
      }
      return { still, strip };
    });
  }

  async destroy(): Promise<void> {
    this.closed = true;
    await this.queue.catch(() => {});
    const compositor = await this.compositor?.catch(() => null);
    compositor?.destroy();
    for (const bitmap of (await this.samples?.catch(() => null))?.values() ?? []) bitmap.close();
    this.strips.clear();
    this.sequences.clear();
  }

  private run<T>(work: () => Promise<T>): Promise<T> {
    const next = this.queue.then(() => {
      if (this.closed) throw new Error('the templates\' drawer is not open');
      return work();
    });
    this.queue = next.catch(() => {});
    return next;
  }

  private sample(template: Template) {
    let made = this.sequences.get(template.key);
    if (made === undefined) {
      made = sampleSequence(template, catalogueTemplateLooks(30));
      this.sequences.set(template.key, made);
    }
    return made;
  }

  private async frame(template: Template, frame: number): Promise<string> {
    this.compositor ??= Compositor.create({ width: CARD_WIDTH, height: CARD_HEIGHT, resolution: 1 });
    this.samples ??= Promise.all([drawSample('park'), drawSample('lake')]).then(([park, lake]) => new Map([['sample-park', park], ['sample-lake', lake]]));
    const [compositor, samples] = await Promise.all([this.compositor, this.samples]);
    const { sequence } = this.sample(template);
    const layers = renderPlan(resolveCompounds(sequence, [sequence]), frame);
    const pictures = new Map<string, Picture>();
    for (const layer of mediaLayers(layers)) {
      const bitmap = samples.get(layer.mediaId);
      if (bitmap !== undefined) pictures.set(layer.clipId, pictureOf(bitmap));
    }
    await compositor.prepare(pictures);
    compositor.render(layers, pictures, sequence.background);
    for (let ready = compositor.whenReady(); ready !== null; ready = compositor.whenReady()) {
      await ready;
      compositor.render(layers, pictures, sequence.background);
    }
    return dataUrl(await compositor.snapshot());
  }
}
