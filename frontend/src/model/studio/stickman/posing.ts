// How a clip's pose is played on screen: exaggerated away from the clip's mean pose, squashed and
// stretched by the hips' speed, blended to idle past its end, breathing while held, sat upright, and
// the arms posed by a gesture. Poses are 18 joints × (x across, y up, z depth) in skeleton units.
import { pyRoundTo } from '../../py';
import { bodyFrame } from './motionPack';

const f = Math.fround;
type Vec = [number, number, number];

export const POSE_LENGTH = 54;

const HIPS = 3;
/** Each joint's parent, walked outwards from the hips, with how far its bone's angle is pushed. */
const CHAIN: readonly [joint: number, parent: number, weight: number][] = [
  [2, 3, 1.15], [1, 2, 1.1], [0, 1, 1.05], [4, 2, 1], [7, 2, 1], [5, 4, 1.55], [8, 7, 1.55], [6, 5, 1.65], [9, 8, 1.65],
  [10, 3, 1], [14, 3, 1], [11, 10, 1.4], [15, 14, 1.4], [12, 11, 1.45], [16, 15, 1.45], [13, 12, 1.3], [17, 16, 1.3],
];

/** The mean of every frame of a clip. */
export function meanPose(joints: Float32Array, frames: number): Float32Array {
  const mean = new Float64Array(POSE_LENGTH);
  for (let i = 0; i < frames * POSE_LENGTH; i++) mean[i % POSE_LENGTH] += joints[i];
  return Float32Array.from(mean, (v) => v / Math.max(1, frames));
}

const lowest = (pose: Float32Array): number => {
  let y = Infinity;
  for (let j = 0; j < 18; j++) y = Math.min(y, pose[j * 3 + 1]);
  return y;
};

const wrap = (a: number): number => f(a - 2 * Math.PI * Math.floor((a + Math.PI) / (2 * Math.PI)));

/** Bones pushed away from the mean pose, then squash and stretch by the hips' vertical speed; all in 32-bit floats. */
export function exaggerate(pose: Float32Array, mean: Float32Array, hipsSpeed: number): Float32Array {
  const out = new Float32Array(pose);
  const before = lowest(pose);
  const hy = pose[HIPS * 3 + 1];
  out[HIPS * 3 + 1] = f(hy + f(0.55 * f(hy - mean[HIPS * 3 + 1])));
  for (const [j, p, w] of CHAIN) {
    const dx = f(pose[j * 3] - pose[p * 3]);
    const dy = f(pose[j * 3 + 1] - pose[p * 3 + 1]);
    const dz = f(pose[j * 3 + 2] - pose[p * 3 + 2]);
    const length = f(Math.hypot(dx, dy));
    const angle = Math.atan2(dy, dx);
    const meanAngle = Math.atan2(mean[j * 3 + 1] - mean[p * 3 + 1], mean[j * 3] - mean[p * 3]);
    const turned = f(meanAngle + f(wrap(angle - meanAngle) * w));
    out[j * 3] = f(out[p * 3] + f(length * Math.cos(turned)));
    out[j * 3 + 1] = f(out[p * 3 + 1] + f(length * Math.sin(turned)));
    out[j * 3 + 2] = f(out[p * 3 + 2] + dz);
  }
  const r = f(Math.min(0.22, Math.max(-0.22, 0.085 * hipsSpeed)));
  if (Math.abs(r) >= 1e-4) {
    const low = lowest(out);
    for (let j = 0; j < 18; j++) {
      out[j * 3 + 1] = f(low + f(f(out[j * 3 + 1] - low) * f(1 + r)));
      out[j * 3] = f(out[j * 3] / f(1 + r));
    }
  }
  const sank = f(before - lowest(out));
  if (sank > 0) for (let j = 0; j < 18; j++) out[j * 3 + 1] = f(out[j * 3 + 1] + sank);
  return out;
}

/** Linear mix of two poses by e (0 keeps a). */
export function mixPoses(a: Float32Array, b: Float32Array, e: number): Float32Array {
  const out = new Float32Array(POSE_LENGTH);
  for (let i = 0; i < POSE_LENGTH; i++) out[i] = f(a[i] + f(f(b[i] - a[i]) * e));
  return out;
}

const UPPER = [0, 1, 2, 4, 5, 6, 7, 8, 9];

/** The head, neck, chest, shoulders, elbows and hands raised by dy. */
export function raiseUpper(pose: Float32Array, dy: number): Float32Array {
  const out = new Float32Array(pose);
  for (const j of UPPER) out[j * 3 + 1] = f(out[j * 3 + 1] + dy);
  return out;
}

