// Figure tiles painted ahead in workers: after a frame, a scene asks for the tiles of the next frames it
// will show, and those frames find them painted. A few workers serve every scene of the page; a tile not
// back in time is painted by its frame, with the same pixels. Under a moving camera a scene also hands its
// backdrop to one of them and asks for the next frames' views of it, resampled as the frame would.
import type { FigureInput, PixelPose } from '../../../model/studio/stickman/figure';
import type { IconDrawing } from '../../../model/studio/stickman/iconProps';
import type { FigureTile } from './figureTile';
import type { PropLook, PropTile, PropsAhead } from './propTile';
import TileWorker from './figureTileWorker?worker&inline';

export interface TileAsk {
  readonly kind: 'tile';
  readonly owner: number;
  readonly key: string;
  readonly pose: PixelPose;
  readonly input: FigureInput;
  readonly smear: readonly (readonly [number, number])[] | null;
}

/** A scene's backdrop handed to the worker that resamples its views; null lets it go. */
export interface BackdropShown {
  readonly kind: 'backdrop';
  readonly owner: number;
  readonly picture: ImageBitmap | null;
}

/** The part `from` (x, y, width, height) of the scene's backdrop, scaled bilinearly to width × height. */
export interface ViewAsk {
  readonly kind: 'view';
  readonly owner: number;
  readonly key: string;
  readonly from: readonly [number, number, number, number];
  readonly width: number;
  readonly height: number;
}

/** A prop's tile for a look, its base (fx, fy) within its whole pixel. */
export interface PropAsk {
  readonly kind: 'prop';
  readonly owner: number;
  readonly key: string;
  readonly drawing: IconDrawing;
  readonly look: PropLook;
  readonly at: readonly [number, number];
}

export type AheadAsk = TileAsk | BackdropShown | ViewAsk | PropAsk;

export type AheadAnswer =
  | { readonly kind: 'tile'; readonly owner: number; readonly key: string; readonly tile: FigureTile | null }
  | { readonly kind: 'view'; readonly owner: number; readonly key: string; readonly view: ImageBitmap | null }
  | { readonly kind: 'prop'; readonly owner: number; readonly key: string; readonly tile: PropTile | null };

/** Asked tiles not yet back, per scene, beyond which asks wait for the next frame. */
const IN_FLIGHT = 6;
/** Tiles back but not yet shown, per scene; the oldest is let go beyond it. */
const KEPT = 12;
/** Backdrop views asked and not back, and back and not shown, per scene (each a whole frame's pixels). */
const VIEWS_IN_FLIGHT = 2;
const VIEWS_KEPT = 3;
/** A view is about as much work as this many tiles: the least busy painter is the one asked for a tile. */
const VIEW_WORK = 3;

/** Workers painting ahead, shared by the page's scenes: enough to keep up with three new figures a frame. */
const WORKERS = 3;

interface Painter {
  readonly worker: Worker;
  busy: number;
}

const painters: Painter[] = [];
let workersFailed = false;
const owners = new Map<number, FigureTilesAhead>();
let nextOwner = 1;

function startPainter(): Painter | null {
  let worker: Worker;
  try {
    worker = new TileWorker();
  } catch {
    workersFailed = true;
    return null;
  }
  const painter: Painter = { worker, busy: 0 };
  worker.onmessage = (event: MessageEvent<AheadAnswer>) => {
    const answer = event.data;
    painter.busy -= answer.kind === 'view' ? VIEW_WORK : 1;
    const ahead = owners.get(answer.owner);
    if (ahead !== undefined) ahead.answered(answer);
    else if (answer.kind === 'view') answer.view?.close();
    else if (answer.tile !== null) closeTile(answer.tile);
  };
  worker.onerror = () => {
    workersFailed = true;
    for (const p of painters.splice(0)) p.worker.terminate();
    for (const ahead of owners.values()) ahead.lost();
  };
  painters.push(painter);
  return painter;
}

/** The least busy painter, another one started while there are fewer than WORKERS and each is busy. */
function painter(): Painter | null {
  if (workersFailed) return null;
  const idle = painters.reduce<Painter | null>((best, p) => (best === null || p.busy < best.busy ? p : best), null);
  if (idle !== null && (idle.busy === 0 || painters.length >= WORKERS)) return idle;
  return startPainter() ?? idle;
}

/** What a scene asked the painters for, by key: asked and not back, and back and not yet shown. */
class Answers<T> {
  private readonly out = new Set<string>();
  private readonly back = new Map<string, T>();
  /** Answers taken to be shown. */
  taken = 0;

  constructor(private readonly inFlight: number, private readonly kept: number, private readonly close: (answer: T) => void) {}

  /** Whether the key may be asked for: not out, not back, and fewer than `inFlight` out. */
  mayAsk(key: string): boolean {
    return !this.out.has(key) && !this.back.has(key) && this.out.size < this.inFlight;
  }

  asked(key: string): void {
    this.out.add(key);
  }

  /** The answer for the key, now the caller's; undefined when it is not back. */
  take(key: string): T | undefined {
    const answer = this.back.get(key);
    if (answer !== undefined) {
      this.back.delete(key);
      this.taken += 1;
    }
    return answer;
  }

