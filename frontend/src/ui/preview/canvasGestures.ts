// The preview canvas's drags, without React: panning the view, and moving, scaling, turning, cropping
// and masking the chosen layer. Each drag starts, moves, ends or is cancelled; while an edit drag moves,
// its edit is shown once a frame as the timeline's pending sequence, and when it ends it is made once.
import type { Clip, ClipMask, Sequence } from '../../model/document/project';
import type { EditCommand } from '../../model/edit';
import { editProperty, localAtPlayhead } from '../../model/edit/editProperty';
import { propertyAt } from '../../model/keyframes/lanes';
import {
  cropFromHandle, scaleFromHandle, snapGuides, snapMove, turnRotation, DRAG_START_PIXELS, SNAP_PIXELS,
  type Bounds, type Crop, type Guide, type Handle, type Point, type Quad, type View,
} from '../../model/preview/canvas';
import { dragMask, type MaskHandleKind, type MaskSpace } from '../../model/preview/maskHandles';
import { dragInBox, type PictureBox } from '../../model/preview/panelRules';
import { findClip } from '../../model/timeline/builders';

/** Where the pointer is: in frame pixels, in window pixels, and whether Shift is held. */
export interface PointerAt {
  readonly frame: Point;
  readonly client: Point;
  readonly shift: boolean;
}

/** What the drags read of the panel and the document, always as they are now. */
export interface CanvasState {
  /** The document's sequence being edited, or null. */
  edited(): Sequence | null;
  playhead(): number;
  frameSize(): { readonly width: number; readonly height: number };
  view(): View;
  /** The quads of the pickable layers other than the clip's. */
  otherLayers(clipId: string): readonly Quad[];
}

/** What the drags change. */
export interface CanvasEffects {
  setView(view: View): void;
  setSnapped(guides: readonly Guide[]): void;
  /** Shows the document as the command would leave it; null shows it as it is. */
  showPending(command: EditCommand | null): void;
  /** Makes the command one edit; null makes none. */
  commit(command: EditCommand | null): void;
}

export interface FrameScheduler {
  request(run: () => void): number;
  cancel(id: number): void;
}

const animationFrames: FrameScheduler = {
  request: (run) => requestAnimationFrame(() => run()),
  cancel: (id) => cancelAnimationFrame(id),
};

export interface DragHost {
  readonly state: CanvasState;
  readonly effects: CanvasEffects;
  /** Shows the command on the next frame, in place of one not shown yet. */
  preview(command: EditCommand | null): void;
}

export interface CanvasDrag {
  start(at: PointerAt): void;
  move(at: PointerAt): void;
  end(at: PointerAt): void;
  cancel(): void;
}

/** Holds the drag in progress; only one runs at a time. */
export class GestureController implements DragHost {
  private current: CanvasDrag | null = null;
  private frame: number | null = null;

  constructor(
    readonly state: CanvasState,
    readonly effects: CanvasEffects,
    private readonly frames: FrameScheduler = animationFrames,
  ) {}

  get dragging(): boolean {
    return this.current !== null;
  }

  begin(drag: CanvasDrag, at: PointerAt): void {
    this.cancel();
    this.current = drag;
    drag.start(at);
  }

  move(at: PointerAt): void {
    this.current?.move(at);
  }

  end(at: PointerAt): void {
    const drag = this.current;
    this.current = null;
    this.settle();
    drag?.end(at);
  }

  cancel(): void {
    const drag = this.current;
    this.current = null;
    if (drag === null) return;
    this.settle();
    drag.cancel();
  }

  preview(command: EditCommand | null): void {
    if (this.frame !== null) this.frames.cancel(this.frame);
    this.frame = this.frames.request(() => {
      this.frame = null;
      this.effects.showPending(command);
    });
  }

  private settle(): void {
    this.effects.setSnapped([]);
    if (this.frame !== null) this.frames.cancel(this.frame);
    this.frame = null;
    this.effects.showPending(null);
  }
}

/** Drags the view by the pointer's travel in window pixels. */
export class PanDrag implements CanvasDrag {
  private from: Point = { x: 0, y: 0 };
  private view: View | null = null;

  constructor(private readonly host: DragHost) {}

  start(at: PointerAt): void {
    this.from = at.client;
    this.view = this.host.state.view();
  }

  move(at: PointerAt): void {
    const view = this.view;
    if (view === null) return;
    this.host.effects.setView({ ...view, left: view.left + at.client.x - this.from.x, top: view.top + at.client.y - this.from.y });
  }

  end(): void {}

  cancel(): void {}
}

/** A drag that edits one clip: its edit is previewed as it moves and made when it ends. */
abstract class ClipDrag implements CanvasDrag {
  protected from: Point = { x: 0, y: 0 };

  constructor(protected readonly host: DragHost, protected readonly clipId: string) {}

  start(at: PointerAt): void {
    this.from = at.frame;
    const found = this.found();
    if (found !== null) this.begun(found.clip, found.local);
  }

  move(at: PointerAt): void {
    this.host.preview(this.command(at));
  }

  end(at: PointerAt): void {
    this.host.effects.commit(this.command(at));
  }

  cancel(): void {}

  /** Notes the clip's values the drag starts from. */
  protected abstract begun(clip: Clip, local: number): void;

  /** The edit the drag makes with the pointer at `at`, of the clip as it is in the document. */
  protected abstract edit(sequenceId: string, clip: Clip, local: number, at: PointerAt): EditCommand | null;

