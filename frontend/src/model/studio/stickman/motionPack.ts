// The motion pack: the clip entries and action catalogue the page is built with, over the arrays of the
// clip file. Clips are decoded on first use; poses are mixed in 32-bit floats so every frame reproduces.
import { pyFloorDiv } from '../../py';
import { ACTIONS, type ActionRow, JOINTS } from './catalogue';
import clipEntries from './motion/clips.json';
import type { NpyArray } from './npz';

export class MotionPackError extends Error {}

export interface ClipEntry {
  clip: string;
  synth?: boolean;
  reverse: boolean;
  frames: number;
  loop_start: number;
  loop_end: number;
  loop_cost: number;
  travel: number;
  turn?: number;
}

export interface ActionEntry {
  description: string;
  loop: boolean;
  travels: boolean;
  aliases: string[];
  arms: boolean;
  hold?: 'end';
  turn?: number;
  clips: string[];
}

export interface MotionManifest {
  format_version: number;
  fps: number;
  joints?: readonly string[];
  quant_scale: number;
  root_quant_scale: number;
  depth_quant_scale: number;
  clips: Record<string, ClipEntry>;
  actions: Record<string, ActionEntry>;
}

const actionEntry = (row: ActionRow, clips: string[]): ActionEntry => ({
  description: row.description, loop: !!row.loop, travels: !!row.travels, aliases: row.aliases, arms: !!row.arms,
  ...(row.hold ? { hold: row.hold } : {}), ...(row.turn !== undefined ? { turn: row.turn } : {}), clips,
});

/** The manifest built into the page. */
export const MOTION_MANIFEST: MotionManifest = {
  format_version: 2,
  fps: 30,
  joints: JOINTS,
  quant_scale: 10000,
  root_quant_scale: 1000,
  depth_quant_scale: 1000,
  clips: clipEntries.clips as Record<string, ClipEntry>,
  actions: Object.fromEntries(Object.entries(ACTIONS).map(([name, row]) => [name, actionEntry(row, (clipEntries.actions as Record<string, string[]>)[name] ?? [])])),
};

const f = Math.fround;
const pyMod = (a: number, b: number): number => {
  const m = a % b;
  return m !== 0 && m < 0 !== b < 0 ? m + b : m;
};

export interface ClipSample {
  pose: Float32Array;
  travel: number;
}

export class MotionClip {
  readonly frames: number;
  constructor(
    readonly clipId: string,
    /** frames × 18 × 3: x across, y up, z depth. */
    readonly joints: Float32Array,
    readonly root: Float32Array,
    readonly fps: number,
    readonly loopStart: number,
    readonly loopEnd: number,
    readonly keyed: boolean,
  ) {
    this.frames = root.length;
  }

  get duration(): number {
    return this.frames / this.fps;
  }

  get loopDuration(): number {
    const length = this.loopEnd - this.loopStart;
    return length > 0 ? length / this.fps : this.duration;
  }

  /** One frame's pose (a view, not a copy). */
  frame(index: number): Float32Array {
    return this.joints.subarray(index * 54, index * 54 + 54);
  }

  /** The pose and root travel at t seconds; with loop, the loop repeats and its travel adds up. */
  sample(t: number, loop: boolean): ClipSample {
    let p = t * this.fps;
    let k = 0;
    const length = this.loopEnd - this.loopStart;
    if (loop && length > 0 && p >= this.loopStart) {
      k = pyFloorDiv(p - this.loopStart, length);
      p = this.loopStart + pyMod(p - this.loopStart, length);
    }
    let travel = this.rootAt(p);
    if (k !== 0) travel += k * (this.rootAt(this.loopEnd) - this.rootAt(this.loopStart));
    return { pose: this.poseAt(p), travel };
  }

  private mixAt<T extends Float32Array>(p: number, out: T, read: (frame: number, i: number) => number): T {
    const last = this.frames - 1;
    const n = out.length;
    if (p <= 0 || p >= last) {
      const frame = p <= 0 ? 0 : last;
      for (let i = 0; i < n; i++) out[i] = read(frame, i);
      return out;
    }
    const i0 = Math.trunc(p);
    const i1 = Math.min(i0 + 1, last);
    const w = f(p - i0);
    const u = f(1 - w);
    for (let i = 0; i < n; i++) out[i] = f(f(read(i0, i) * u) + f(read(i1, i) * w));
    return out;
  }

  poseAt(p: number): Float32Array {
    return this.mixAt(p, new Float32Array(54), (frame, i) => this.joints[frame * 54 + i]);
  }

  rootAt(p: number): number {
    return this.mixAt(p, new Float32Array(1), (frame) => this.root[frame])[0];
  }
}

export class MotionPack {
  readonly actions: string[];
  readonly vocabulary = new Map<string, string>();
  private readonly cache = new Map<string, MotionClip>();

