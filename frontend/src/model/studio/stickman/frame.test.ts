import { describe, expect, it } from 'vitest';
import type { Beat } from './staging';
import {
  activeBeats, blinking, busiestOffset, cameraAt, frameLayout, groundDashes, heldTime, placeFigure, placingCamera, popScale, runStart, spaceFigures, throughCamera, titleAlpha,
} from './frame';

const beat = (fields: Partial<Beat> = {}): Beat => ({
  character_id: 'hero', action: 'idle', start: 0, end: 4, x: 0.5, y: 0.95, scale: 0.6, facing: 'right', variant: 0, expression: 'neutral',
  gesture: '', word_index: -1, situation: '', marks: [], look: '', ...fields,
});

describe('frame layout', () => {
  it.each([
    ['portrait without captions', 1080, 1920, { captions: false, position: 'bottom' }, 0.86, 0.085, null],
    ['square without captions', 1080, 1080, { captions: false, position: 'bottom' }, 0.94, 0.085, null],
    ['wide without captions', 1920, 1080, { captions: false, position: 'bottom' }, 0.98, 0.085, null],
    ['wide, captions at the bottom', 1920, 1080, { captions: true, position: 'bottom', fontPixels: 64 }, 0.925 - (64 / 1080) * 1.75 - 0.012, 0.085, [0.925 - (64 / 1080) * 1.75, 0.925]],
    ['portrait, captions at the top', 1080, 1920, { captions: true, position: 'top', fontPixels: 96 }, 0.86, 0.06 + 0.0875 + 0.015, [0.06, 0.06 + 0.0875]],
  ])('%s', (_name, w, h, input, floor, title, band) => {
    const layout = frameLayout(w, h, input);
    expect(layout.floor).toBeCloseTo(floor, 9);
    expect(layout.titleLine).toBeCloseTo(title, 9);
    if (band === null) expect(layout.band).toBeNull();
    else band.forEach((v, i) => expect(layout.band![i]).toBeCloseTo(v, 9));
    expect(layout.figureScale).toBeCloseTo(Math.min(1, Math.max(0.3, (floor - 0.035) / 0.945)), 9);
  });
});

describe('camera', () => {
  it.each([
    ['static', 0.5, { zoom: 1, dx: 0, dy: 0 }],
    ['push_in', 1, { zoom: 1.18, dx: 0, dy: 0 }],
    ['pull_out', 0.5, { zoom: 1.09, dx: 0, dy: 0 }],
    ['pan_left', 0, { zoom: 1.12, dx: 0.09, dy: 0 }],
    ['pan_right', 1, { zoom: 1.12, dx: 0.09, dy: 0 }],
    ['no_such_move', 0.3, { zoom: 1, dx: 0, dy: 0 }],
  ])('%s at progress %s', (move, u, expected) => {
    const c = cameraAt(move, u);
    expect(c.zoom).toBeCloseTo(expected.zoom, 9);
    expect(c.dx).toBeCloseTo(expected.dx, 9);
    expect(c.dy).toBeCloseTo(expected.dy, 9);
  });

  it('shakes by the scene progress, so a 2 s and a 10 s scene shake alike at the same share', () => {
    const short = cameraAt('shake', 1 / 2);
    const long = cameraAt('shake', 5 / 10);
    expect(short).toEqual(long);
    expect(short.dx).toBeCloseTo(0.01 * 0.8 * Math.sin(30.5), 12);
    expect(short.zoom).toBe(1.05);
  });

  const figure = [0.4, 0.4, 0.6, 0.72] as const;
  const frame = [0, 0, 1, 1] as const;
  it.each([
    // A 20 s push moves a figure standing by the pivot (0.72 down) 0.3 px a frame at most, the frame's top corners 0.6 px:
    // the figure keeps its hold's camera on the hold's second frame, a box the size of the frame does not.
    ['push_in', 20, 8 + 1 / 30, 8, figure, 'held'],
    ['push_in', 20, 8 + 1 / 30, 8, frame, 'frame'],
    ['push_in', 20, 19 + 1 / 30, 19, frame, 'held'],
    // A 6 s push moves the figure ~1 px a frame, a 10 s pan 1.1 px, a shake more: each frame has its own.
    ['push_in', 6, 3 + 1 / 30, 3, figure, 'frame'],
    ['pan_left', 10, 5 + 1 / 30, 5, figure, 'frame'],
    ['shake', 8, 4 + 1 / 30, 4, figure, 'frame'],
  ])('%s over %i s at %f s (held at %f s) places the box %j with the %s camera', (move, duration, t, heldAt, box, which) => {
    const [now, held] = [cameraAt(move, t / duration), cameraAt(move, heldAt / duration)];
    expect(now).not.toEqual(held);
    expect(placingCamera(now, held, box, [1080, 1920], [0.5, 0.72])).toBe(which === 'held' ? held : now);
  });

  it('maps points about the frame centre', () => {
    expect(throughCamera({ zoom: 2, dx: 0, dy: 0 }, 0.75, 0.5)).toEqual([1, 0.5]);
    expect(throughCamera({ zoom: 1, dx: 0.1, dy: 0 }, 0.5, 0.5)[0]).toBeCloseTo(0.4, 12);
  });
});