  protected command(at: PointerAt): EditCommand | null {
    const edited = this.host.state.edited();
    const found = this.found();
    return edited === null || found === null ? null : this.edit(edited.id, found.clip, found.local, at);
  }

  private found(): { clip: Clip; local: number } | null {
    const edited = this.host.state.edited();
    const clip = edited === null ? null : findClip(edited, this.clipId)?.clip ?? null;
    return clip === null ? null : { clip, local: localAtPlayhead(clip, this.host.state.playhead()) };
  }
}

/** Moves the layer, snapping its edges and centre to the frame and the other layers; it starts once the pointer travels far enough. */
export class MoveDrag extends ClipDrag {
  private position: [number, number] = [0, 0];
  private moved = false;

  constructor(host: DragHost, clipId: string, private readonly bounds: Bounds) {
    super(host, clipId);
  }

  protected begun(clip: Clip, local: number): void {
    const [x, y] = propertyAt(clip, 'position', local);
    this.position = [x, y];
  }

  override move(at: PointerAt): void {
    if (!this.moved) {
      if (Math.hypot(at.frame.x - this.from.x, at.frame.y - this.from.y) * this.host.state.view().scale < DRAG_START_PIXELS) return;
      this.moved = true;
    }
    this.host.effects.setSnapped(this.snap(at).guides);
    super.move(at);
  }

  override end(at: PointerAt): void {
    if (this.moved) super.end(at);
  }

  protected edit(sequenceId: string, clip: Clip, local: number, at: PointerAt): EditCommand | null {
    const size = this.host.state.frameSize();
    const snap = this.snap(at);
    return editProperty(sequenceId, clip, 'position', local, [this.position[0] + snap.dx / size.width, this.position[1] + snap.dy / size.height]);
  }

  private snap(at: PointerAt) {
    const { state } = this.host;
    const guides = snapGuides(state.frameSize(), state.otherLayers(this.clipId));
    return snapMove(this.bounds, at.frame.x - this.from.x, at.frame.y - this.from.y, guides, SNAP_PIXELS / state.view().scale);
  }
}

/** Scales the layer from one of its eight handles; Shift scales the sides freely. */
export class ScaleDrag extends ClipDrag {
  private scale: [number, number] = [1, 1];

  constructor(host: DragHost, clipId: string, private readonly handle: Handle, private readonly centre: Point, private readonly rotation: number) {
    super(host, clipId);
  }

  protected begun(clip: Clip, local: number): void {
    const [x, y] = propertyAt(clip, 'scale', local);
    this.scale = [x, y];
  }

  protected edit(sequenceId: string, clip: Clip, local: number, at: PointerAt): EditCommand | null {
    return editProperty(sequenceId, clip, 'scale', local, scaleFromHandle(this.handle, this.scale, this.centre, this.rotation, this.from, at.frame, at.shift));
  }
}

/** Turns the layer about its centre; Shift turns by 15°. */
export class TurnDrag extends ClipDrag {
  private rotation = 0;

  constructor(host: DragHost, clipId: string, private readonly centre: Point) {
    super(host, clipId);
  }

  protected begun(clip: Clip, local: number): void {
    [this.rotation] = propertyAt(clip, 'rotation', local);
  }

  protected edit(sequenceId: string, clip: Clip, local: number, at: PointerAt): EditCommand | null {
    return editProperty(sequenceId, clip, 'rotation', local, [turnRotation(this.rotation, this.centre, this.from, at.frame, at.shift)]);
  }
}

/** Moves one edge or corner of the picture's crop, within the picture's box. */
export class CropDrag extends ClipDrag {
  private crop: Crop = [0, 0, 0, 0];

  constructor(host: DragHost, clipId: string, private readonly handle: Handle, private readonly box: PictureBox) {
    super(host, clipId);
  }

  protected begun(clip: Clip, local: number): void {
    this.crop = propertyAt(clip, 'crop', local) as unknown as Crop;
  }

  protected edit(sequenceId: string, clip: Clip, local: number, at: PointerAt): EditCommand | null {
    const { dx, dy } = dragInBox(this.box, this.from, at.frame);
    return editProperty(sequenceId, clip, 'crop', local, cropFromHandle(this.handle, this.crop, dx, dy));
  }
}

/** Moves, sizes, feathers or turns the clip's mask by one of its handles, in the layer's own space. */
export class MaskDrag extends ClipDrag {
  private mask: ClipMask | null = null;

  constructor(host: DragHost, clipId: string, private readonly handle: MaskHandleKind, private readonly space: MaskSpace) {
    super(host, clipId);
  }

  protected begun(clip: Clip): void {
    this.mask = clip.mask;
  }

  protected edit(sequenceId: string, clip: Clip, _local: number, at: PointerAt): EditCommand | null {
    if (this.mask === null) return null;
    const mask = dragMask(this.mask, this.handle, this.space, this.from, at.frame, at.shift);
    return JSON.stringify(mask) === JSON.stringify(clip.mask) ? null : { type: 'updateClip', sequenceId, clipId: clip.id, changes: { mask } };
  }
}

/** What the canvas's pointer works on: the layers themselves, or the chosen layer's crop or mask. */
export type CanvasMode = 'layers' | 'crop' | 'mask';

/** Turning a mode on leaves the other; turning it off goes back to the layers. */
export function chooseMode(now: CanvasMode, mode: Exclude<CanvasMode, 'layers'>, on: boolean): CanvasMode {
  if (on) return mode;
  return now === mode ? 'layers' : now;
}
