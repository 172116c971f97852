// Reading a finished export back to check it: the codec, size, frame count and length of its video, and its sound.

import { EncodedPacketSink } from 'mediabunny';
import type { MediaReader } from '../project/projectHost';
import { openInput } from '../media/mediaInput';
import type { MuxResult } from './exportMp4';

export interface VerificationCheck {
  readonly name: string;
  readonly pass: boolean;
  readonly detail: string;
}

const s3 = (seconds: number) => seconds.toFixed(3);

export async function verifyMp4(reader: MediaReader, fileName: string, mux: Pick<MuxResult, 'frames' | 'seconds' | 'width' | 'height' | 'audio'>): Promise<VerificationCheck[]> {
  const input = openInput(reader, fileName);
  try {
    const [video, sound] = await Promise.all([input.getPrimaryVideoTrack(), input.getPrimaryAudioTrack()]);
    let packets = 0;
    if (video !== null) {
      for await (const packet of new EncodedPacketSink(video).packets(undefined, undefined, { metadataOnly: true })) {
        void packet;
        packets += 1;
      }
    }
    const videoSeconds = video === null ? 0 : await video.computeDuration();
    const soundSeconds = sound === null ? 0 : await sound.computeDuration();
    const frameTime = 1 / (mux.frames / mux.seconds);
    const checks: VerificationCheck[] = [
      { name: 'video', pass: video?.codec === 'avc', detail: `video codec ${video?.codec ?? 'none'}` },
      video === null
        ? { name: 'size', pass: false, detail: 'no picture' }
        : {
          name: 'size',
          pass: video.displayWidth === mux.width && video.displayHeight === mux.height,
          detail: `${video.displayWidth}×${video.displayHeight}`,
        },
      { name: 'frames', pass: packets === mux.frames, detail: `${packets} of ${mux.frames} frames` },
      {
        name: 'length',
        pass: Math.abs(videoSeconds - mux.seconds) <= frameTime + 0.000001,
        detail: `${s3(videoSeconds)} s of ${s3(mux.seconds)} s`,
      },
    ];
    if (mux.audio) {
      checks.push(sound === null
        ? { name: 'sound', pass: false, detail: 'no sound' }
        : {
          name: 'sound',
          pass: sound.codec === 'aac' && Math.abs(soundSeconds - mux.seconds) <= 0.1,
          detail: `${s3(soundSeconds)} s of AAC`,
        });
    }
    return checks;
  } finally {
    input.dispose();
  }
}

/** "the exported file is not right (frames: 299 of 300 frames)", or null when every check passed. */
export function verificationFailure(checks: readonly VerificationCheck[]): string | null {
  const failed = checks.filter((c) => !c.pass);
  if (failed.length === 0) return null;
  return `the exported file is not right (${failed.map((c) => `${c.name}: ${c.detail}`).join('; ')})`;
}
