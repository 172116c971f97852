// Builds the Stickman clip file pack.npz from the keyed takes in src/model/studio/stickman/motion/takes.json:
// each clip is posed at 30 frames a second by forward kinematics on the 18-joint skeleton and stored as
// three little-endian int16 arrays (joint x/y × 10000, depth × 1000, root travel × 1000), every entry deflated.
// The clip entries (frames, loop points, loop cost, travel) go to motion/clips.json, which the page is built with.
// Run alone: `node scripts/stickmanPack.mjs <file>` writes the clip file; `--entries` rewrites clips.json.

import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { crc32, deflateRawSync, gzipSync } from 'node:zlib';
import { polylinesOf, svgReader } from './tablerSet.mjs';

const MOTION = new URL('../src/model/studio/stickman/motion/', import.meta.url);
const FPS = 30;
const SIDES = { l: 1, r: -1 };
const LIMB_KEYS = ['h', 'k', 'a', 'x', 's', 'e', 'o'];
const ANGLE_KEYS = ['lean', 'tilt', 'lift', ...['l', 'r'].flatMap((s) => LIMB_KEYS.map((k) => s + k))];
// Bone lengths in figure heights.
const L = { spine: 0.27, neck: 0.07, head: 0.09, shoulder: 0.085, hip: 0.05, thigh: 0.235, shin: 0.235, foot: 0.065, upper: 0.15, fore: 0.145, headRadius: 0.06 };

const rad = (deg) => (deg * Math.PI) / 180;
// Direction of a limb: angle from straight down (+ forward), spread out to the given side.
const dir = (angle, spread, side) => [Math.sin(rad(angle)) * Math.cos(rad(spread)), -Math.cos(rad(angle)) * Math.cos(rad(spread)), side * Math.sin(rad(spread))];
const add = (p, d, len) => [p[0] + d[0] * len, p[1] + d[1] * len, p[2] + d[2] * len];

/** The 18 joints of a pose of angles, feet (or the lowest part) on the ground. */
export function posePoints(a) {
  const up = [Math.sin(rad(a.lean)), Math.cos(rad(a.lean)), 0];
  const hips = [0, 0, 0];
  const chest = add(hips, up, L.spine);
  const neck = add(chest, up, L.neck);
  const head = add(neck, [Math.sin(rad(a.lean + a.tilt)), Math.cos(rad(a.lean + a.tilt)), 0], L.head);
  const arm = (s) => {
    const side = SIDES[s];
    const shoulder = add(add(chest, up, -0.02), [0, 0, side], L.shoulder);
    const elbow = add(shoulder, dir(a[s + 's'], a[s + 'o'], side), L.upper);
    const hand = add(elbow, dir(a[s + 's'] + a[s + 'e'], a[s + 'o'] * 0.8, side), L.fore);
    return [shoulder, elbow, hand];
  };
  const leg = (s) => {
    const side = SIDES[s];
    const hip = add(add(hips, [0, -1, 0], 0.02), [0, 0, side], L.hip);
    const knee = add(hip, dir(a[s + 'h'], a[s + 'x'], side), L.thigh);
    const ankle = add(knee, dir(a[s + 'h'] - a[s + 'k'], a[s + 'x'], side), L.shin);
    const toe = add(ankle, dir(a[s + 'h'] - a[s + 'k'] + 90 + a[s + 'a'], 0, side), L.foot);
    return [hip, knee, ankle, toe];
  };
  const points = [head, neck, chest, hips, ...arm('l'), ...arm('r'), ...leg('l'), ...leg('r')];
  const lowest = Math.min(head[1] - L.headRadius, ...points.map((p) => p[1]));
  return points.map((p) => [p[0], p[1] - lowest + a.lift, p[2]]);
}

const mirrorKey = (key, keep = []) => {
  const out = {};
  for (const [name, value] of Object.entries(key)) {
    const swapped = !keep.includes(name) && /^[lr].$/.test(name) ? (name[0] === 'l' ? 'r' : 'l') + name[1] : name;
    out[swapped] = value;
  }
  return out;
};

/** A take with `like`, `tempo` and `amp` resolved (against the recorded takes) and its keys filled out to whole poses. */
function resolveTake(recorded, take) {
  if (take.like) {
    const base = resolveTake(recorded, recorded[take.like]);
    const tempo = take.tempo ?? 1;
    const amp = take.amp ?? 1;
    return {
      ...base,
      seconds: base.seconds / tempo,
      period: base.period && base.period / tempo,
      speed: take.speed ?? (base.speed ?? 0) * tempo,
      keys: base.keys.map(([t, pose]) => [t / tempo, Object.fromEntries(Object.entries(pose).map(([k, v]) => [k, v * amp]))]),
    };
  }
  let keys = [];
  let last = Object.fromEntries(ANGLE_KEYS.map((k) => [k, 0]));
  for (const [t, pose] of take.keys) {
    last = { ...last, ...pose };
    keys.push([t, last]);
  }
  // The second half of a cycle is the first with left and right swapped.
  if (take.half) keys = [...keys, ...keys.map(([t, pose]) => [t + take.period / 2, mirrorKey(pose, take.unmirrored)])];
  if (take.loop) keys.push([take.period, keys[0][1]]);
  return { ...take, keys };
}