describe('figure placement', () => {
  const layout = frameLayout(1920, 1080, { captions: false, position: 'bottom' });
  const frame = { width: 1920, height: 1080, layout, headScale: 2.5, budget: 1, titleBottom: 0 };

  it('stands a beat at y 0.93 or lower on the floor and keeps it inside the edges', () => {
    const p = placeFigure(beat({ x: 0, y: 0.95, scale: 0.6 }), frame);
    expect(p.feet).toBe(layout.floor);
    expect(p.x).toBeCloseTo((0.26 * p.height * 1080) / 1920, 12);
  });

  it('brings feet floating high down to 0.16 above the floor, except while jumping', () => {
    expect(placeFigure(beat({ y: 0.5, scale: 0.3 }), frame).feet).toBeCloseTo(layout.floor - 0.16, 12);
    expect(placeFigure(beat({ y: 0.5, scale: 0.3, action: 'jump' }), frame).feet).toBeLessThan(layout.floor - 0.16);
  });

  it('spreads two figures at the same x apart around their mean and sets two hugging figures close', () => {
    const place = { x: 0.5, feet: 0.9, height: 0.5 };
    const [a, b] = spaceFigures([{ beat: beat(), place }, { beat: beat({ character_id: 'b' }), place }], 1920, 1080);
    const half = (0.26 * 0.5 * 1080) / 1920;
    expect(Math.abs(b.place.x - a.place.x)).toBeCloseTo(2 * half * 1.14, 9);
    expect((a.place.x + b.place.x) / 2).toBeCloseTo(0.5, 9);
    const hug = spaceFigures([
      { beat: beat({ action: 'hug', facing: 'right' }), place: { ...place, x: 0.3 } },
      { beat: beat({ character_id: 'b', action: 'hug', facing: 'left' }), place: { ...place, x: 0.7 } },
    ], 1920, 1080);
    expect(Math.abs(hug[1].place.x - hug[0].place.x)).toBeCloseTo(2 * half * 1.14 * 0.42, 9);
  });

  it('shrinks figures that cannot all fit side by side', () => {
    const figures = [0, 1, 2, 3].map((i) => ({ beat: beat({ character_id: `c${i}` }), place: { x: 0.5, feet: 0.9, height: 1 } }));
    const spaced = spaceFigures(figures, 1080, 1920);
    const widths = spaced.reduce((sum, f) => sum + 2 * ((0.26 * f.place.height * 1920) / 1080) * 1.14, 0);
    expect(widths).toBeCloseTo(1, 9);
  });
});

