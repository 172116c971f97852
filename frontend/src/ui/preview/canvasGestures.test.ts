import { describe, expect, it } from 'vitest';
import { newMediaClip, newProject, newSequence, newTrack, type Clip, type ClipMask, type Sequence } from '../../model/document/project';
import { applyCommand, type EditCommand } from '../../model/edit';
import { localAtPlayhead } from '../../model/edit/editProperty';
import { propertyAt } from '../../model/keyframes/lanes';
import type { Guide, Point, Quad, View } from '../../model/preview/canvas';
import { maskSpace } from '../../model/preview/maskHandles';
import {
  chooseMode, CropDrag, GestureController, MaskDrag, MoveDrag, PanDrag, ScaleDrag, TurnDrag,
  type CanvasDrag, type CanvasMode, type DragHost, type PointerAt,
} from './canvasGestures';

const box = (left: number, top: number, right: number, bottom: number): Quad => [
  { x: left, y: top }, { x: right, y: top }, { x: right, y: bottom }, { x: left, y: bottom },
];
const rectangle: ClipMask = { type: 'rectangle', params: {}, feather: 0, inverted: false };

function fixture(clip: Partial<Clip> = {}) {
  const track = { ...newTrack('v1', 'video'), clips: [{ ...newMediaClip({ id: 'a', start: 0, duration: 100, mediaId: 'm' }), ...clip } as Clip] };
  let sequence: Sequence = newSequence('s', { tracks: [track] });
  const project = () => newProject('p', { sequences: [sequence] });
  let view: View = { scale: 0.5, left: 10, top: 20 };
  const frames = new Map<number, () => void>();
  let nextFrame = 0;
  const shown: (EditCommand | null)[] = [];
  const committed: EditCommand[] = [];
  const snapped: (readonly Guide[])[] = [];
  const controller = new GestureController(
    {
      edited: () => sequence,
      playhead: () => 10,
      frameSize: () => ({ width: 1920, height: 1080 }),
      view: () => view,
      otherLayers: () => [],
    },
    {
      setView: (next) => (view = next),
      setSnapped: (guides) => snapped.push(guides),
      showPending: (command) => shown.push(command),
      commit: (command) => {
        if (command === null) return;
        committed.push(command);
        sequence = applyCommand(project(), command).sequences[0];
      },
    },
    { request: (run) => (frames.set(++nextFrame, run), nextFrame), cancel: (id) => frames.delete(id) },
  );
  const paint = () => {
    const due = [...frames.values()];
    frames.clear();
    due.forEach((run) => run());
  };
  const clipNow = () => sequence.tracks[0].clips[0];
  const valueNow = (property: 'position' | 'scale' | 'rotation' | 'crop') => propertyAt(clipNow(), property, localAtPlayhead(clipNow(), 10));
  return { controller, host: controller as DragHost, view: () => view, shown, committed, snapped, paint, frames, clipNow, valueNow };
}

const at = (frame: Point, shift = false, client: Point = frame): PointerAt => ({ frame, client, shift });

describe('edit drags on the canvas', () => {
  type Made = ReturnType<typeof fixture>;
  const cases: [string, Partial<Clip>, (host: DragHost) => CanvasDrag, Point, Point, boolean, (f: Made) => unknown, unknown][] = [
    ['a move snaps the left edge onto the 5 % safe line', {}, (h) => new MoveDrag(h, 'a', { left: 0, top: 0, right: 400, bottom: 300 }), { x: 200, y: 150 }, { x: 301, y: 150 }, false,
      (f) => f.valueNow('position')[0], 96 / 1920],
    ['a move away from any guide goes where the pointer goes', {}, (h) => new MoveDrag(h, 'a', { left: 500, top: 300, right: 700, bottom: 500 }), { x: 600, y: 400 }, { x: 633, y: 421 }, false,
      (f) => f.valueNow('position'), [33 / 1920, 21 / 1080]],
    ['the right edge dragged twice as far from the centre doubles the width', {}, (h) => new ScaleDrag(h, 'a', 'right', { x: 960, y: 540 }, 0), { x: 1460, y: 540 }, { x: 1960, y: 540 }, false,
      (f) => f.valueNow('scale'), [2, 1]],
    ['a corner dragged twice as far from the centre doubles both sides', {}, (h) => new ScaleDrag(h, 'a', 'bottom-right', { x: 960, y: 540 }, 0), { x: 1460, y: 790 }, { x: 1960, y: 1040 }, false,
      (f) => f.valueNow('scale'), [2, 2]],
    ['with Shift a corner scales each side by its own travel', {}, (h) => new ScaleDrag(h, 'a', 'bottom-right', { x: 960, y: 540 }, 0), { x: 1460, y: 790 }, { x: 1960, y: 790 }, true,
      (f) => f.valueNow('scale'), [2, 1]],
    ['a turn from above the centre to its right is a quarter turn', {}, (h) => new TurnDrag(h, 'a', { x: 960, y: 540 }), { x: 960, y: 240 }, { x: 1260, y: 540 }, false,
      (f) => f.valueNow('rotation'), [90]],
    ['the left crop handle a quarter of the picture in crops a quarter', {}, (h) => new CropDrag(h, 'a', 'left', { centre: { x: 960, y: 540 }, half: { x: 800, y: 450 }, rotation: 0 }),
      { x: 160, y: 540 }, { x: 560, y: 540 }, false, (f) => f.valueNow('crop'), [0.25, 0, 0, 0]],
    ['the mask moves with its move handle', { mask: rectangle }, (h) => new MaskDrag(h, 'a', 'move', maskSpace(box(0, 0, 1920, 1080), [1, 1])),
      { x: 960, y: 540 }, { x: 1152, y: 540 }, false, (f) => f.clipNow().mask?.params.x, 0.6],
  ];

  it.each(cases)('%s, previewed once a frame and made as one edit', (_name, clip, make, from, to, shift, read, want) => {
    const f = fixture(clip);
    f.controller.begin(make(f.host), at(from, shift));
    const halfway = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 };
    f.controller.move(at(halfway, shift));
    f.controller.move(at(to, shift));
    f.paint();
    expect(f.shown).toHaveLength(1);
    expect(f.shown[0]).not.toBeNull();
    f.controller.end(at(to, shift));
    expect(f.committed).toHaveLength(1);
    expect(f.shown.at(-1)).toBeNull();
    expect(f.snapped.at(-1)).toEqual([]);
    expect(f.controller.dragging).toBe(false);
    const got = read(f);
    if (typeof want === 'number') expect(got as number).toBeCloseTo(want, 9);
    else (want as number[]).forEach((w, i) => expect((got as number[])[i]).toBeCloseTo(w, 9));
  });
});