  /** Keeps an answer asked for, the oldest let go beyond `kept`; one no longer asked for is let go. */
  arrived(key: string, answer: T | null): void {
    if (!this.out.delete(key) || answer === null) {
      if (answer !== null) this.close(answer);
      return;
    }
    const old = this.back.get(key);
    if (old !== undefined) this.close(old);
    this.back.set(key, answer);
    if (this.back.size > this.kept) {
      const [oldest, first] = this.back.entries().next().value!;
      this.close(first);
      this.back.delete(oldest);
    }
  }

  /** Lets go of every answer back, and forgets those out. */
  clear(): void {
    for (const answer of this.back.values()) this.close(answer);
    this.back.clear();
    this.out.clear();
  }
}

/** A tile painted ahead holds a bitmap. */
const closeTile = (tile: FigureTile | PropTile) => (tile.canvas as ImageBitmap).close();

export class FigureTilesAhead implements PropsAhead {
  private readonly owner = nextOwner++;
  private readonly tiles = new Answers<FigureTile>(IN_FLIGHT, KEPT, closeTile);
  private readonly props = new Answers<PropTile>(IN_FLIGHT, KEPT, closeTile);
  /** The worker holding this scene's backdrop, and the views asked of it. */
  private viewer: Painter | null = null;
  private readonly views = new Answers<ImageBitmap>(VIEWS_IN_FLIGHT, VIEWS_KEPT, (view) => view.close());
  /** Backdrops handed over so far: a view's key carries it, so that no view of an earlier one is taken. */
  private shown = 0;

  constructor() {
    owners.set(this.owner, this);
  }

  /** Figure tiles taken to be shown; `viewsTaken` and `propsTaken` count backdrop views and prop tiles. */
  get taken(): number {
    return this.tiles.taken;
  }

  get viewsTaken(): number {
    return this.views.taken;
  }

  get propsTaken(): number {
    return this.props.taken;
  }

  /** Hands an ask to the least busy painter, unless its key is asked already, back, or too many are out. */
  private send<T>(answers: Answers<T>, ask: TileAsk | PropAsk): void {
    if (!answers.mayAsk(ask.key) || !owners.has(this.owner)) return;
    const p = painter();
    if (p === null) return;
    answers.asked(ask.key);
    p.busy += 1;
    p.worker.postMessage(ask);
  }

  /** Asks for a figure's tile. */
  ask(key: string, pose: PixelPose, input: FigureInput, smear: TileAsk['smear']): void {
    this.send(this.tiles, { kind: 'tile', owner: this.owner, key, pose, input, smear });
  }

  /** The tile painted for the key, now the caller's; undefined when it is not back. */
  take(key: string): FigureTile | undefined {
    return this.tiles.take(key);
  }

  /** Asks for a prop's tile for a look, its base (at) within its whole pixel. */
  askProp(key: string, drawing: IconDrawing, look: PropLook, at: PropAsk['at']): void {
    this.send(this.props, { kind: 'prop', owner: this.owner, key, drawing, look, at });
  }

  takeProp(key: string): PropTile | undefined {
    return this.props.take(key);
  }

  /** Hands the scene's backdrop (now the worker's) to a worker, in place of any handed before. */
  showBackdrop(picture: ImageBitmap): void {
    this.forgetBackdrop();
    const p = owners.has(this.owner) ? painter() : null;
    if (p === null) {
      picture.close();
      return;
    }
    this.viewer = p;
    this.shown += 1;
    p.worker.postMessage({ kind: 'backdrop', owner: this.owner, picture } satisfies BackdropShown, [picture]);
  }

  /** Lets go of the backdrop handed over and of its views. */
  forgetBackdrop(): void {
    if (this.viewer !== null && painters.includes(this.viewer)) this.viewer.worker.postMessage({ kind: 'backdrop', owner: this.owner, picture: null } satisfies BackdropShown);
    this.viewer = null;
    this.views.clear();
  }

  /** Asks for a view of the backdrop handed over, unless it is asked already, back, or too many are out. */
  askView(view: string, from: ViewAsk['from'], width: number, height: number): void {
    const p = this.viewer;
    const key = `${this.shown}|${view}`;
    if (p === null || !this.views.mayAsk(key)) return;
    this.views.asked(key);
    p.busy += VIEW_WORK;
    p.worker.postMessage({ kind: 'view', owner: this.owner, key, from, width, height } satisfies ViewAsk);
  }

  /** The view resampled for the key, now the caller's; undefined when it is not back. */
  takeView(view: string): ImageBitmap | undefined {
    return this.views.take(`${this.shown}|${view}`);
  }

  /** A painter's answer, kept to be taken; one no longer asked for is let go. */
  answered(answer: AheadAnswer): void {
    if (answer.kind === 'view') this.views.arrived(answer.key, answer.view);
    else if (answer.kind === 'prop') this.props.arrived(answer.key, answer.tile);
    else this.tiles.arrived(answer.key, answer.tile);
  }

  lost(): void {
    this.clear();
    this.viewer = null;
    this.views.clear();
  }

  /** Lets go of every figure and prop tile back and not taken. */
  clear(): void {
    this.tiles.clear();
    this.props.clear();
  }

  release(): void {
    this.clear();
    this.forgetBackdrop();
    owners.delete(this.owner);
    // with no scene left to paint for, the workers and their memory go; the next scene starts them again
    if (owners.size === 0) for (const p of painters.splice(0)) p.worker.terminate();
  }
}
