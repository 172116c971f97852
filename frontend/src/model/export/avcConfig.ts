// The H.264 decoder configurations of an export's runs: whether two runs' encoders agree, and, where they do not,
// a run's own parameter sets to carry inside its key frames, so that its frames decode under the file's one
// sample description.

/** The description bytes of a decoder configuration, or null when it has none. */
function bytesOf(description: AllowSharedBufferSource | undefined): Uint8Array | null {
  if (description === undefined) return null;
  if (ArrayBuffer.isView(description)) return new Uint8Array(description.buffer, description.byteOffset, description.byteLength);
  return new Uint8Array(description);
}

export function sameDecoderConfig(a: VideoDecoderConfig, b: VideoDecoderConfig): boolean {
  if (a.codec !== b.codec || a.codedWidth !== b.codedWidth || a.codedHeight !== b.codedHeight) return false;
  const [x, y] = [bytesOf(a.description), bytesOf(b.description)];
  if (x === null || y === null) return x === y;
  return x.length === y.length && x.every((v, i) => v === y[i]);
}

export const BAD_AVCC = 'the encoder gave an H.264 configuration that cannot be read';

/**
 * The sequence and picture parameter sets of an AVC decoder configuration record, each as a NAL unit with its
 * length in front (of the record's own length size), ready to go in front of a key frame's NAL units.
 */
export function inbandParameterSets(description: AllowSharedBufferSource | undefined): Uint8Array {
  const record = bytesOf(description);
  if (record === null || record.length < 7 || record[0] !== 1) throw new Error(BAD_AVCC);
  const lengthSize = (record[4] & 3) + 1;
  const units: Uint8Array[] = [];
  let at = 5;
  const take = (count: number) => {
    for (let i = 0; i < count; i += 1) {
      if (at + 2 > record.length) throw new Error(BAD_AVCC);
      const n = (record[at] << 8) | record[at + 1];
      if (at + 2 + n > record.length) throw new Error(BAD_AVCC);
      units.push(record.subarray(at + 2, at + 2 + n));
      at += 2 + n;
    }
  };
  take(record[at++] & 0x1f);
  if (at >= record.length) throw new Error(BAD_AVCC);
  take(record[at++]);
  const out = new Uint8Array(units.reduce((sum, u) => sum + lengthSize + u.length, 0));
  let w = 0;
  for (const unit of units) {
    for (let k = lengthSize - 1; k >= 0; k -= 1) out[w++] = (unit.length >>> (8 * k)) & 255;
    out.set(unit, w);
    w += unit.length;
  }
  return out;
}

/** `prefix` then `data`, as one array. */
export function joined(prefix: Uint8Array, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(prefix.length + data.length);
  out.set(prefix, 0);
  out.set(data, prefix.length);
  return out;
}

/** Levels of H.264 by the most macroblocks a frame and the highest bit rate of the High profile. */
const LEVELS: readonly [level: number, macroblocks: number, bitrate: number][] = [
  [0x1f, 3600, 17500000], [0x20, 5120, 25000000], [0x28, 8192, 25000000], [0x29, 8192, 62500000], [0x2a, 8704, 62500000],
  [0x32, 22080, 168750000], [0x33, 36864, 300000000], [0x34, 36864, 300000000], [0x3c, 139264, 300000000],
];

/** The codec string of the High profile at the lowest level that holds the frame size and bit rate. */
export function avcCodecString(width: number, height: number, bitrate: number): string {
  const macroblocks = Math.ceil(width / 16) * Math.ceil(height / 16);
  const level = (LEVELS.find(([, m, b]) => macroblocks <= m && bitrate <= b) ?? LEVELS[LEVELS.length - 1])[0];
  return `avc1.6400${level.toString(16).padStart(2, '0')}`;
}