  constructor(
    readonly manifest: MotionManifest,
    private readonly arrays: Map<string, NpyArray>,
  ) {
    if (manifest.format_version !== 2) throw new MotionPackError(`the motion pack is format ${manifest.format_version}, and Durira reads format 2`);
    if (manifest.joints && manifest.joints.length !== 18) throw new MotionPackError(`the motion pack has ${manifest.joints.length} joints, and the skeleton 18`);
    this.actions = Object.keys(manifest.actions).sort();
    for (const name of this.actions) this.vocabulary.set(name, name);
    for (const [name, entry] of Object.entries(manifest.actions)) {
      for (const raw of entry.aliases) {
        const alias = raw.trim().toLowerCase();
        if (alias && !(alias in manifest.actions)) this.vocabulary.set(alias, name);
      }
    }
  }

  private entry(action: string): ActionEntry | undefined {
    const name = this.vocabulary.get(action.trim().toLowerCase());
    return name === undefined ? undefined : this.manifest.actions[name];
  }

  /** The action a name or alias stands for. */
  resolve(word: string): string {
    const name = this.vocabulary.get(word.trim().toLowerCase());
    if (name === undefined) throw new MotionPackError(`the motion pack has no action "${word}"`);
    return name;
  }

  describe(action: string): string {
    return this.manifest.actions[this.resolve(action)].description;
  }

  isLoop(action: string): boolean {
    return this.manifest.actions[this.resolve(action)].loop;
  }

  travels(action: string): boolean {
    return this.manifest.actions[this.resolve(action)].travels;
  }

  holdsEnd(action: string): boolean {
    return this.entry(action)?.hold === 'end';
  }

  armsAreTheAction(action: string): boolean {
    return this.entry(action)?.arms ?? false;
  }

  turn(action: string, variant = 0): number | null {
    const entry = this.entry(action);
    if (!entry) return null;
    const clip = this.manifest.clips[this.pick(action, variant)];
    return clip?.turn ?? entry.turn ?? null;
  }

  clipIds(action: string): string[] {
    return this.manifest.actions[this.resolve(action)].clips;
  }

  pick(action: string, variant: number): string {
    const ids = this.clipIds(action);
    return ids[pyMod(Math.trunc(variant), ids.length)];
  }

  clip(id: string): MotionClip {
    const cached = this.cache.get(id);
    if (cached) return cached;
    const entry = this.manifest.clips[id];
    const j = this.arrays.get(`j.${id}`);
    const d = this.arrays.get(`d.${id}`);
    const r = this.arrays.get(`r.${id}`);
    if (!entry || !j || !d || !r) throw new MotionPackError(`the motion pack has no clip "${id}"`);
    const frames = r.data.length;
    if (j.data.length !== frames * 36 || d.data.length !== frames * 18 || frames === 0) throw new MotionPackError(`the motion pack has a clip "${id}" of mismatched arrays`);
    const joints = new Float32Array(frames * 54);
    const q = this.manifest.quant_scale;
    const dq = this.manifest.depth_quant_scale;
    for (let i = 0; i < frames * 18; i++) {
      joints[i * 3] = j.data[i * 2] / q;
      joints[i * 3 + 1] = j.data[i * 2 + 1] / q;
      joints[i * 3 + 2] = d.data[i] / dq;
    }
    const root = new Float32Array(frames);
    for (let i = 0; i < frames; i++) root[i] = r.data[i] / this.manifest.root_quant_scale;
    const clip = new MotionClip(id, joints, root, this.manifest.fps, Math.trunc(entry.loop_start), Math.trunc(entry.loop_end), !!entry.synth);
    this.cache.set(id, clip);
    return clip;
  }

  sample(action: string, seconds: number, { variant = 0, loop }: { variant?: number; loop?: boolean } = {}): ClipSample {
    return this.clip(this.pick(action, variant)).sample(seconds, loop ?? this.isLoop(action));
  }

  duration(action: string, variant = 0): number {
    return this.clip(this.pick(action, variant)).duration;
  }
}

/** Body frame of a pose (18 × 3 floats): the lateral axis in the ground plane and the forward one. */
export function bodyFrame(pose: ArrayLike<number>): { lateral: [number, number, number]; forward: [number, number, number] } {
  const at = (joint: number, axis: number) => pose[joint * 3 + axis];
  const lx = 2 * (at(10, 0) - at(14, 0)) + (at(4, 0) - at(7, 0));
  const lz = 2 * (at(10, 2) - at(14, 2)) + (at(4, 2) - at(7, 2));
  const length = Math.hypot(lx, lz);
  const lateral: [number, number, number] = length < 1e-9 ? [1, 0, 0] : [lx / length, 0, lz / length];
  return { lateral, forward: [lateral[2], 0, -lateral[0]] };
}
