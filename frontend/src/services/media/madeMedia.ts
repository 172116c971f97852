// Files made in the page (recordings, generated sounds, pictures) streamed through the open project's made
// writer and kept in its media folder, plus the WAV encoding that sound arrays go through on the way.

import type { ImportOutcome } from '../project/mediaProbe';
import type { ImportedFile, MadeWriter } from '../project/projectHost';

/** The open editor project, as far as the helpers use it. */
export interface MadeMediaProject<M> {
  host: { media: { beginMade(name: string): Promise<MadeWriter> } };
  addImported(files: ImportedFile[]): Promise<ImportOutcome<M>[]>;
}

export const MADE_PIECE_BYTES = 1048576;
export const WAV_PIECE_FRAMES = 65536;
export const WAV_HEADER_BYTES = 44;

/** Keeps a finished byte array (a PNG, a JPEG, an encoded WAV) as project media; null when the import refused it. */
export async function keepMadeBytes<M>(project: MadeMediaProject<M>, name: string, bytes: Uint8Array): Promise<M | null> {
  const writer = await project.host.media.beginMade(name);
  return keepWritten(project, writer, async () => {
    for (let position = 0; position < bytes.length; position += MADE_PIECE_BYTES) {
      await writer.write(position, bytes.subarray(position, Math.min(bytes.length, position + MADE_PIECE_BYTES)));
    }
  });
}

/** Keeps sound given as one sample array a channel (nominally −1 to 1) as a 16- or 24-bit PCM WAV file. */
export async function keepMadeWav<M>(
  project: MadeMediaProject<M>,
  name: string,
  channels: ArrayLike<number>[],
  rate: number,
  bits: 16 | 24 = 16,
): Promise<M | null> {
  checkBits(bits);
  const writer = await project.host.media.beginMade(name);
  const frames = channels.length > 0 ? channels[0].length : 0;
  return keepWritten(project, writer, async () => {
    await writer.write(0, wavHeader(channels.length, rate, bits, frames));
    let position = WAV_HEADER_BYTES;
    for (let from = 0; from < frames; from += WAV_PIECE_FRAMES) {
      const piece = pcmBytes(channels, bits, from, Math.min(frames, from + WAV_PIECE_FRAMES));
      await writer.write(position, piece);
      position += piece.length;
    }
  });
}

async function keepWritten<M>(
  project: MadeMediaProject<M>,
  writer: MadeWriter,
  writeAll: () => Promise<void>,
): Promise<M | null> {
  try {
    await writeAll();
    const kept = await writer.finish();
    const [outcome] = await project.addImported([kept]);
    return outcome && (outcome.kind === 'added' || outcome.kind === 'already') ? outcome.media : null;
  } catch (error) {
    // The first failure is the one the caller hears of; a failing discard would only hide it.
    await writer.discard().catch(() => undefined);
    throw error;
  }
}

function checkBits(bits: number): void {
  if (bits !== 16 && bits !== 24) throw new RangeError(`${bits}-bit sound cannot be written, only 16-bit or 24-bit`);
}

/** The 44 bytes of a PCM WAV header for `frames` frames. */
export function wavHeader(channels: number, rate: number, bits: number, frames: number): Uint8Array {
  const blockAlign = (bits / 8) * channels;
  const dataSize = frames * blockAlign;
  const header = new Uint8Array(WAV_HEADER_BYTES);
  const view = new DataView(header.buffer);
  const text = (offset: number, value: string) => {
    for (let i = 0; i < value.length; i++) header[offset + i] = value.charCodeAt(i);
  };
  text(0, 'RIFF');
  view.setUint32(4, 36 + dataSize, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * blockAlign, true);
  view.setUint16(32, blockAlign, true);
  view.setUint16(34, bits, true);
  text(36, 'data');
  view.setUint32(40, dataSize, true);
  return header;
}

/** Interleaved little-endian PCM of the frames [from, to); a missing sample counts as silence. */
export function pcmBytes(channels: ArrayLike<number>[], bits: number, from: number, to: number): Uint8Array {
  checkBits(bits);
  const bytesPerSample = bits / 8;
  const scale = 2 ** (bits - 1);
  const frames = Math.max(0, to - from);
  const out = new Uint8Array(frames * channels.length * bytesPerSample);
  let at = 0;
  for (let frame = from; frame < to; frame++) {
    for (const channel of channels) {
      const sample = frame < channel.length ? channel[frame] : 0;
      const value = Math.min(scale - 1, Math.max(-scale, Math.floor(sample * scale + 0.5)));
      // Two's complement: a negative value wraps into the unsigned range of the sample width.
      const unsigned = Number.isNaN(value) ? 0 : value < 0 ? value + 2 * scale : value;
      for (let b = 0; b < bytesPerSample; b++) out[at++] = Math.floor(unsigned / 256 ** b) % 256;
    }
  }
  return out;
}
