// The open project's records of its media, kept in memory beside the document: page probe records
// and thumbnail stamps by media id, converted copies by path, the paths still waiting for a copy and
// the sizes to make them at. Each kind of change has its own event.

import { DisposableStore, Emitter } from '../../base/lifecycle';
import type { MediaProbe } from './mediaProbe';
import type { ShownSize } from './projectHost';

export class MediaRecords {
  private readonly probes = new Map<string, MediaProbe>();
  private readonly stamps = new Map<string, number>();
  private readonly copies = new Map<string, string>();
  private readonly waiting = new Set<string>();
  private readonly sizes = new Map<string, ShownSize | null>();
  private readonly emitters = new DisposableStore();
  private readonly probeChanged = this.emitters.add(new Emitter<string>());
  private readonly thumbnailChanged = this.emitters.add(new Emitter<string>());
  private readonly conversionChanged = this.emitters.add(new Emitter<string>());

  /** A media's probe record was kept; the value is its media id. */
  readonly onProbe = this.probeChanged.event;
  /** A media's thumbnail changed; the value is its media id. */
  readonly onThumbnail = this.thumbnailChanged.event;
  /** A path began or stopped waiting for its converted copy, or got one; the value is the path. */
  readonly onConversion = this.conversionChanged.event;

  probe(mediaId: string): MediaProbe | undefined {
    return this.probes.get(mediaId);
  }

  hasProbe(mediaId: string): boolean {
    return this.probes.has(mediaId);
  }

  setProbe(mediaId: string, probe: MediaProbe): void {
    this.probes.set(mediaId, probe);
    this.probeChanged.fire(mediaId);
  }

  /** Raised each time a new thumbnail of the media is stored; 0 when none was. */
  thumbStamp(mediaId: string): number {
    return this.stamps.get(mediaId) ?? 0;
  }

  thumbnailStored(mediaId: string): void {
    this.stamps.set(mediaId, this.thumbStamp(mediaId) + 1);
    this.thumbnailChanged.fire(mediaId);
  }

  /** Tells the thumbnail's listeners without a new stamp: what they show may have changed. */
  thumbnailMayHaveChanged(mediaId: string): void {
    this.thumbnailChanged.fire(mediaId);
  }

  /** The path that is read for a media path: its converted copy when there is one. */
  readPath(path: string): string {
    return this.copies.get(path) ?? path;
  }

  /** A finished copy: read in place of the file from now on, which no longer waits. */
  recordCopy(path: string, file: string): void {
    this.copies.set(path, file);
    this.waiting.delete(path);
    this.conversionChanged.fire(path);
  }

  wait(path: string): void {
    this.waiting.add(path);
    this.conversionChanged.fire(path);
  }

  isWaiting(path: string): boolean {
    return this.waiting.has(path);
  }

  /** The display size a waiting file is converted at; null lets the converter choose. */
  shownSize(path: string): ShownSize | null {
    return this.sizes.get(path) ?? null;
  }

  rememberSize(path: string, size: ShownSize | null): void {
    this.sizes.set(path, size);
  }

  forgetSize(path: string): void {
    this.sizes.delete(path);
  }

  /** Ends every subscription to the records' events. */
  dispose(): void {
    this.emitters.dispose();
  }
}