describe('beats and timing', () => {
  it('takes per character the latest-starting beat, the later listed of equal starts', () => {
    const beats = [beat({ start: 0, end: 4, action: 'walk' }), beat({ start: 1, end: 3, action: 'wave' }), beat({ start: 1, end: 3, action: 'sit' }), beat({ character_id: 'b', start: 3, end: 5 })];
    expect(activeBeats(beats, 2).map((b) => b.action)).toEqual(['sit']);
    expect(activeBeats(beats, 3.5).map((b) => b.character_id)).toEqual(['hero', 'b']);
    expect(activeBeats(beats, 5)).toEqual([]);
  });

  it('joins touching beats of one action and variant into one run', () => {
    const beats = [beat({ start: 0, end: 2, action: 'walk' }), beat({ start: 2.04, end: 4, action: 'walk' }), beat({ start: 4, end: 6, action: 'walk', variant: 1 })];
    expect(runStart(beats, beats[1])).toBe(0);
    expect(runStart(beats, beats[2])).toBe(4);
  });

  it('moves figures on twos or threes', () => {
    expect(heldTime(0.1, 30, 2)).toBeCloseTo(2 / 30, 12);
    expect(heldTime(0.1, 30, 3)).toBeCloseTo(3 / 30, 12);
    expect(heldTime(0.1, 30, 9)).toBeCloseTo(3 / 30, 12);
  });

  it('starts a long clip at its busiest window when it stands out, else at 0', () => {
    const motion = [...Array(60).fill(1), ...Array(30).fill(5), ...Array(60).fill(1)];
    expect(busiestOffset(motion, 30, 30)).toBeCloseTo(60 / 30 - 0.25, 12);
    expect(busiestOffset(Array(150).fill(2), 30, 30)).toBe(0);
    expect(busiestOffset(Array(150).fill(0), 30, 30)).toBe(0);
  });

  it('blinks for 0.13 s once a period', () => {
    let shut = 0;
    for (let i = 0; i < 4800; i++) if (blinking('hero', i / 1000)) shut++;
    expect(shut).toBeGreaterThanOrEqual(129);
    expect(shut).toBeLessThanOrEqual(131 * 2);
    expect(blinking('hero', 1.234)).toBe(blinking('hero', 1.234));
  });

  it('fades titles and pops marks by the rules', () => {
    expect(titleAlpha(0, 4)).toBe(0);
    expect(titleAlpha(0.14, 4)).toBeCloseTo(0.5, 12);
    expect(titleAlpha(2, 4)).toBe(1);
    expect(titleAlpha(0.1, 0.8)).toBeCloseTo(0.5, 12);
    expect(popScale(0.18, 2).scale).toBeCloseTo(1.18, 12);
    expect(popScale(0.5, 2).scale).toBe(1);
    expect(popScale(1.45 + 0.15, 3).alpha).toBeCloseTo(0.5, 9);
  });

  it('lays ground dashes every seventh of the width, moving with the scroll', () => {
    const still = groundDashes(0, 700);
    const moved = groundDashes(0.01, 700);
    expect(still.length).toBeCloseTo(30, 12);
    expect(still.starts).toContain(0);
    expect(moved.starts).toContain(93);
  });
});

describe('figure placement under a title', () => {
  it('keeps the head below the title card and limits the height to the room under it', () => {
    const layout = frameLayout(1920, 1080, { captions: false, position: 'bottom' });
    const frame = { width: 1920, height: 1080, layout, headScale: 1, budget: 1, titleBottom: 0.2 };
    const tall = beat({ y: 0.95, scale: 0.98 });
    const free = placeFigure(tall, { ...frame, titleBottom: 0 });
    const under = placeFigure(tall, frame);
    const top = (p: { feet: number; height: number }) => p.feet - p.height * (1 - 0.065);
    expect(top(free)).toBeLessThan(0.2);
    expect(under.height).toBeCloseTo(layout.floor - 0.2, 9);
    expect(top(under) - 0.065 * under.height).toBeGreaterThanOrEqual(0.2 - 1e-9);
  });
});
