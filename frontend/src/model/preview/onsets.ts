// Sound onsets for sync recording: a sample louder than 0.05 after at least a quarter second of quiet
// starts a sound. The count of quiet samples starts infinite, so the first sound is reported.

export const ONSET_LEVEL = 0.05;

export class OnsetDetector {
  private quiet = Number.POSITIVE_INFINITY;

  constructor(private readonly sampleRate: number) {}

  /** Feeds one block starting at sample `first`; gives the times (seconds) of the onsets in it. */
  feed(samples: Float32Array | null, first: number, length = samples?.length ?? 128): number[] {
    if (samples === null) {
      this.quiet += length;
      return [];
    }
    const onsets: number[] = [];
    const wait = this.sampleRate / 4;
    for (let i = 0; i < samples.length; i++) {
      if (Math.abs(samples[i]) > ONSET_LEVEL) {
        if (this.quiet >= wait) onsets.push((first + i) / this.sampleRate);
        this.quiet = 0;
      } else {
        this.quiet += 1;
      }
    }
    return onsets;
  }
}
