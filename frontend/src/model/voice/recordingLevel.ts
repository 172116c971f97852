// Whether a recording holds any sound to clone a voice from: how long its 50 ms blocks reach a level
// that speech near a microphone always passes, while a muted input or room hiss stays below it.

export const BLOCK_SECONDS = 0.05;
/** A block counts as sound when its RMS over every channel reaches this level (dB below full scale). */
export const SOUND_DBFS = -45;
/** A recording with less sound than this, in blocks that reach the level, is silent. */
export const SOUND_SECONDS_NEEDED = 1;

export const silentRecording = (name: string) => `${name} is silent: choose a recording in which the voice can be heard`;

export interface DecodedSound {
  readonly channels: readonly Float32Array[];
  readonly sampleRate: number;
}

/** The seconds of the sound that lie in blocks loud enough to count. */
export function soundSeconds({ channels, sampleRate }: DecodedSound): number {
  const length = Math.min(...channels.map((c) => c.length));
  if (channels.length === 0 || !(length > 0) || !(sampleRate > 0)) return 0;
  const block = Math.max(1, Math.round(sampleRate * BLOCK_SECONDS));
  const floor = 10 ** (SOUND_DBFS / 10); // the level as a mean square
  let loud = 0;
  for (let start = 0; start < length; start += block) {
    const end = Math.min(length, start + block);
    let sum = 0;
    for (const channel of channels) for (let i = start; i < end; i += 1) sum += channel[i] * channel[i];
    if (sum / ((end - start) * channels.length) >= floor) loud += end - start;
  }
  return loud / sampleRate;
}

export const isSilent = (sound: DecodedSound) => soundSeconds(sound) < SOUND_SECONDS_NEEDED;
