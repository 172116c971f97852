// The probe record of a media file and the services the open project uses to probe files and make
// their thumbnails. The probing and the thumbnail maker themselves live with the media library.

import type { MediaKind, MediaRef } from '../../model/document/project';
import type { MediaReader } from './projectHost';

export interface MediaProbe {
  readonly kind: MediaKind;
  readonly durationSeconds: number | null;
  readonly width: number | null;
  readonly height: number | null;
  readonly fps: number | null;
  readonly videoCodec: string | null;
  readonly audioCodec: string | null;
  readonly hasAudio: boolean;
}

/** A file the page cannot use; the message is a finished reason for the user. */
export class MediaRefusal extends Error {
  constructor(reason: string) {
    super(reason);
    this.name = 'MediaRefusal';
  }
}

/** What the import gives back for a file it was handed; `M` is the media item it answers. */
export type ImportOutcome<M = MediaRef> =
  | { readonly kind: 'added'; readonly name: string; readonly media: M; readonly converting?: true }
  | { readonly kind: 'already'; readonly name: string; readonly media: M }
  | { readonly kind: 'refused'; readonly name: string; readonly reason: string };

export type ProbeMedia = (reader: MediaReader, path: string) => Promise<MediaProbe>;
export type MakeThumbnail = (reader: MediaReader, media: MediaRef, probe: MediaProbe, width: number) => Promise<Uint8Array | null>;

export const PROBING_MISSING = 'this version of Durira cannot look inside media files yet';

/** Stands in until the page probe is built: every file is refused with a plain reason. */
export const probeUnavailable: ProbeMedia = async () => {
  throw new MediaRefusal(PROBING_MISSING);
};

/** Stands in until the thumbnail maker is built: no thumbnail. */
export const noThumbnail: MakeThumbnail = async () => null;
