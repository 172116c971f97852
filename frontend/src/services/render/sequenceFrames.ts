// Draws chosen frames of a sequence through a compositor: the render plan at the frame, each video
// clip's pictures read in order (reopened only when asked to go back), stills decoded once, and the
// background picture. Tests, benchmarks and the export draw with it.

import type { MediaClip, ProjectDocument, Sequence } from '../../model/document/project';
import { resolveCompounds, renderPlan, mediaLayers } from '../../model/plan/renderPlan';
import { videoPlan, type VideoSpan } from '../../model/plan/mediaPlan';
import type { ResolvedSequence } from '../../model/plan/timeline';
import type { FrameReader, FrameSource, FramedPicture, PlayerMedia } from '../media/frameSources';
import type { Picture } from '../media/mediaLibrary';
import { BACKDROP, type Compositor } from './compositor';

export const noSequence = (id: string): string => `the project has no sequence "${id}"`;
export const unreadPicture = (reason: string): string => `A clip's picture could not be read (${reason}), so the clip is left out.`;

const reasonOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** One clip's pictures in order: the current and the next frame of its stream. */
class InOrder {
  private reader: FrameReader | null = null;
  private current: FramedPicture | null = null;
  private next: FramedPicture | null = null;
  private from = -1;

  constructor(private readonly source: FrameSource) {}

  async at(local: number): Promise<Picture | null> {
    if (this.reader === null || local < this.from || (this.current !== null && local < this.current.local)) await this.open(local);
    while (this.next !== null && this.next.local <= local) {
      if (this.current !== null) this.source.release(this.current.frame);
      this.current = this.next;
      this.next = await this.reader!.next();
    }
    return this.current?.frame ?? null;
  }

  async close(): Promise<void> {
    for (const held of [this.current, this.next]) if (held !== null) this.source.release(held.frame);
    this.current = this.next = null;
    await this.reader?.close();
    this.reader = null;
    this.source.dispose();
  }

  private async open(local: number): Promise<void> {
    for (const held of [this.current, this.next]) if (held !== null) this.source.release(held.frame);
    await this.reader?.close();
    this.from = local;
    this.reader = this.source.open(local);
    this.current = await this.reader.next();
    this.next = this.current === null ? null : await this.reader.next();
  }
}

export interface SequenceFramesOptions {
  readonly project: Pick<ProjectDocument, 'sequences'>;
  readonly sequenceId: string;
  readonly media: PlayerMedia;
  readonly compositor: Compositor;
}

export class SequenceFrames {
  readonly sequence: Sequence;
  private readonly resolved: ResolvedSequence;
  private readonly spans: VideoSpan[];
  private readonly readers = new Map<string, InOrder | null>();
  private readonly stills = new Map<string, Picture | null>();
  private readonly problems: string[] = [];
  private readonly reported = new Set<string>();
  private backdrop: Picture | null | undefined;
  private readonly media: PlayerMedia;
  private readonly compositor: Compositor;

  constructor(options: SequenceFramesOptions) {
    const sequence = options.project.sequences.find((s) => s.id === options.sequenceId);
    if (sequence === undefined) throw new Error(noSequence(options.sequenceId));
    this.sequence = sequence;
    this.resolved = resolveCompounds(sequence, options.project.sequences);
    this.spans = videoPlan(this.resolved);
    this.media = options.media;
    this.compositor = options.compositor;
  }

  get fps(): number {
    return this.sequence.fps.numerator / this.sequence.fps.denominator;
  }

  /** Draws frame `frame` (again while fonts load) and answers the milliseconds the drawing took. */
  async draw(frame: number): Promise<number> {
    const layers = renderPlan(this.resolved, frame);
    const pictures = new Map<string, Picture>();
    const wanted = new Set(mediaLayers(layers).map((l) => l.clipId));
    for (const span of this.spans) {
      const id = span.clip.id;
      const inside = span.from <= frame && frame < span.to;
      if (!inside || !wanted.has(id)) continue;
      const picture = await this.pictureOf(span, frame - span.clip.start);
      if (picture !== null) pictures.set(id, picture);
    }
    const background = this.sequence.background;
    if (background.kind === 'image') {
      if (this.backdrop === undefined) this.backdrop = await this.media.still(background.mediaId).catch((error: unknown) => this.failed(error));
      if (this.backdrop !== null) pictures.set(BACKDROP, this.backdrop);
    }
    await this.compositor.prepare(pictures, layers, background);
    let spent = this.compositor.render(layers, pictures, background);
    for (let ready = this.compositor.whenReady(); ready !== null; ready = this.compositor.whenReady()) {
      await ready;
      spent += this.compositor.render(layers, pictures, background);
    }
    return spent;
  }

  /** The problems met since the last call: pictures that could not be read, and the compositor's own. */
  takeProblems(): string[] {
    const taken = [...this.problems.splice(0), ...this.compositor.takeProblems()];
    return taken;
  }

  /** Draws a frame and reads its pixels back. */
  async pixels(frame: number): Promise<ImageData> {
    await this.draw(frame);
    return this.compositor.snapshot();
  }

  async close(): Promise<void> {
    for (const reader of this.readers.values()) await reader?.close();
    this.readers.clear();
    for (const still of this.stills.values()) still?.release();
    this.stills.clear();
    this.backdrop?.release();
    this.backdrop = undefined;
  }

  private async pictureOf(span: VideoSpan, local: number): Promise<Picture | null> {
    const clip = span.clip as MediaClip;
    if (this.media.isStill(clip.mediaId)) {
      let still = this.stills.get(clip.id);
      if (still === undefined) {
        still = await this.media.still(clip.mediaId).catch((error: unknown) => this.failed(error));
        this.stills.set(clip.id, still);
      }
      return still;
    }
    let reader = this.readers.get(clip.id);
    if (reader === undefined) {
      const source = await this.media.videoSource(clip, this.sequence.fps, span.to - clip.start).catch((error: unknown) => this.failed(error));
      reader = source === null ? null : new InOrder(source);
      this.readers.set(clip.id, reader);
    }
    return reader === null ? null : reader.at(local).catch((error: unknown) => this.failed(error));
  }

  /** Notes a failed read once by its text; the clip is then left out. */
  private failed(error: unknown): null {
    const text = unreadPicture(reasonOf(error));
    if (!this.reported.has(text)) {
      this.reported.add(text);
      this.problems.push(text);
    }
    return null;
  }
}