describe('the gesture controller', () => {
  it('shows the guides a move snaps to while it moves, and none once it ends', () => {
    const f = fixture();
    f.controller.begin(new MoveDrag(f.host, 'a', { left: 0, top: 0, right: 400, bottom: 300 }), at({ x: 200, y: 150 }));
    f.controller.move(at({ x: 301, y: 150 }));
    expect(f.snapped.at(-1)?.map((g) => g.kind)).toContain('safe');
    f.controller.end(at({ x: 301, y: 150 }));
    expect(f.snapped.at(-1)).toEqual([]);
  });

  it('makes nothing of a move that stays within a few screen pixels of where it began', () => {
    const f = fixture();
    f.controller.begin(new MoveDrag(f.host, 'a', { left: 500, top: 300, right: 700, bottom: 500 }), at({ x: 600, y: 400 }));
    // 5 frame pixels at half size are 2.5 screen pixels.
    f.controller.move(at({ x: 605, y: 400 }));
    f.paint();
    f.controller.end(at({ x: 605, y: 400 }));
    expect(f.shown).toEqual([null]);
    expect(f.committed).toEqual([]);
  });

  it('drops a cancelled drag: the frame not yet shown, the pending sequence and the guides, with no edit', () => {
    const f = fixture();
    f.controller.begin(new ScaleDrag(f.host, 'a', 'right', { x: 960, y: 540 }, 0), at({ x: 1460, y: 540 }));
    f.controller.move(at({ x: 1960, y: 540 }));
    f.controller.cancel();
    expect(f.frames.size).toBe(0);
    expect([f.shown, f.snapped, f.committed]).toEqual([[null], [[]], []]);
    f.controller.end(at({ x: 1960, y: 540 }));
    expect(f.committed).toEqual([]);
  });

  it('cancels the drag in progress when another begins', () => {
    const f = fixture();
    f.controller.begin(new TurnDrag(f.host, 'a', { x: 960, y: 540 }), at({ x: 960, y: 240 }));
    f.controller.move(at({ x: 1260, y: 540 }));
    f.controller.begin(new TurnDrag(f.host, 'a', { x: 960, y: 540 }), at({ x: 960, y: 240 }));
    f.controller.end(at({ x: 660, y: 540 }));
    expect(f.committed).toHaveLength(1);
    expect(f.valueNow('rotation')[0]).toBeCloseTo(-90, 9);
  });

  it('pans the view by the pointer’s travel in window pixels, and a pan makes no edit', () => {
    const f = fixture();
    f.controller.begin(new PanDrag(f.host), at({ x: 0, y: 0 }, false, { x: 100, y: 100 }));
    f.controller.move(at({ x: 0, y: 0 }, false, { x: 130, y: 90 }));
    f.controller.move(at({ x: 0, y: 0 }, false, { x: 150, y: 60 }));
    f.controller.end(at({ x: 0, y: 0 }, false, { x: 150, y: 60 }));
    expect(f.view()).toEqual({ scale: 0.5, left: 60, top: -20 });
    expect(f.committed).toEqual([]);
  });

  it('makes no edit when the clip is gone from the document', () => {
    const f = fixture();
    f.controller.begin(new TurnDrag(f.host, 'gone', { x: 960, y: 540 }), at({ x: 960, y: 240 }));
    f.controller.move(at({ x: 1260, y: 540 }));
    f.paint();
    f.controller.end(at({ x: 1260, y: 540 }));
    expect([f.shown, f.committed]).toEqual([[null, null], []]);
  });
});

describe('the canvas modes', () => {
  it.each<[CanvasMode, 'crop' | 'mask', boolean, CanvasMode]>([
    ['layers', 'crop', true, 'crop'],
    ['mask', 'crop', true, 'crop'],
    ['crop', 'mask', true, 'mask'],
    ['crop', 'crop', false, 'layers'],
    ['mask', 'crop', false, 'mask'],
    ['layers', 'mask', false, 'layers'],
  ])('from %s, choosing %s %s gives %s', (now, mode, on, want) => {
    expect(chooseMode(now, mode, on)).toBe(want);
  });
});