const at = (pose: Float32Array, j: number): Vec => [pose[j * 3], pose[j * 3 + 1], pose[j * 3 + 2]];
const put = (pose: Float32Array, j: number, v: Vec) => {
  pose[j * 3] = v[0];
  pose[j * 3 + 1] = v[1];
  pose[j * 3 + 2] = v[2];
};
const sub = (a: Vec, b: Vec): Vec => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const add = (a: Vec, b: Vec): Vec => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const scale = (a: Vec, k: number): Vec => [a[0] * k, a[1] * k, a[2] * k];
const dot = (a: Vec, b: Vec): number => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const norm = (a: Vec): number => Math.hypot(a[0], a[1], a[2]);

/** Turns points about a pivot in the forward–up plane by an angle (positive leans forward). */
function turnForward(pose: Float32Array, joints: readonly number[], pivot: Vec, forward: Vec, angle: number): void {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  for (const j of joints) {
    const v = sub(at(pose, j), pivot);
    const fw = dot(v, forward);
    const up = v[1];
    const side = sub(v, add(scale(forward, fw), [0, up, 0]));
    const nf = fw * c + up * s;
    const nu = -fw * s + up * c;
    put(pose, j, add(pivot, add(side, add(scale(forward, nf), [0, nu, 0]))));
  }
}

/** Takes a share u of the torso's forward lean out, turning the upper body about the hips. */
export function sitUpright(pose: Float32Array, u: number): Float32Array {
  const out = new Float32Array(pose);
  const { forward } = bodyFrame(pose);
  const spine = sub(at(pose, 2), at(pose, HIPS));
  const a = Math.atan2(dot(spine, forward), spine[1]);
  if (Math.abs(a) < 1e-4) return out;
  turnForward(out, UPPER, at(pose, HIPS), forward, -a * u);
  return out;
}

export interface Gesture {
  left: [number, number];
  right: [number, number];
  head: number;
  splay: number;
  forearmSplay: number;
  weight: number;
}

const G = (l0: number, l1: number, r0: number, r1: number, head: number, splay: number, forearm?: number): Gesture =>
  ({ left: [l0, l1], right: [r0, r1], head, splay, forearmSplay: forearm ?? 0.72 * splay, weight: 1 });

/** Arm angles in degrees ([raise from hanging down through forward to up, elbow bend]), head tilt and splays. */
export const GESTURE_POSES: Readonly<Record<string, Gesture>> = {
  shrug: G(46, 74, 50, 78, -4, 52), point: G(6, 8, 84, -4, 0, 26), point_up: G(6, 8, 152, 8, 0, 18), point_down: G(6, 8, 38, -22, 8, 24),
  point_back: G(6, 8, -52, -10, 0, 30), present: G(8, 6, 64, 34, -4, 46), explain: G(44, 66, 52, 58, 0, 40), think: G(10, 12, 58, 112, 8, 16),
  cross_arms: G(34, 96, 38, 92, 0, 54, -46), hands_up: G(150, 26, 154, 22, -8, 30), facepalm: G(10, 8, 112, 78, 14, 12), arms_wide: G(84, 10, 88, 8, -6, 62),
  hands_on_hips: G(30, 104, 34, 100, 0, 58, -34), offer: G(62, 28, 66, 26, -4, 28), reach: G(38, 16, 132, 4, -10, 44), protect: G(52, 112, 58, 108, 12, 50, -24),
  wave_high: G(8, 6, 150, 30, -4, 24), approve: G(10, 8, 28, 104, -4, 22), despair: G(124, 84, 128, 80, 20, 26), count: G(52, 82, 66, 70, -4, 34),
  refuse: G(12, 8, 78, 2, -4, 36), calm: G(36, 24, 40, 20, 4, 42), halt: G(8, 6, 96, 34, -4, 40), weigh: G(66, 40, 40, 62, 6, 44),
  measure: G(70, 44, 74, 40, -2, 56), slump: G(-6, 4, -4, 6, 22, 12), fist_up: G(8, 6, 156, 18, -8, 16), brace: G(22, 86, 26, 82, 6, 52),
  hold_out: G(14, 10, 72, 52, 8, 18), sincere: G(28, 108, 32, 104, -4, 46, -30), dismiss: G(10, 8, 52, -34, -6, 48), hide_face: G(108, 88, 112, 84, 10, 14),
  puzzled: G(12, 10, 146, 62, -6, 20), work: G(54, 46, 58, 42, 14, 26), carry_load: G(62, 60, 66, 56, 6, 40, -14), phone_ear: G(8, 6, 92, 128, -4, 24),
  phone_look: G(10, 8, 38, 86, 24, 12, -4), read: G(46, 66, 50, 62, 18, 20, -10), drink: G(8, 6, 76, 118, -6, 12),
};

