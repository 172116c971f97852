import { describe, expect, it } from 'vitest';
import { buildPack } from '../../../../scripts/stickmanPack.mjs';
import { MOTION_MANIFEST, MotionPack } from '../../../model/studio/stickman/motionPack';
import { readNpz } from '../../../model/studio/stickman/npz';
import { IconProps } from '../../../model/studio/stickman/iconProps';
import { CanvasPool } from '../../render/canvasPool';
import { BAD_TIME, LET_GO, StickmanScenePlayer, readStickmanScene } from './scenePlayer';
import type { StickmanTitles } from './titles';

const pack = new MotionPack(MOTION_MANIFEST, readNpz(new Uint8Array(buildPack())));
// Icons only stand in for props outside the drawn vocabulary; these scenes use none.
const icons = new IconProps();

const payload = (scene: Record<string, unknown>, fields: Record<string, unknown> = {}) => ({
  schema: 'durira.stickman.scene/1', width: 1920, height: 1080, fps: 30, figure_style: 'classic', palette: 'paper', language: 'en', beat_seconds: 2.6,
  captions: { enabled: false, position: 'bottom', font_size: 'lg' }, cast: [['hero', [188, 78, 44]], ['ann', [40, 96, 128]]],
  scene: { duration_seconds: 6, background: 'street', camera: 'static', narration: '', ...scene }, ...fields,
});

function player(value: unknown, titles: StickmanTitles | null = null, canvases: CanvasPool = new CanvasPool()): StickmanScenePlayer {
  const reading = readStickmanScene(value, pack);
  if (reading === null) throw new Error('unreadable');
  return new StickmanScenePlayer(reading.scene, { ...reading, pack, icons, canvases, titles });
}

/** A pool of canvases whose contexts draw nothing and measure every character half the size wide. */
function silentPool(): CanvasPool {
  const context = new Proxy({ font: '10px x' } as Record<string | symbol, unknown>, {
    get: (target, name) => (name === 'measureText' ? (text: string) => ({ width: text.length * 0.5 * Number.parseFloat(String(target.font).replace(/^\d+ /, '')) })
      : name in target ? target[name] : () => {}),
    set: (target, name, value) => ((target[name] = value), true),
  });
  return { take: (width: number, height: number) => ({ canvas: { width, height }, context }), give: () => {} } as unknown as CanvasPool;
}

// Head, neck, chest and shoulders: the arms follow the gestures the staging adds.
const upper = [0, 1, 2, 4, 7];

