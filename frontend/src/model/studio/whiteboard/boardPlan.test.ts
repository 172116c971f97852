import { describe, expect, it } from 'vitest';
import { planBoards, sceneBoundaries } from './boardPlan';
import { cameraRect, viewAt, viewTransform } from './camera';
import { revealSchedule } from './schedule';
import { PACES } from './paces';

describe('board plan', () => {
  it('stretches scenes to the total and keeps every scene at least one frame', () => {
    expect(sceneBoundaries([10, 10, 20], 30, 60)).toEqual([0, 450, 900, 1800]);
    expect(sceneBoundaries([0, 0.01, -3, 1], 30, null)).toEqual([0, 1, 2, 3, 30]);
  });

  it('shares sheets only for landscape videos of several scenes with the camera on', () => {
    const cases: [number[], { width?: number; height?: number; camera?: string }, boolean][] = [
      [[5, 5], {}, true],
      [[5], {}, false],
      [[5, 5], { camera: 'off' }, false],
      [[5, 5], { width: 1080, height: 1920 }, false],
      [[5, 5], { width: 1080, height: 1080 }, false],
    ];
    for (const [lengths, options, shared] of cases) {
      const plan = planBoards(lengths, options);
      expect(plan.accumulating).toBe(shared);
      expect(plan.track === null).toBe(!shared);
    }
    const odd = planBoards([5, 5], { width: 1001, height: 501 });
    expect([odd.canvasW, odd.canvasH]).toEqual([2002, 1002]);
  });

  it('lays panels out by the sheet’s scene count and ends boards every fourth scene', () => {
    const plan = planBoards([8, 8, 8, 8, 8, 8]);
    expect(plan.rectOf).toEqual([[0, 0, 0.5, 0.5], [0.5, 0, 1, 0.5], [0, 0.5, 0.5, 1], [0.5, 0.5, 1, 1], [0, 0.25, 0.5, 0.75], [0.5, 0.25, 1, 0.75]]);
    expect(plan.endsBoard).toEqual([false, false, false, true, false, true]);
    expect(plan.transKind).toEqual(['cut', 'cut', 'cut', 'erase', 'cut', 'cut']);
    expect(plan.transFrames[3]).toBe(Math.trunc(0.62 * 1.15 * 30));
    expect(plan.wideFrom[3]).not.toBeNull();
    expect(plan.tailFrames[3]).toBeGreaterThan(plan.transFrames[3]);
  });

  it('cuts a scene too short for its transition and moves on to the next name', () => {
    const plan = planBoards([1, 10, 10], { camera: 'off', transition: ['pan', 'fade', 'bogus'] });
    // 1 s is at most 2.6 × the pan's 0.86 s: a cut; the next board takes the next name.
    expect(plan.transKind).toEqual(['cut', 'fade', 'cut']);
    expect(plan.transFrames).toEqual([0, Math.trunc(0.5 * 1.15 * 30), 0]);
    expect(planBoards([10, 10, 10], { camera: 'off', transition: ['x'] }).transKind).toEqual(['erase', 'erase', 'cut']);
  });

  it('keeps the camera track inside the sheet and glides between panels', () => {
    const plan = planBoards([6, 6, 6, 6]);
    const track = plan.track!;
    for (let f = 0; f < track.cx.length; f++) {
      const w = track.width[f];
      expect(w).toBeGreaterThanOrEqual(plan.width - 1e-3);
      expect(w).toBeLessThanOrEqual(plan.canvasW + 1e-3);
      expect(track.cx[f] - w / 2).toBeGreaterThanOrEqual(-1e-3);
      expect(track.cx[f] + w / 2).toBeLessThanOrEqual(plan.canvasW + 1e-3);
    }
    expect(viewAt(plan, 0, 0)).toEqual([960, 540, 1920]);
    const mid = viewAt(plan, 1, 0)!;
    expect(mid[0]).toBeGreaterThan(960);
    expect(mid[0]).toBeLessThan(2880);
    const last = plan.sceneFrames[3][1] - 1;
    expect(viewAt(plan, 3, last - plan.sceneFrames[3][0])).toEqual([1920, 1080, 3840]);
  });
});

describe('camera', () => {
  const still = { duration: 10, emphasis: [], bounds: null };

  it('with the camera off has no rectangle and scales the canvas to the frame', () => {
    const plan = planBoards([5, 5], { camera: 'off' });
    expect(cameraRect(plan, 'off', 'balanced', 0, 10, still, false, null)).toBeNull();
    expect(viewTransform(plan, null, null)).toEqual({ sx: 1, sy: 1, ox: 0, oy: 0 });
  });

  it('drifts a single board by the scene’s move and leans in only on small bounds', () => {
    const plan = planBoards([10], {});
    // Scene 0 leans in: the whole frame at its start (no rectangle), 1 + 0.05 at its end.
    expect(cameraRect(plan, 'auto', 'balanced', 0, 0, still, false, null)).toBeNull();
    const end = cameraRect(plan, 'auto', 'balanced', 0, 300, still, false, null)!;
    expect(end[2]).toBeCloseTo(1920 / 1.05, 6);
    expect(end[0] + end[2] / 2).toBeCloseTo(960, 6);
    const windowOf = (bounds: [number, number, number, number]) => ({ ...still, emphasis: [{ t0: 1, t1: 2, t2: 4, t3: 5, bounds, zoom: 1.08 }] });
    const pan = planBoards([10, 10], { camera: 'off' });
    const small = cameraRect({ ...pan, track: null }, 'auto', 'balanced', 1, 90, windowOf([100, 100, 400, 300]), false, null)!;
    const big = cameraRect({ ...pan, track: null }, 'auto', 'balanced', 1, 90, windowOf([0, 0, 1900, 1000]), false, null)!;
    const moveOnly = cameraRect({ ...pan, track: null }, 'auto', 'balanced', 1, 90, still, false, null)!;
    expect(small[2]).toBeCloseTo(moveOnly[2] / 1.08, 3);
    expect(big).toEqual(moveOnly);
    expect(cameraRect({ ...pan, track: null }, 'auto', 'balanced', 1, 90, windowOf([100, 100, 400, 300]), true, null)).toEqual(moveOnly);
  });
});

describe('reveal schedule', () => {
  const input = { duration: 10, panelHeight: 1080, drawable: 9, pace: PACES.balanced };

  it('draws groups one after another with a gap and finishes before the hold', () => {
    const slots = revealSchedule([{ length: 3000, group: 0 }, { length: 1000, group: 0 }, { length: 2000, group: 1 }], input);
    expect(slots[1].t0).toBeCloseTo(slots[0].t1, 9);
    expect(slots[2].t0).toBeGreaterThan(slots[1].t1);
    expect(slots[2].t1).toBeLessThanOrEqual(10 * (1 - PACES.balanced.hold) + 1e-9);
    expect(revealSchedule([], input)).toEqual([]);
  });

  it('schedules a drawing-free scene’s entrances one after another', () => {
    const slots = revealSchedule([{ length: 0, group: 0, entrance: 'pop' }, { length: 0, group: 0, entrance: 'pop' }, { length: 0, group: 1, entrance: 'fade' }], input);
    expect(slots[0]).toEqual(slots[1]);
    expect(slots[0].t1).toBeCloseTo(0.38, 9);
    expect(slots[2].t0).toBeGreaterThan(slots[0].t1);
    expect(slots[2].t1 - slots[2].t0).toBeCloseTo(0.6, 9);
  });
});
