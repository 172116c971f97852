// Figure tiles painted ahead in workers: after a frame, a scene asks for the tiles of the next frames it
// will show, and those frames find them painted. A few workers serve every scene of the page; a tile not
// back in time is painted by its frame, with the same pixels.
import type { FigureInput, PixelPose } from '../../../model/studio/stickman/figure';
import type { FigureTile } from './figureTile';
import TileWorker from './figureTileWorker?worker&inline';

export interface TileAsk {
  readonly owner: number;
  readonly key: string;
  readonly pose: PixelPose;
  readonly input: FigureInput;
  readonly smear: readonly (readonly [number, number])[] | null;
}

export interface TileAnswer {
  readonly owner: number;
  readonly key: string;
  readonly tile: FigureTile | null;
}

/** Asked tiles not yet back, per scene, beyond which asks wait for the next frame. */
const IN_FLIGHT = 6;
/** Tiles back but not yet shown, per scene; the oldest is let go beyond it. */
const KEPT = 12;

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
  worker.onmessage = (event: MessageEvent<TileAnswer>) => {
    painter.busy -= 1;
    const { owner, key, tile } = event.data;
    const ahead = owners.get(owner);
    if (ahead === undefined) {
      if (tile !== null) (tile.canvas as ImageBitmap).close();
      return;
    }
    ahead.arrived(key, tile);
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

export class FigureTilesAhead {
  private readonly owner = nextOwner++;
  private readonly asked = new Set<string>();
  private readonly back = new Map<string, FigureTile>();
  /** Tiles taken to be shown. */
  taken = 0;

  constructor() {
    owners.set(this.owner, this);
  }

  /** Asks for a tile unless it is asked already, back, or too many are out. */
  ask(key: string, pose: PixelPose, input: FigureInput, smear: TileAsk['smear']): void {
    if (this.asked.has(key) || this.back.has(key) || this.asked.size >= IN_FLIGHT || !owners.has(this.owner)) return;
    const p = painter();
    if (p === null) return;
    this.asked.add(key);
    p.busy += 1;
    p.worker.postMessage({ owner: this.owner, key, pose, input, smear } satisfies TileAsk);
  }

  /** The tile painted for the key, now the caller's; undefined when it is not back. */
  take(key: string): FigureTile | undefined {
    const tile = this.back.get(key);
    if (tile !== undefined) {
      this.back.delete(key);
      this.taken += 1;
    }
    return tile;
  }

  arrived(key: string, tile: FigureTile | null): void {
    this.asked.delete(key);
    if (tile === null) return;
    const old = this.back.get(key);
    if (old !== undefined) (old.canvas as ImageBitmap).close();
    this.back.set(key, tile);
    if (this.back.size > KEPT) {
      const [oldest, old] = this.back.entries().next().value!;
      (old.canvas as ImageBitmap).close();
      this.back.delete(oldest);
    }
  }

  lost(): void {
    this.asked.clear();
  }

  /** Lets go of every tile back and not taken. */
  clear(): void {
    for (const tile of this.back.values()) (tile.canvas as ImageBitmap).close();
    this.back.clear();
  }

  release(): void {
    this.clear();
    owners.delete(this.owner);
    // with no scene left to paint for, the workers and their memory go; the next scene starts them again
    if (owners.size === 0) for (const p of painters.splice(0)) p.worker.terminate();
  }
}
