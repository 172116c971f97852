// The probe record of a media file and the services the open project uses to probe files and make
// their thumbnails. The probing and the thumbnail maker themselves live with the media library.

import type { MediaRef } from '../../model/document/project';
import type { MediaProbe } from '../../model/media/importDecision';
import type { MediaReader } from './projectHost';

export type { MediaProbe } from '../../model/media/importDecision';

/** A file the page cannot use; the message is a finished reason for the user. */
export class MediaRefusal extends Error {
  constructor(reason: string) {
    super(reason);
    this.name = 'MediaRefusal';
  }
}

/**
 * What the import gives back for a file it was handed; `M` is the media item it answers. A refusal's
 * `reason` is shown beside the file's name; its `detail`, the native side's own text, goes to the log.
 */
export type ImportOutcome<M = MediaRef> =
  | { readonly kind: 'added'; readonly name: string; readonly media: M; readonly converting?: true }
  | { readonly kind: 'already'; readonly name: string; readonly media: M }
  | { readonly kind: 'refused'; readonly name: string; readonly reason: string; readonly detail?: string };

export type ProbeMedia = (reader: MediaReader, path: string) => Promise<MediaProbe>;
export type MakeThumbnail = (reader: MediaReader, media: MediaRef, probe: MediaProbe, width: number) => Promise<Uint8Array | null>;
