import { describe, expect, it } from 'vitest';
import type { PyValue } from '../../py';
import { MOTION_MANIFEST, MotionPack } from './motionPack';
import { MalformedPlanError, PlanReport, RenderPlanError, makePayloads, makeRenderPlan, readPayload, readScene, readScenes } from './scene';

const pack = new MotionPack(MOTION_MANIFEST, new Map());
const read = (value: PyValue, report = new PlanReport()) => readScene(value, 0, pack, { report });
const one = (beat: Record<string, PyValue>, extra: Record<string, PyValue> = {}) => read({ duration_seconds: 2, characters: [beat], ...extra })!.characters;

describe('readScene', () => {
  it('gives a scene with narration and no characters one idle hero, and drops one without either', () => {
    const report = new PlanReport();
    const scene = read({ narration: '  Hello   world ', duration_seconds: 2, background: 'street' }, report)!;
    expect(scene.narration).toBe('Hello world');
    expect(scene.characters).toMatchObject([{ character_id: 'hero', action: 'idle', start: 0, end: 2, x: 0.5, y: 0.95, scale: 0.66, facing: 'right' }]);
    expect(read({ duration_seconds: 2 }, report)).toBeNull();
    expect(read('scene', report)).toBeNull();
    expect(report.summary).toBe('1 scene(s) given a default character; 2 scene(s) dropped (no-usable-character=1, not-an-object=1)');
  });

  it.each([
    ['walking', 'walk', '', ''],
    ['Party', 'dance', '', ''],
    ['sit_at_desk', 'sit', 'work', 'sit_at_desk'],
    ['teleport', 'idle', '', ''],
    ['facepalm', 'idle', 'facepalm', ''],
    ['explain', 'idle', 'explain', ''],
    [' Back Away ', 'walk_backward', '', ''],
  ])('reads the action %j as %s with gesture %j and situation %j', (action, as, gesture, situation) => {
    expect(one({ action })[0]).toMatchObject({ action: as, gesture, situation });
  });

  it('reports actions dropped and staged as nearest', () => {
    const report = new PlanReport();
    read({ duration_seconds: 2, narration: 'x', characters: [{ action: 'teleport' }, { action: 'Party', start: 1 }, { action: '', start: 0.5 }] }, report);
    expect(report.summary).toContain('unknown actions dropped: ');
    expect(report.summary).toContain('unknown actions staged as nearest: Party, teleport');
    expect(report.beatsDropped).toBe(1);
  });

  it('clamps the duration and values, and drops a beat that ends before it starts', () => {
    const report = new PlanReport();
    const scene = read({ duration_seconds: 45, characters: [{ action: 'walk', start: 3, end: 2 }, { action: 'walk', x: 7, y: 'NaN', scale: 0.1, variant: 250.7, word_index: -9 }] }, report)!;
    expect(scene.duration_seconds).toBe(20);
    expect(scene.characters).toHaveLength(8);
    expect(scene.characters.at(-1)!.end).toBe(20);
    expect(scene.characters[0]).toMatchObject({ x: 1, variant: 99, word_index: -1 });
    expect(scene.characters[0].scale).toBeGreaterThanOrEqual(0.52);
    expect(report.beatsDropped).toBe(1);
    expect(report.clamped).toBe(5);
    expect(read({ duration: '0.1', narration: 'x' })!.duration_seconds).toBe(0.8);
    expect(read({ duration_seconds: NaN, narration: 'x' })!.duration_seconds).toBe(0.8);
  });

  it('keeps four characters and six beats each', () => {
    const beats = [
      ...['a', 'b', 'c', 'd', 'e'].map((id) => ({ id, action: 'idle' })),
      ...Array.from({ length: 7 }, (_, i) => ({ id: 'a', action: 'wave', start: i * 0.1 })),
    ];
    const report = new PlanReport();
    const scene = read({ duration_seconds: 1, characters: beats }, report)!;
    expect(new Set(scene.characters.map((b) => b.character_id))).toEqual(new Set(['a', 'b', 'c', 'd']));
    expect(report.beatsDropped).toBe(3);
  });

  it('cuts long texts and reads looks, marks and expressions', () => {
    const [b] = one({ id: 'x'.repeat(100), action: 'cry', marks: ['zzz', 'bogus', 'zzz', 'hearts', 'sweat'], look: 'Hair: Curly ; build:child;acc:laser' });
    expect(b.character_id).toHaveLength(40);
    expect(b).toMatchObject({ marks: ['zzz', 'hearts'], look: 'hair:curly;acc:none;build:child', expression: 'sad' });
    expect(one({ action: 'idle', emotion: 'Angry' })[0].expression).toBe('angry');
    const scene = read({ narration: 'y'.repeat(10000), caption: 'c'.repeat(50), location: 'l'.repeat(200), duration_seconds: 1 })!;
    expect([scene.narration.length, scene.caption.length, scene.location.length]).toEqual([4000, 48, 90]);
  });

  it('stages a lone figure at her desk from the narration, with the props it brings', () => {
    const scene = read({ narration: 'She sat at her desk typing', duration_seconds: 2, characters: [{ action: 'idle' }] })!;
    expect(scene.characters[0]).toMatchObject({ action: 'sit', gesture: 'work', situation: 'sit_at_desk' });
    expect(scene.props.map((p) => [p.name, p.attach, p.owner])).toEqual([['chair', 'seat', 'hero'], ['desk', 'desk', 'hero'], ['laptop', 'desk_top', 'hero']]);
  });

  it('keeps drawable prop names, drops the rest, and skips attached ones', () => {
    const report = new PlanReport();
    const scene = read({ narration: 'x', duration_seconds: 1, props: [{ name: 'unicorn_horn' }, { name: 'Big Lamp!' }, { name: 'Tree', x: 3 }, { name: 'tree' }, { name: 'box', attach: 'hands' }, 'rock'] }, report)!;
    expect(scene.props.map((p) => p.name)).toEqual(['unicorn_horn', 'tree']);
    expect(scene.props[1].x).toBe(1);
    expect(report.summary).toContain('props to draw: unicorn_horn');
    expect(report.summary).toContain('unknown props dropped: big_lamp!');
  });

  it('limits a crowd to what its width holds', () => {
    const scene = read({ narration: 'x', duration_seconds: 1, crowds: [{ count: 30, width: 0.2, scale: 0.5, action: 'teleport' }, { count: 3.7 }, 5, {}] })!;
    expect(scene.crowds.map((c) => [c.count, c.action])).toEqual([[2, 'idle'], [3, 'idle']]);
    expect(read({ narration: 'x', duration_seconds: 1, crowds: [5, {}] })!.crowds.map((c) => [c.count, c.width, c.scale])).toEqual([[8, 0.55, 0.22]]);
  });

  it('refuses a list given as a number', () => {
    expect(() => read({ duration_seconds: 1, characters: 5 })).toThrow(MalformedPlanError);
  });
});

