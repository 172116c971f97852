// Scene lengths from a narration: each scene ends where its last word is heard when the word times can be
// trusted, else at its share of the planned lengths; then fitted to the take and cut into whole frames at
// 30 a second. The Whiteboard and Stickman studios time their scenes the same way.

import { pyRound, pySplit } from '../../py';
import type { HeardWord } from '../takeSound';

export const TIMING_FPS = 30;
/** The shortest a scene is made when the take leaves room for it. */
export const LEAST_SCENE_SECONDS = 1.2;
const CLOSE_ENOUGH = 0.01;

export type Cue = readonly [seconds: number, kind: string];

export interface SceneTiming {
  /** Seconds per scene, whole frames apart. */
  readonly targets: number[];
  readonly frames: number[];
  readonly starts: number[];
  readonly startFrames: number[];
  readonly totalFrames: number;
  /** Whether the heard words' times gave the lengths. */
  readonly aligned: boolean;
  /** Each scene start after the first. */
  readonly cues: Cue[];
}

export interface TimedNarration {
  readonly durationSeconds: number;
  readonly words: readonly Pick<HeardWord, 'end'>[];
}

const isWord = (token: string) => /[\p{L}\p{N}]/u.test(token);
const countWords = (narration: string) => pySplit(narration).filter(isWord).length;
const sum = (xs: readonly number[]) => xs.reduce((a, b) => a + b, 0);
const clamp = (x: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, x));
const finite = (x: number) => (Number.isFinite(x) ? x : 0);

/** Lengths from where each scene's last word is heard, or null when the heard words do not fit the script. */
function heardLengths(narrations: readonly string[], words: TimedNarration['words'], total: number): number[] | null {
  const counts = narrations.map(countWords);
  const counted = sum(counts);
  const heard = words.length;
  if (heard === 0 || counted === 0 || heard < counted / 2 || heard > 2 * counted) return null;
  const share = heard / counted;
  const lengths: number[] = [];
  let running = 0;
  let boundary = 0;
  counts.forEach((count, i) => {
    running += count;
    const at = clamp(pyRound(running * share) - 1, 0, heard - 1);
    boundary = Math.max(boundary, finite(words[at].end));
    if (i === counts.length - 1) boundary = Math.max(boundary, total);
    lengths.push(Math.max(LEAST_SCENE_SECONDS, boundary - sum(lengths)));
  });
  const got = sum(lengths);
  return Math.abs(got - total) > CLOSE_ENOUGH && got > 0 ? lengths.map((x) => (x * total) / got) : lengths;
}

function scaledTo(lengths: readonly number[], total: number): number[] {
  const got = sum(lengths);
  return got > 0 ? lengths.map((x) => (x * total) / got) : lengths.map(() => total / lengths.length);
}

/** Every scene at least `LEAST_SCENE_SECONDS` where the take has room, the whole summing to `total`. */
function fitted(lengths: readonly number[], total: number): number[] {
  const n = lengths.length;
  if (n * LEAST_SCENE_SECONDS >= total) return lengths.map(() => total / n);
  const raised = lengths.map((x) => Math.max(LEAST_SCENE_SECONDS, x));
  const got = sum(raised);
  if (Math.abs(got - total) <= CLOSE_ENOUGH) return raised;
  if (got < total) return raised.map((x) => (x * total) / got);
  const room = raised.map((x) => x - LEAST_SCENE_SECONDS);
  const spare = sum(room);
  if (spare <= 0) return raised.map(() => total / n);
  const excess = got - total;
  return raised.map((x, i) => x - (excess * room[i]) / spare);
}

/** The scenes' lengths for a narration of `narration.durationSeconds` seconds with its heard words. */
export function sceneTiming(
  scenes: readonly { readonly narration: string; readonly durationSeconds: number }[],
  narration: TimedNarration,
): SceneTiming {
  const total = Math.max(0, finite(narration.durationSeconds));
  const n = scenes.length;
  if (n === 0) return { targets: [], frames: [], starts: [], startFrames: [], totalFrames: 0, aligned: false, cues: [] };
  const heard = heardLengths(scenes.map((s) => s.narration), narration.words, total);
  const lengths = fitted(heard ?? scaledTo(scenes.map((s) => Math.max(0, finite(s.durationSeconds))), total), total);

  const first = lengths.map((x) => Math.max(1, pyRound(x * TIMING_FPS)));
  const difference = Math.max(1, pyRound(total * TIMING_FPS)) - sum(first);
  let longest = 0;
  first.forEach((f, i) => {
    if (f > first[longest]) longest = i;
  });
  first[longest] = Math.max(1, first[longest] + difference);
  const targets = first.map((f) => f / TIMING_FPS);

  const frames = targets.map((t) => Math.max(1, pyRound(t * TIMING_FPS)));
  const starts: number[] = [];
  const startFrames: number[] = [];
  let seconds = 0;
  let at = 0;
  for (let i = 0; i < n; i++) {
    starts.push(seconds);
    startFrames.push(at);
    seconds += targets[i];
    at += frames[i];
  }
  return {
    targets, frames, starts, startFrames, totalFrames: at, aligned: heard !== null,
    cues: starts.slice(1).map((s): Cue => [s, 'scene']),
  };
}