const NONE: Gesture = { left: [0, 0], right: [0, 0], head: 0, splay: 0, forearmSplay: 0, weight: 0 };

export const gestureNamed = (name: string): Gesture => (Object.hasOwn(GESTURE_POSES, name) ? GESTURE_POSES[name] : NONE);

/** The beat's gesture blended from the previous one over 0.3 s with a small anticipation; p is the blend's progress. */
export function blendGestures(from: Gesture, to: Gesture, p: number): Gesture {
  if (p >= 1) return to;
  const q = Math.max(0, p);
  const e = q * q * (3 - 2 * q);
  const s = e - 0.14 * Math.sin(Math.PI * q) * (1 - e);
  const a = from.weight === 0 ? { ...to, weight: 0 } : from;
  const b = to.weight === 0 ? { ...from, weight: 0 } : to;
  const mix = (x: number, y: number) => x + (y - x) * s;
  const splay = mix(a.splay, b.splay);
  return {
    left: [mix(a.left[0], b.left[0]), mix(a.left[1], b.left[1])], right: [mix(a.right[0], b.right[0]), mix(a.right[1], b.right[1])],
    head: mix(a.head, b.head), splay, forearmSplay: 0.72 * splay, weight: mix(a.weight, b.weight),
  };
}

const RAD = Math.PI / 180;
const ARMS: readonly [shoulder: number, elbow: number, hand: number, side: number, key: 'left' | 'right'][] = [[4, 5, 6, 1, 'left'], [7, 8, 9, -1, 'right']];

/** Arms and head moved towards a gesture's pose by its weight, bone lengths kept. */
export function applyGesture(pose: Float32Array, gesture: Gesture): Float32Array {
  const k = Math.min(1, Math.max(0, gesture.weight));
  const out = new Float32Array(pose);
  if (k <= 0) return out;
  const { lateral, forward } = bodyFrame(pose);
  const direction = (raise: number, splay: number, side: number): Vec =>
    add(scale(sub(scale(forward, Math.sin(raise)), [0, Math.cos(raise), 0]), Math.cos(splay)), scale(lateral, side * Math.sin(splay)));
  for (const [s, e, h, side, key] of ARMS) {
    const [raise, bend] = gesture[key];
    const shoulder = at(pose, s);
    const upper = norm(sub(at(pose, e), shoulder));
    const lower = norm(sub(at(pose, h), at(pose, e)));
    const elbowTarget = add(shoulder, scale(direction(raise * RAD, gesture.splay * RAD, side), upper));
    const handTarget = add(elbowTarget, scale(direction((raise + bend) * RAD, gesture.forearmSplay * RAD, side), lower));
    let elbow = add(at(pose, e), scale(sub(elbowTarget, at(pose, e)), k));
    let hand = add(at(pose, h), scale(sub(handTarget, at(pose, h)), k));
    const eu = sub(elbow, shoulder);
    elbow = add(shoulder, scale(eu, upper / Math.max(1e-9, norm(eu))));
    const hl = sub(hand, elbow);
    hand = add(elbow, scale(hl, lower / Math.max(1e-9, norm(hl))));
    put(out, e, elbow);
    put(out, h, hand);
  }
  if (gesture.head !== 0) {
    const neck = at(pose, 1);
    const v = sub(at(pose, 0), neck);
    const fw = dot(v, forward);
    const current = Math.atan2(v[1], fw);
    const wanted = current - gesture.head * RAD * k;
    const turn = current - wanted;
    turnForward(out, [0], neck, forward, turn);
  }
  return out;
}

/** The idle sway of the arms, v in −1..1: elbows and hands turned in the picture plane about their shoulders. */
export function swayArms(pose: Float32Array, v: number): Float32Array {
  const out = new Float32Array(pose);
  for (const [s, e, h, side] of ARMS) {
    const angle = 6 * RAD * v * side;
    const c = Math.cos(angle);
    const sn = Math.sin(angle);
    const [sx, sy] = [pose[s * 3], pose[s * 3 + 1]];
    for (const j of [e, h]) {
      const dx = pose[j * 3] - sx;
      const dy = pose[j * 3 + 1] - sy;
      out[j * 3] = sx + dx * c - dy * sn;
      out[j * 3 + 1] = sy + dx * sn + dy * c;
    }
  }
  return out;
}

/** The sway amount at t for a character id, ramping in over 0.3 s after the gesture's own 0.3 s. */
export function swayAt(id: string, t: number, sinceStart: number): number {
  let sum = 0;
  for (const ch of id) sum += ch.codePointAt(0)!;
  const q = (sum % 17) / 17;
  return pyRoundTo(Math.sin(2 * Math.PI * (t / 2.3 + q)) * Math.min(1, (sinceStart - 0.3) / 0.3), 3);
}
