// The page's probe of an imported file: pictures by the browser's picture decoder, audio and video
// by the container library with WebCodecs decoding. A file the page cannot use fails with its reason.

import type { Input } from 'mediabunny';
import { pageSoundReason, pageVideoReason, type MediaProbe } from '../../model/media/importDecision';
import { isPicturePath } from '../../model/media/pictures';
import { MediaRefusal } from '../project/mediaProbe';
import type { MediaReader } from '../project/projectHost';
import { withInput } from './mediaInput';

export const MAX_PICTURE_BYTES = 67108864;
export const PICTURE_TOO_LARGE = 'this picture is larger than 64 MB';
export const NOT_A_PICTURE = 'this is not a picture Durira can read';
export const NOT_MEDIA = 'this is not a video, sound or picture file Durira can read';
export const NO_TRACKS = 'this file holds no video and no sound';
export const NO_LENGTH = 'this file has no length to play';
const FPS_PACKETS = 120;

/** The whole picture file, decoded; the caller closes the bitmap. */
export async function readPicture(reader: MediaReader, path: string): Promise<ImageBitmap> {
  const size = await reader.size(path);
  if (size > MAX_PICTURE_BYTES) throw new MediaRefusal(PICTURE_TOO_LARGE);
  const bytes = size === 0 ? new Uint8Array(0) : await reader.read(path, 0, size);
  try {
    return await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>]));
  } catch {
    throw new MediaRefusal(NOT_A_PICTURE);
  }
}

/** A reader whose own failures are told apart from the container library's. */
function watchedReader(reader: MediaReader): { reader: MediaReader; failed: () => unknown } {
  let failure: unknown = undefined;
  const watch = <T>(promise: Promise<T>) => promise.catch((error: unknown) => {
    failure ??= error;
    throw error;
  });
  return {
    reader: { size: (p) => watch(reader.size(p)), read: (p, start, end) => watch(reader.read(p, start, end)) },
    failed: () => failure,
  };
}

export const finiteOr = (n: number, fallback: number) => (Number.isFinite(n) ? n : fallback);
/** A file's first timestamp as an origin: 0 when not finite, never below 0. */
export const originOf = (first: number) => Math.max(0, finiteOr(first, 0));

async function probeTracks(input: Input): Promise<MediaProbe> {
  if (!(await input.canRead())) throw new MediaRefusal(NOT_MEDIA);
  const [video, audio] = await Promise.all([input.getPrimaryVideoTrack(), input.getPrimaryAudioTrack()]);
  if (video === null && audio === null) throw new MediaRefusal(NO_TRACKS);
  const videoOk = video !== null && (await video.canDecode());
  const audioOk = audio !== null && (await audio.canDecode());
  if (video !== null && !videoOk) throw new MediaRefusal(pageVideoReason(video.codec));
  if (video === null && audio !== null && !audioOk) throw new MediaRefusal(pageSoundReason(audio.codec));
  const length = (await input.computeDuration()) - originOf(await input.getFirstTimestamp());
  if (!Number.isFinite(length) || length <= 0) throw new MediaRefusal(NO_LENGTH);
  let fps: number | null = null;
  if (video !== null) {
    const rate = (await video.computePacketStats(FPS_PACKETS)).averagePacketRate;
    fps = Number.isFinite(rate) ? rate : null;
  }
  return {
    kind: video !== null ? 'video' : 'audio',
    durationSeconds: length,
    width: video?.displayWidth ?? null,
    height: video?.displayHeight ?? null,
    fps,
    videoCodec: video?.codec ?? null,
    audioCodec: audio?.codec ?? null,
    hasAudio: audioOk,
  };
}

export async function probeMedia(reader: MediaReader, path: string): Promise<MediaProbe> {
  if (isPicturePath(path)) {
    const picture = await readPicture(reader, path);
    const record: MediaProbe = {
      kind: 'image', durationSeconds: null, width: picture.width, height: picture.height,
      fps: null, videoCodec: null, audioCodec: null, hasAudio: false,
    };
    picture.close();
    return record;
  }
  const watched = watchedReader(reader);
  try {
    return await withInput(watched.reader, path, probeTracks);
  } catch (error) {
    if (error instanceof MediaRefusal) throw error;
    const failure = watched.failed();
    // A failed byte read is the host's error; anything else the library raised means it cannot read the file.
    if (failure !== undefined) throw failure;
    throw new MediaRefusal(NOT_MEDIA);
  }
}
