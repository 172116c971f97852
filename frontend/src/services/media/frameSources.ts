// What the engines consume of an open file: frame sources for a clip (forwards, reversed or frozen),
// single pictures, stills, the player's media adapter and the sound opener.

import { AudioBufferSink, type EncodedPacket, type VideoSample, type WrappedAudioBuffer } from 'mediabunny';
import type { Fps, MediaClip, MediaRef } from '../../model/document/project';
import { firstFrameShowing, pictureTime } from '../../model/keyframes/sourceTime';
import type { MediaLibrary, OpenVideo, Picture } from './mediaLibrary';
import { SpareBuffers, isPcmFormat, pcmBuffers, waveBuffers } from './pcmSound';

export const NOT_IN_PROJECT = "this clip's media is not in the project";

export interface FramedPicture {
  readonly local: number;
  readonly frame: Picture;
}

export interface FrameReader {
  next(): Promise<FramedPicture | null>;
  close(): Promise<void>;
}

export interface FrameSource {
  readonly frameBytes: number;
  readonly steady: boolean;
  open(from: number): FrameReader;
  release(picture: Picture): void;
  restartPoint(local: number): Promise<number | null>;
  dispose(): void;
}

export function pictureFromSample(sample: VideoSample): Picture {
  const frame = sample.toVideoFrame();
  const picture: Picture = {
    source: frame,
    width: sample.displayWidth,
    height: sample.displayHeight,
    rotation: sample.rotation,
    flip: sample.flip,
    release: () => frame.close(),
  };
  sample.close();
  return picture;
}

/** The sample at a timestamp, else the track's first one: a time before the first picture shows it. */
async function sampleAt(video: OpenVideo, seconds: number): Promise<VideoSample | null> {
  return (await video.samples.getSample(seconds)) ?? video.samples.getSample(video.firstTimestamp);
}

const sourceTime = (video: OpenVideo, clip: MediaClip, rate: Fps, local: number) => video.origin + pictureTime(clip, local, rate);

export async function pictureAt(video: OpenVideo, clip: MediaClip, rate: Fps, local: number): Promise<Picture | null> {
  const sample = await sampleAt(video, sourceTime(video, clip, rate, local));
  return sample === null ? null : pictureFromSample(sample);
}

function readerOf(samples: AsyncGenerator<FramedPicture | null, void>, stop: () => void): FrameReader {
  return {
    next: async () => {
      const step = await samples.next();
      return step.done === true ? null : step.value;
    },
    close: async () => {
      stop();
      await samples.return(undefined);
    },
  };
}

export function videoFeedSource(video: OpenVideo, clip: MediaClip, rate: Fps, endFrame: number, dispose: () => void): FrameSource {
  const keyOptions = { verifyKeyPackets: true };
  const localOf = (packet: EncodedPacket) => firstFrameShowing(clip, packet.timestamp, rate, 0, video.origin);

  async function* forwards(from: number): AsyncGenerator<FramedPicture, void> {
    let local = from;
    for await (const sample of video.samples.samples(sourceTime(video, clip, rate, from))) {
      if (local >= endFrame) {
        sample.close();
        return;
      }
      const at = Math.max(local, firstFrameShowing(clip, sample.timestamp, rate, from, video.origin));
      if (at >= endFrame) {
        sample.close();
        return;
      }
      local = at;
      yield { local, frame: pictureFromSample(sample) };
      local += 1;
    }
  }

  async function* reversed(from: number): AsyncGenerator<FramedPicture, void> {
    const times: number[] = [];
    for (let k = from; k < endFrame; k += 1) times.push(sourceTime(video, clip, rate, k));
    let previous: number | null = null;
    let place = from;
    for await (const sample of video.samples.samplesAtTimestamps(times)) {
      if (sample === null) continue;
      if (sample.timestamp === previous) {
        sample.close();
        continue;
      }
      previous = sample.timestamp;
      yield { local: place, frame: pictureFromSample(sample) };
      place += 1;
    }
  }

  async function* frozen(from: number): AsyncGenerator<FramedPicture, void> {
    const sample = await sampleAt(video, sourceTime(video, clip, rate, 0));
    if (sample !== null) yield { local: from, frame: pictureFromSample(sample) };
  }

  return {
    frameBytes: video.frameBytes,
    steady: !clip.reversed && !clip.freeze,
    open: (from) => {
      const stream = clip.freeze ? frozen(from) : clip.reversed ? reversed(from) : forwards(from);
      return readerOf(stream, () => {});
    },
    release: (picture) => picture.release(),
    restartPoint: async (local) => {
      if (clip.reversed) return local;
      if (clip.freeze) return null;
      const key = await video.packets.getKeyPacket(sourceTime(video, clip, rate, local), keyOptions);
      if (key !== null && localOf(key) === local) return local;
      let next: EncodedPacket | null;
      if (key !== null) {
        next = await video.packets.getNextKeyPacket(key, keyOptions);
      } else {
        const first = await video.packets.getFirstPacket();
        next = first === null || first.type === 'key' ? first : await video.packets.getNextKeyPacket(first, keyOptions);
      }
      return next === null ? null : localOf(next);
    },
    dispose,
  };
}

