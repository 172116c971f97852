// How a parallel export splits its frames: into runs of whole key-frame groups, each drawn on the processor or
// by the graphics device, short enough that the runs finished ahead of the one being written stay within a
// memory budget.

/** Encoded bytes kept waiting at most for runs finished ahead of the one being written. */
export const AHEAD_BYTES = 256 << 20;

export interface ExportRun {
  readonly from: number;
  /** One past the last frame. */
  readonly to: number;
  readonly onProcessor: boolean;
}

/**
 * The longest run, in frames: the frames shared evenly between the workers, in whole key-frame groups, but no
 * longer than lets two runs a worker ahead of the one being written fit `AHEAD_BYTES` at the video's bit rate.
 */
export function runFrames(frames: number, groupFrames: number, workers: number, bitrate: number, fps: number): number {
  const groups = (n: number) => Math.max(1, Math.floor(n / groupFrames));
  const even = Math.max(1, Math.ceil(frames / groupFrames / workers));
  const budget = groups((AHEAD_BYTES / (2 * workers * (bitrate / 8))) * fps);
  return Math.min(even, budget) * groupFrames;
}

/**
 * The runs, in order: consecutive key-frame groups drawn the same way, at most `longest` frames each. A group is
 * drawn on the processor when `onProcessor` says so of every frame in it.
 */
export function planRuns(frames: number, groupFrames: number, longest: number, onProcessor: (frame: number) => boolean): ExportRun[] {
  const runs: ExportRun[] = [];
  for (let from = 0; from < frames; from += groupFrames) {
    const to = Math.min(frames, from + groupFrames);
    let soft = true;
    for (let p = from; p < to && soft; p += 1) soft = onProcessor(p);
    const last = runs[runs.length - 1];
    if (last !== undefined && last.onProcessor === soft && to - last.from <= longest) runs[runs.length - 1] = { ...last, to };
    else runs.push({ from, to, onProcessor: soft });
  }
  return runs;
}
