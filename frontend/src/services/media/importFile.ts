// The per-file import step: the page probe, the native probe when the page cannot use the file, the
// keep, convert or refuse decision, and what each does to the project.

import type { MediaRef } from '../../model/document/project';
import { importDecision, type MediaProbe, type NativeAnswer, type NativeProbe, type PageAnswer } from '../../model/media/importDecision';
import { isPicturePath } from '../../model/media/pictures';
import { errorMessage } from '../ipc/errors';
import { newId } from '../project/ids';
import { MediaRefusal, type ImportOutcome, type ProbeMedia } from '../project/mediaProbe';
import type { ImportedFile, MediaReader, ShownSize } from '../project/projectHost';

export const NOT_COPIED = 'it could not be copied in';
export const NOT_READ = 'it could not be read';
export const couldNotRead = (error: string) => `it could not be read (${error})`;
export const wishNotRecorded = (error: string) => `the system's copy of it could not be recorded (${error})`;

/** What the import step needs of the open project. */
export interface ImportTarget {
  readonly reader: MediaReader;
  readonly probe: ProbeMedia;
  nativeProbe(path: string): Promise<NativeProbe>;
  wantConversion(path: string): Promise<void>;
  discard(path: string): Promise<void>;
  storeProbe(path: string, text: string): Promise<void>;
  existing(path: string): MediaRef | undefined;
  /** Adds the entry to the document (an undoable edit). */
  add(media: MediaRef): void;
  keep(media: MediaRef, probe: MediaProbe): void;
  waitForCopy(path: string, shown: ShownSize | null): void;
  thumbnail(media: MediaRef): Promise<void>;
}

export async function importFile(target: ImportTarget, file: ImportedFile): Promise<ImportOutcome> {
  const name = file.originalName;
  // The native text names the whole path and the system's error: the log keeps it, the user reads the name.
  if (file.path === null) return { kind: 'refused', name, reason: NOT_COPIED, ...(file.error === null ? {} : { detail: file.error }) };
  const path = file.path;
  const existing = target.existing(path);
  if (existing !== undefined) return { kind: 'already', name, media: existing };

  let page: PageAnswer;
  try {
    page = { probe: await target.probe(target.reader, path) };
  } catch (error) {
    page = { refusal: error instanceof MediaRefusal ? error.message : couldNotRead(errorMessage(error)) };
  }
  const probe = 'probe' in page ? page.probe : null;
  let reason = 'refusal' in page ? page.refusal : null;

  const soundUnreadable = probe !== null && probe.audioCodec !== null && !probe.hasAudio;
  if ((probe === null || soundUnreadable) && !isPicturePath(path)) {
    const native: NativeAnswer = await target.nativeProbe(path).catch((error: unknown) => ({ failed: errorMessage(error) }));
    const decision = importDecision(native, page);
    if (decision.kind === 'convert') {
      const wanted = await target.wantConversion(path).then(() => null, (error: unknown) => errorMessage(error));
      if (wanted === null) {
        const media: MediaRef = { id: newId(), path, kind: decision.media, durationSeconds: decision.durationSeconds };
        target.waitForCopy(path, decision.shown);
        target.add(media);
        return { kind: 'added', name, media, converting: true };
      }
      if (probe === null) reason = wishNotRecorded(wanted);
    } else if (decision.kind === 'refuse') {
      reason = decision.reason;
    }
  }

  if (reason !== null || probe === null) {
    if (!file.alreadyPresent) await target.discard(path).catch(() => {});
    return { kind: 'refused', name, reason: reason ?? NOT_READ };
  }
  const media: MediaRef = { id: newId(), path, kind: probe.kind, durationSeconds: probe.durationSeconds };
  target.add(media);
  target.keep(media, probe);
  await target.storeProbe(path, JSON.stringify(probe)).catch(() => {});
  await target.thumbnail(media);
  return { kind: 'added', name, media };
}