describe('readScenes and payloads', () => {
  const scenes = [
    { narration: 'Ann walks.', duration_seconds: 2, background: 'street', location: 'a', characters: [{ id: 'ann', action: 'walk' }] },
    { narration: 'Ann walks on.', duration_seconds: 2, background: 'street', location: 'b', characters: [{ id: 'ann', action: 'walk' }, { id: 'bob', action: 'wave' }] },
    { narration: 'Bob waves.', duration_seconds: 2, background: 'street', location: 'c', characters: [{ id: 'bob', action: 'wave' }] },
  ];

  it('applies the list staging', () => {
    const { scenes: read, report } = readScenes([...scenes, 'junk'], pack);
    expect(read.map((s) => s.index)).toEqual([0, 1, 2]);
    expect(read.map((s) => s.background)).toEqual(['street', 'street', 'room']);
    expect(read[1].characters.find((b) => b.character_id === 'ann')!.variant).toBe(1);
    expect(report.scenesDropped.get('not-an-object')).toBe(1);
  });

  it.each([
    ['16:9', '720p', 1280, 720],
    ['9:16', '1080p', 1080, 1920],
    ['1:1', '720p', 720, 720],
    [undefined, undefined, 1080, 1920],
  ])('sizes %s at %s as %i × %i', (aspectRatio, resolution, width, height) => {
    const plan = makeRenderPlan(readScenes(scenes, pack).scenes, { aspectRatio, resolution });
    expect([plan.width, plan.height]).toEqual([width, height]);
  });

  it('refuses an empty plan and one over an hour', () => {
    expect(() => makeRenderPlan([])).toThrow(new RenderPlanError('a render plan needs at least one scene'));
    const long = Array.from({ length: 181 }, () => ({ narration: 'x', duration_seconds: 20 }));
    expect(() => makeRenderPlan(readScenes(long, pack).scenes)).toThrow('the video is 3620s long; the limit is 3600s');
  });

  it('gives every payload the whole cast, and reads its own payloads back', () => {
    const plan = makeRenderPlan(readScenes(scenes, pack).scenes, { palette: 'nope', figureStyle: 'bold', captionsEnabled: true });
    expect([plan.palette, plan.figure_style, plan.captions.enabled]).toEqual(['paper', 'bold', true]);
    const payloads = makePayloads(plan, pack);
    expect(payloads).toHaveLength(3);
    expect(payloads[0].cast).toEqual([['ann', [188, 78, 44]], ['bob', [40, 96, 128]]]);
    expect(payloads[2].cast).toEqual(payloads[0].cast);
    const back = readPayload(JSON.parse(JSON.stringify(payloads[1])), pack)!;
    expect(back.scene.characters.map((b) => b.character_id)).toEqual(['ann', 'bob']);
    expect(back.cast.get('bob')).toEqual([40, 96, 128]);
    expect(back.style.color).toEqual([32, 28, 24]);
    expect(back.layout).toEqual({ captions: true, position: 'bottom', fontSize: 'lg', language: 'en' });
  });

  it.each([
    ['width 15', { width: 15 }],
    ['fps 0', { fps: 0 }],
    ['a fractional height', { height: 720.5 }],
    ['an unknown palette', { palette: 'plaid' }],
    ['an unknown style', { figure_style: 'crayon' }],
    ['another schema', { schema: 'durira.whiteboard.board/1' }],
    ['characters as a number', { scene: { duration_seconds: 1, characters: 5 } }],
    ['an unreadable scene', { scene: { duration_seconds: 1 } }],
  ])('does not draw a payload with %s', (_, change) => {
    const payload = makePayloads(makeRenderPlan(readScenes(scenes, pack).scenes), pack)[0];
    expect(readPayload({ ...JSON.parse(JSON.stringify(payload)), ...change }, pack)).toBeNull();
  });

  it('skips malformed cast entries, a later entry replacing an earlier one', () => {
    const payload = JSON.parse(JSON.stringify(makePayloads(makeRenderPlan(readScenes(scenes, pack).scenes), pack)[0]));
    payload.cast = [['a', [1, 2, 3]], ['b', [1, 2]], ['c', [1, 2, 256]], [5, [1, 2, 3]], ['a', [9, 9, 9]]];
    expect([...readPayload(payload, pack)!.cast]).toEqual([['a', [9, 9, 9]]]);
  });
});
