// How a parallel export splits its frames: into runs of whole key-frame groups, each drawn on the processor or
// by the graphics device, short enough that the runs finished ahead of the one being written stay within a
// memory budget.

/** Encoded bytes kept waiting at most for runs finished ahead of the one being written. */
export const AHEAD_BYTES = 256 << 20;

/** The most memory one export worker may hold: the frame kernel's 256 MiB and its decoder's and encoder's frames. */
export const WORKER_BYTES = 512 << 20;

/**
 * Workers for runs of an export: one for each core beyond three (the page's thread and the codecs' own threads
 * take those), at least one, and no more than half the machine's memory (as the browser tells it, in GiB, at most
 * 8; unknown counts as 2) holds at `WORKER_BYTES` each.
 */
export function exportWorkers(cores: number, memoryGiB: number | null): number {
  const byMemory = Math.floor(((memoryGiB ?? 2) * 2 ** 30) / 2 / WORKER_BYTES);
  return Math.max(1, Math.min(cores - 3, byMemory));
}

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