function poseAt(take, t) {
  const keys = take.keys;
  const local = take.loop ? ((t % take.period) + take.period) % take.period : t;
  if (local <= keys[0][0]) return keys[0][1];
  for (let i = 1; i < keys.length; i++) {
    if (local <= keys[i][0]) {
      const [t0, a] = keys[i - 1];
      const [t1, b] = keys[i];
      const u = (local - t0) / (t1 - t0);
      const w = u * u * (3 - 2 * u);
      return Object.fromEntries(ANGLE_KEYS.map((k) => [k, a[k] + (b[k] - a[k]) * w]));
    }
  }
  return keys[keys.length - 1][1];
}

/** Reads one clip line: "take[@tempo] from-to [mirror] [reverse]", or "synth". */
function clipOf(source, action, line, n) {
  if (line === 'synth') {
    const take = resolveTake(source.takes, source.synth[action] ?? source.takes[action]);
    return { id: `synth_${action}_${n}`, take, name: action, from: 0, to: take.seconds, synth: true };
  }
  const [head, span, ...flags] = line.split(' ');
  const [name, tempo] = head.split('@');
  const take = resolveTake(source.takes, tempo ? { like: name, tempo: Number(tempo) } : source.takes[name]);
  const [from, to] = span.split('-').map(Number);
  const mirror = flags.includes('mirror');
  const reverse = flags.includes('reverse');
  const id = `${name}${tempo ? `_x${tempo}` : ''}_${from}-${to}s${mirror ? '_m' : ''}${reverse ? '_r' : ''}`;
  return { id, take, name, from, to, mirror, reverse };
}

export function buildClips() {
  const source = JSON.parse(readFileSync(new URL('takes.json', MOTION), 'utf8'));
  const clips = new Map();
  const actions = {};
  for (const [action, lines] of Object.entries(source.actions)) {
    actions[action] = lines.map((line, n) => {
      const clip = clipOf(source, action, line, n);
      if (!clips.has(clip.id)) clips.set(clip.id, clip);
      return clip.id;
    });
  }
  const out = new Map();
  for (const clip of clips.values()) {
    const frames = Math.round((clip.to - clip.from) * FPS) + 1;
    if (frames < 7 || frames > 919) throw new Error(`clip ${clip.id} has ${frames} frames`);
    let poses = [];
    let root = [];
    for (let f = 0; f < frames; f++) {
      const t = clip.from + f / FPS;
      const angles = poseAt(clip.take, t);
      poses.push(posePoints(clip.mirror ? mirrorKey(angles) : angles));
      root.push((clip.take.speed ?? 0) * (t - clip.from));
    }
    if (clip.reverse) {
      poses = poses.reverse();
      root = root.reverse().map((r) => r - root[0]);
    }
    let loopEnd = 0;
    if (clip.take.loop) loopEnd = Math.round(Math.floor((clip.to - clip.from) / clip.take.period + 0.01) * clip.take.period * FPS);
    const a = poses[0];
    const b = poses[Math.min(loopEnd, frames - 1)];
    const loopCost = clip.take.loop ? a.reduce((s, p, k) => s + Math.hypot(p[0] - b[k][0], p[1] - b[k][1], p[2] - b[k][2]), 0) / a.length : 0;
    out.set(clip.id, {
      entry: {
        clip: clip.name, ...(clip.synth ? { synth: true } : {}), reverse: !!clip.reverse, frames, loop_start: 0, loop_end: loopEnd,
        loop_cost: Math.round(loopCost * 1e4) / 1e4, travel: Math.round((root[frames - 1] - root[0]) * 1000) / 1000,
      },
      poses, root,
    });
  }
  return { clips: out, actions };
}

function npy(shape, values) {
  let header = `{'descr': '<i2', 'fortran_order': False, 'shape': (${shape.join(', ')}${shape.length === 1 ? ',' : ''}), }`;
  header += ' '.repeat(63 - ((10 + header.length) % 64)) + '\n';
  const out = Buffer.alloc(10 + header.length + values.length * 2);
  out.set([0x93, 0x4e, 0x55, 0x4d, 0x50, 0x59, 1, 0]);
  out.writeUInt16LE(header.length, 8);
  out.write(header, 10, 'latin1');
  values.forEach((v, i) => out.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(v))), 10 + header.length + i * 2));
  return out;
}

function zip(entries) {
  const locals = [];
  const dirs = [];
  let offset = 0;
  for (const [name, data] of entries) {
    const n = Buffer.from(name, 'utf8');
    const packed = deflateRawSync(data, { level: 9 });
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(8, 8);
    local.writeUInt32LE(crc32(data), 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(n.length, 26);
    const dir = Buffer.alloc(46);
    dir.writeUInt32LE(0x02014b50, 0);
    dir.writeUInt16LE(20, 4);
    dir.writeUInt16LE(20, 6);
    dir.writeUInt16LE(8, 10);
    dir.writeUInt32LE(crc32(data), 16);
    dir.writeUInt32LE(packed.length, 20);
    dir.writeUInt32LE(data.length, 24);
    dir.writeUInt16LE(n.length, 28);
    dir.writeUInt32LE(offset, 42);
    locals.push(local, n, packed);
    dirs.push(dir, n);
    offset += 30 + n.length + packed.length;
  }
  const dirBytes = Buffer.concat(dirs);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dirBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dirBytes, end]);
}