describe('StickmanScenePlayer', () => {
  it('shows a seated sit from its last pose at once, breathing and with 0.65 of the lean taken out', () => {
    const scene = player(payload({ characters: [{ id: 'hero', action: 'sit', situation: 'seated', start: 0, end: 6 }] }));
    const [a] = scene.planAt(0).figures;
    const [b] = scene.planAt(0.85).figures;
    expect(a.key.split('|')[12]).toBe('0.650');
    // Classic figures move on twos: 0.85 s is held at 0.8 s.
    const breath = 0.01 * Math.sin((2 * Math.PI * 0.8) / 3.4);
    for (const j of upper) expect(b.pose[j * 3 + 1] - a.pose[j * 3 + 1]).toBeCloseTo(breath, 3);
    expect(b.pose[3 * 3 + 1]).toBeCloseTo(a.pose[3 * 3 + 1], 6);
  });

  it('blends the turn and the gesture over 0.3 s from a walk into a wave', () => {
    const scene = player(payload({ characters: [
      { id: 'hero', action: 'walk', start: 0, end: 2 }, { id: 'hero', action: 'idle', gesture: 'wave_high', start: 2, end: 6 },
    ] }));
    const walkTurn = pack.turn('walk') ?? 26;
    const idleTurn = pack.turn('idle') ?? 26;
    const turns = [2, 2.15, 2.4].map((t) => scene.planAt(t).figures[0].turn);
    expect(turns[0]).toBeCloseTo(walkTurn, 9);
    expect(turns[1]).toBeCloseTo((walkTurn + idleTurn) / 2, 9);
    expect(turns[2]).toBeCloseTo(idleTurn, 9);
    const hand = (t: number) => scene.planAt(t).figures[0].pose[9 * 3 + 1];
    expect(hand(2.4)).toBeGreaterThan(hand(2) + 0.2);
  });

  it('gives the same plan for the same time, whatever was planned before', () => {
    const value = payload({ camera: 'push_in', characters: [{ id: 'hero', action: 'run', start: 0, end: 6, x: 0.3 }, { id: 'ann', action: 'jump', start: 1, end: 5, x: 0.7 }] });
    const first = player(value);
    const fresh = JSON.stringify(first.planAt(3.1), (_k, v) => (v instanceof Float32Array ? [...v] : v));
    for (const t of [0, 5.9, 1.2]) first.planAt(t);
    expect(JSON.stringify(first.planAt(3.1), (_k, v) => (v instanceof Float32Array ? [...v] : v))).toBe(fresh);
    expect(first.planAt(3.1).camera.zoom).toBeGreaterThan(1);
  });

  it('keeps a figure\'s drawing on twos and threes, so the second frame of a pair reuses its tile', () => {
    const beats = [{ id: 'hero', action: 'walk', gesture: 'explain', start: 0, end: 6 }, { id: 'ann', action: 'sit', situation: 'seated', start: 0, end: 6, x: 0.8 }];
    const keys = (style: string, t: number) => player(payload({ characters: beats }, { figure_style: style })).planAt(t).figures.map((f) => f.key);
    expect(keys('classic', 31 / 30)).toEqual(keys('classic', 30 / 30));
    expect(keys('classic', 32 / 30)).not.toEqual(keys('classic', 31 / 30));
    expect(keys('ink', 35 / 30)).toEqual(keys('ink', 33 / 30));
  });

  it.each([
    // A 20 s push moves the figures a fraction of a pixel a frame: the pair keeps its first frame's camera and tiles.
    [20, 8, true],
    // A 4 s push moves them about a pixel a frame: each frame places them through its own camera.
    [4, 2, false],
  ])('under a %i s push, the second frame at %i s of a pair shares the first\'s figure tiles: %s', (duration, at, shared) => {
    const beats = [{ id: 'hero', action: 'walk', start: 0, end: duration, x: 0.3 }, { id: 'ann', action: 'idle', start: 0, end: duration, x: 0.7 }];
    const scene = player(payload({ characters: beats, camera: 'push_in', duration_seconds: duration }));
    const [first, second] = [scene.planAt(at), scene.planAt(at + 1 / 30)];
    expect(second.camera.zoom).toBeGreaterThan(first.camera.zoom);
    expect(second.figures.map((f) => f.key)).toEqual(shared ? first.figures.map((f) => f.key) : expect.not.arrayContaining([first.figures[0].key]));
  });

  it.each([
    ['an unknown palette', payload({ characters: [] }, { palette: 'no_such_palette' })],
    ['an unknown figure style', payload({ characters: [] }, { figure_style: 'cubist' })],
    ['another schema', payload({}, { schema: 'durira.stickman.scene/2' })],
    ['a side over 4096', payload({}, { width: 5000 })],
    ['no scene at all', { schema: 'durira.stickman.scene/1', width: 100, height: 100, fps: 30, palette: 'paper', figure_style: 'classic' }],
    ['a text', 'durira.stickman.scene/1'],
  ])('reads %s as unreadable', (_name, value) => {
    expect(readStickmanScene(value, pack)).toBeNull();
  });

  it('draws a payload of 50 figures with the beats it keeps, at most four characters at a time', () => {
    const characters = Array.from({ length: 50 }, (_, i) => ({ id: `c${i}`, action: 'walk', start: 0, end: 6, x: i / 50 }));
    const plan = player(payload({ characters })).planAt(1);
    expect(plan.figures.length).toBe(4);
    for (const f of plan.figures) expect(f.x).toBeGreaterThanOrEqual(0);
  });

  it('smears a fast move, keeps the smear in the tile key, and leaves a still figure without one', () => {
    const times = Array.from({ length: 40 }, (_, i) => i / 20);
    const kick = player(payload({ characters: [{ id: 'hero', action: 'kick', start: 0, end: 6 }] }));
    const smeared = times.map((t) => kick.planAt(t).figures[0]).filter((f) => f.smear !== null);
    expect(smeared.length).toBeGreaterThan(0);
    for (const f of smeared) expect(f.key.endsWith(f.smear!.map(([x, y]) => `${x.toFixed(1)},${y.toFixed(1)}`).join(';'))).toBe(true);
    const seated = player(payload({ characters: [{ id: 'hero', action: 'sit', situation: 'seated', start: 0, end: 6 }] }));
    for (const t of times) expect(seated.planAt(t).figures[0].smear).toBeNull();
  });

  it('stages the title card once its faces are in: the plain ceiling before, the card and a shorter figure under it after', () => {
    let facesIn = false;
    const titles: StickmanTitles = { family: 'Anton', weight: 400, font: (px) => `400 ${px}px "Anton"`, ready: () => facesIn };
    const value = payload({ caption: 'THE BIG DAY', characters: [{ id: 'hero', action: 'idle', start: 0, end: 6, y: 0.95, scale: 0.98 }] });
    const untitled = player(value).planAt(3);
    const scene = player(value, titles, silentPool());
    const waiting = scene.planAt(3);
    expect(waiting.titleAlpha).toBe(0);
    expect(waiting.figures[0].height).toBe(untitled.figures[0].height);
    facesIn = true;
    const titled = scene.planAt(3);
    expect(titled.titleAlpha).toBe(1);
    expect(titled.figures[0].height).toBeLessThan(untitled.figures[0].height);
    expect(player(value, titles, silentPool()).planAt(3)).toEqual(titled);
  });

  it('refuses a time that is not a number and any use after release', () => {
    const scene = player(payload({ characters: [{ id: 'hero', action: 'wave', start: 0, end: 6 }] }));
    expect(() => scene.planAt(Number.NaN)).toThrow(BAD_TIME);
    expect(() => scene.planAt(Number.POSITIVE_INFINITY)).toThrow(BAD_TIME);
    expect(scene.planAt(99).figures.length).toBe(1);
    scene.release();
    expect(() => scene.planAt(1)).toThrow(LET_GO);
  });
});
