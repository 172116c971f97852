// One run of the Image studio: the prompts checked, the reference pictures prepared, each prompt made in
// turn on the account and every picture kept whole as project media.

import type { MediaRef } from '../../model/document/project';
import { isProviderError } from '../../model/providers/errors';
import {
  NO_ACCOUNT, NOT_A_PICTURE, NOT_KEPT, PICTURE_SIZES, pictureFacts, pictureFileName, promptProblem, REFERENCE_GONE,
  REFERENCE_MAX_BYTES, REFERENCE_QUALITY, REFERENCE_TOO_BIG_FILE, REFERENCE_UNREAD, ReferenceImageError, referenceLimitProblem,
  referenceTarget, fittedSize, STOPPED_BATCH, wholePicture, type Batch, type ImagesDraft, type KeptPicture, type Refusal,
} from '../../model/studio/images';
import { keepMadeBytes, type MadeMediaProject } from '../media/madeMedia';
import type { ReferencePicture } from '../providers/media/pictures';
import { failureWords } from './failureWords';
import type { ImageService } from './images';

export const STEP_STOPPED = 'The step was stopped.';

/** What a run needs of the open project. */
export interface PictureProject extends MadeMediaProject<MediaRef> {
  readonly project: { readonly media: readonly MediaRef[] };
  readonly media: { size(path: string): Promise<number>; read(path: string, start: number, end: number): Promise<Uint8Array> };
}

export interface PreparedReference extends ReferencePicture {
  width: number;
  height: number;
  sourceWidth: number;
  sourceHeight: number;
}

/** Decodes, orients, resizes over white and encodes a picture's bytes as the JPEG a provider is sent. */
export type EncodeReference = (bytes: Uint8Array, target: { width: number; height: number; sourceWidth: number; sourceHeight: number }) => Promise<PreparedReference>;

/** The browser's own decoder with the picture's orientation applied; the sides it decodes to are the ones drawn. */
export const encodeReference: EncodeReference = async (bytes, target) => {
  let decoded: ImageBitmap | null = null;
  let sized: ImageBitmap | null = null;
  try {
    decoded = await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>]), { imageOrientation: 'from-image' });
    // An Exif block the decoder read otherwise than its header said: the decoded picture holds.
    const agrees = decoded.width === target.sourceWidth && decoded.height === target.sourceHeight;
    const source = agrees ? target : { ...fittedSize(decoded.width, decoded.height), sourceWidth: decoded.width, sourceHeight: decoded.height };
    sized = await createImageBitmap(decoded, { resizeWidth: source.width, resizeHeight: source.height, resizeQuality: 'high' });
    const canvas = new OffscreenCanvas(source.width, source.height);
    const context = canvas.getContext('2d');
    if (context === null) throw new Error('no canvas');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, source.width, source.height);
    context.drawImage(sized, 0, 0);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: REFERENCE_QUALITY });
    return { data: new Uint8Array(await blob.arrayBuffer()), mimeType: 'image/jpeg', ...source };
  } catch {
    throw new ReferenceImageError(REFERENCE_UNREAD);
  } finally {
    decoded?.close();
    sized?.close();
  }
};

/** One chosen reference picture, read whole from the project, measured and made ready to send. */
export async function prepareReference(project: PictureProject, mediaId: string, encode: EncodeReference = encodeReference): Promise<PreparedReference> {
  const media = project.project.media.find((m) => m.id === mediaId);
  if (media === undefined) throw new ReferenceImageError(REFERENCE_GONE);
  const size = await project.media.size(media.path);
  if (size > REFERENCE_MAX_BYTES) throw new ReferenceImageError(REFERENCE_TOO_BIG_FILE);
  const bytes = size === 0 ? new Uint8Array(0) : await project.media.read(media.path, 0, size);
  const facts = pictureFacts(bytes);
  if (facts === null) throw new ReferenceImageError(NOT_A_PICTURE);
  return encode(bytes, referenceTarget(facts));
}

export interface BatchRun {
  readonly service: ImageService;
  readonly project: PictureProject;
  readonly draft: ImagesDraft;
  readonly prompts: readonly string[];
  readonly each: number;
  /** The account's title, for the reference-limit sentences. */
  readonly title: string;
  readonly signal: AbortSignal;
  readonly onProgress?: (kept: number, planned: number) => void;
  readonly encode?: EncodeReference;
  readonly now?: () => number;
}

const stopped = () => new DOMException(STEP_STOPPED, 'AbortError');

const isStop = (error: unknown, signal: AbortSignal) =>
  signal.aborted || (error instanceof DOMException && error.name === 'AbortError') || (isProviderError(error) && error.kind === 'cancelled');

/**
 * Makes one batch. Failures before the first prompt are thrown (a stop as an abort error); from then on
 * the batch records what was made, what was refused and how it ended.
 */
export async function makeBatch(run: BatchRun): Promise<Batch> {
  const { service, project, draft, signal } = run;
  const problem = promptProblem(run.prompts);
  if (problem !== null) throw new Error(problem);
  const account = draft.account;
  if (account === null) throw new Error(NO_ACCOUNT);
  const limitProblem = referenceLimitProblem(run.title, service.referenceLimit(account), draft.refs.length);
  if (limitProblem !== null) throw new Error(limitProblem);
  const refs: ReferencePicture[] = [];
  for (const id of draft.refs) {
    if (signal.aborted) throw stopped();
    const prepared = await prepareReference(project, id, run.encode);
    refs.push({ data: prepared.data, mimeType: prepared.mimeType });
  }
  if (signal.aborted) throw stopped();

  const planned = run.prompts.length * run.each;
  const size = PICTURE_SIZES[draft.aspect][draft.size];
  const pictures: KeptPicture[] = [];
  const refused: Refusal[] = [];
  let ended: string | null = null;
  let model = '';
  run.onProgress?.(0, planned);
  for (const prompt of run.prompts) {
    if (signal.aborted) {
      ended = STOPPED_BATCH;
      break;
    }
    try {
      const result = await service.generate(account, {
        prompt, size, count: run.each, ...(refs.length > 0 ? { refs } : {}), stage: 'images', signal,
      });
      model = result.model || model;
      for (const image of result.images) {
        // Only a whole picture becomes a file of the project.
        if (!wholePicture(image.data)) throw new Error(NOT_KEPT);
        const media = await keepMadeBytes(project, pictureFileName(pictures.length + 1, prompt, image.mimeType), image.data);
        if (media === null) throw new Error(NOT_KEPT);
        pictures.push({ prompt, mediaId: media.id, ...(image.seed !== undefined ? { seed: image.seed } : {}) });
        run.onProgress?.(pictures.length, planned);
      }
    } catch (error) {
      if (isStop(error, signal)) {
        ended = STOPPED_BATCH;
        break;
      }
      if (isProviderError(error) && (error.kind === 'refused' || error.kind === 'bad-request')) {
        refused.push({ prompt, why: failureWords(error, account) });
        continue;
      }
      ended = failureWords(error, account);
      break;
    }
  }
  return { at: (run.now ?? Date.now)(), account, model, aspect: draft.aspect, size: draft.size, pictures, refused, ended };
}

/** The sentence a failed run shows, or null for a stop. */
export function runFailure(error: unknown): string | null {
  if (error instanceof DOMException && error.name === 'AbortError') return null;
  return failureWords(error);
}