export function buildPack() {
  const { clips } = buildClips();
  const entries = [];
  for (const [id, { poses, root }] of clips) {
    entries.push([`j.${id}.npy`, npy([poses.length, 18, 2], poses.flatMap((p) => p.flatMap(([x, y]) => [x * 10000, y * 10000])))]);
    entries.push([`d.${id}.npy`, npy([poses.length, 18], poses.flatMap((p) => p.map(([, , z]) => z * 1000)))]);
    entries.push([`r.${id}.npy`, npy([poses.length, 1], root.map((r) => r * 1000))]);
  }
  return zip(entries);
}

/** The clip entries and each action's clip ids, as clips.json holds them. */
export function clipEntries() {
  const { clips, actions } = buildClips();
  return { clips: Object.fromEntries([...clips].map(([id, { entry }]) => [id, entry])), actions };
}

// Icon props: the line icons of Lucide (ISC licence) and then Tabler's outline icons (MIT licence) not
// already named, as strokes centred on the icon in units of its height, y upward.
const ICON_LEFT_OUT = new Set(['Brand', 'Letters', 'Numbers']);
const MAX_ICON_STROKES = 24;

function iconRecord(polylines) {
  const xs = polylines.flatMap((p) => p.filter((_, i) => i % 2 === 0));
  const ys = polylines.flatMap((p) => p.filter((_, i) => i % 2 === 1));
  const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  const h = Math.max(y1 - y0, 1);
  const cx = (x0 + x1) / 2;
  const cy = (y0 + y1) / 2;
  const r = (v) => Math.round(v * 1000) / 1000;
  return { a: r(Math.max(x1 - x0, 1) / h), s: polylines.map((p) => { const out = []; for (let i = 0; i < p.length; i += 2) out.push([r((p[i] - cx) / h), r((cy - p[i + 1]) / h)]); return out; }) };
}

export async function buildIconProps() {
  const svg = await svgReader();
  const require = createRequire(import.meta.url);
  const icons = {};
  const counts = [];
  const sources = [];
  const lucideDir = join(dirname(require.resolve('lucide/package.json')), 'dist', 'esm', 'icons');
  const lucideVersion = JSON.parse(readFileSync(require.resolve('lucide/package.json'), 'utf8')).version;
  let count = 0;
  for (const file of readdirSync(lucideDir).filter((f) => f.endsWith('.mjs')).sort()) {
    const nodes = (await import(pathToFileURL(join(lucideDir, file)).href)).default;
    const polylines = polylinesOf(nodes, svg);
    if (polylines.length === 0 || polylines.length > MAX_ICON_STROKES) continue;
    icons[file.slice(0, -4).replace(/-/g, '_')] = iconRecord(polylines);
    count++;
  }
  sources.push(`Lucide ${lucideVersion}, ISC licence, https://lucide.dev`);
  counts.push(count);
  const tabler = join(dirname(require.resolve('@tabler/icons/outline/apple.svg')), '..', '..');
  const meta = JSON.parse(readFileSync(join(tabler, 'icons.json'), 'utf8'));
  const nodes = JSON.parse(readFileSync(join(tabler, 'tabler-nodes-outline.json'), 'utf8'));
  count = 0;
  for (const name of Object.keys(nodes).sort()) {
    const key = name.replace(/-/g, '_');
    if (key in icons || name.endsWith('-off') || ICON_LEFT_OUT.has(meta[name]?.category)) continue;
    const polylines = polylinesOf(nodes[name], svg);
    if (polylines.length === 0 || polylines.length > MAX_ICON_STROKES) continue;
    icons[key] = iconRecord(polylines);
    count++;
  }
  sources.push(`Tabler Icons ${JSON.parse(readFileSync(join(tabler, 'package.json'), 'utf8')).version}, MIT licence, https://tabler.io/icons`);
  counts.push(count);
  return gzipSync(Buffer.from(JSON.stringify({ sources, counts, icons })), { level: 9 });
}

export function stickmanPackPlugin() {
  return {
    name: 'durira-stickman-pack',
    apply: 'build',
    async generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'assets/stickman/pack.npz', source: buildPack() });
      this.emitFile({ type: 'asset', fileName: 'assets/stickman/icon_props.json.gz', source: await buildIconProps() });
    },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (process.argv[2] === '--entries') writeFileSync(new URL('clips.json', MOTION), `${JSON.stringify(clipEntries(), null, 1)}\n`);
  else if (process.argv[2] === '--icons') writeFileSync(process.argv[3] ?? 'icon_props.json.gz', await buildIconProps());
  else writeFileSync(process.argv[2] ?? 'pack.npz', buildPack());
}