export type MediaLookup = (mediaId: string) => MediaRef | undefined;

export interface PlayerMedia {
  isStill(mediaId: string): boolean;
  videoSource(clip: MediaClip, rate: Fps, endFrame: number): Promise<FrameSource | null>;
  pictureAt(clip: MediaClip, local: number, rate: Fps): Promise<Picture | null>;
  still(mediaId: string): Promise<Picture>;
}

/** The player's media: the proxy's pictures when one is given and opens, the imported file's otherwise. */
export function libraryPlayerMedia(library: MediaLibrary, lookup: MediaLookup, picturePath?: (media: MediaRef) => string | null): PlayerMedia {
  const mediaOf = (id: string) => {
    const media = lookup(id);
    if (media === undefined) throw new Error(NOT_IN_PROJECT);
    return media;
  };
  // The file whose pictures are read, with the imported file's own origin, and how to let it go.
  async function pictures(clip: MediaClip): Promise<{ video: OpenVideo | null; release: () => void }> {
    const media = mediaOf(clip.mediaId);
    const file = await library.file(media.path);
    const proxyPath = picturePath?.(media) ?? null;
    if (proxyPath !== null) {
      try {
        const proxy = await library.file(proxyPath);
        if (proxy.value.video !== null) {
          const origin = file.value.origin;
          file.release();
          return { video: { ...proxy.value.video, origin }, release: proxy.release };
        }
        proxy.release();
      } catch {
        // the imported file is read instead
      }
    }
    return { video: file.value.video, release: file.release };
  }
  return {
    isStill: (id) => mediaOf(id).kind === 'image',
    videoSource: async (clip, rate, endFrame) => {
      const { video, release } = await pictures(clip);
      if (video === null) {
        release();
        return null;
      }
      return videoFeedSource(video, clip, rate, endFrame, release);
    },
    pictureAt: async (clip, local, rate) => {
      const { video, release } = await pictures(clip);
      try {
        return video === null ? null : await pictureAt(video, clip, rate, local);
      } finally {
        release();
      }
    },
    still: (id) => library.still(mediaOf(id).path),
  };
}

export interface SoundSegment {
  readonly origin: number;
  buffers(from: number, to: number): AsyncGenerator<WrappedAudioBuffer, void>;
  release(): void;
  recycle?(buffer: AudioBuffer): void;
}

export type SoundOpener = (clip: MediaClip) => Promise<SoundSegment | null>;

export function librarySoundOpener(library: MediaLibrary, lookup: MediaLookup): SoundOpener {
  return async (clip) => {
    const media = lookup(clip.mediaId);
    if (media === undefined) return null;
    const file = await library.file(media.path);
    const audio = file.value.audio;
    if (audio === null) {
      file.release();
      return null;
    }
    const origin = file.value.origin;
    if (!isPcmFormat(audio.codec)) {
      const sink = new AudioBufferSink(audio);
      return { origin, buffers: (from, to) => sink.buffers(Math.max(0, from), to), release: file.release };
    }
    // PCM is read straight from a WAVE file's samples or from its packets, into buffers given back by a mixer
    // when it can.
    const spare = new SpareBuffers();
    const wave = file.value.wave ?? null;
    const buffers = (from: number, to: number) =>
      wave === null ? pcmBuffers(audio, Math.max(0, from), to, spare.make) : waveBuffers(wave, Math.max(0, from), to, spare.make);
    return { origin, buffers, release: file.release, recycle: spare.keep };
  };
}
