// Generated clips drawn by their studios into a 2D canvas of the board's or scene's size, without the scene
// library: the compositor's generator node shows the canvas, the export workers compose it on the processor.
// A content key that could not be read is refused for good and reported once.

import type { RenderLayer } from '../../model/plan/renderPlan';
import { hasBadSide, oversizeProblem } from '../../model/render/generators';
import type { LetteringKit } from '../../model/studio/whiteboard/elements/drawables';
import { boardFrameAt, UNREADABLE_BOARD } from '../../model/studio/whiteboard/payload';
import { CanvasPool, NO_POOL_CANVAS, type PoolCanvas, type PoolContext } from './canvasPool';
import { makeCanvas } from './drawContext';
import type { FontService } from '../fonts/registerFonts';
import { type StickmanAssets, type StickmanLoaded, stickmanLoadProblem } from '../studio/stickman/assets';
import { withReadiness } from '../studio/stickman/titles';
import type { FigureTilesAhead } from '../studio/stickman/tilesAhead';
import { STICKMAN_UNREADABLE, StickmanScenePlayer, type StickmanReading, readStickmanScene, stickmanDrawProblem } from '../studio/stickman/scenePlayer';
import { openBoard, type Board } from '../studio/whiteboard/board';
import { canvasLetteringKit } from '../studio/whiteboard/letteringKit';

type GeneratorLayer = Extract<RenderLayer, { kind: 'generator' }>;

/** What a drawer needs of the one drawing it: fonts, the stickman assets and the problem sink. */
export interface GeneratorContext {
  fontReady(font: string, text: string): boolean;
  /** The Stickman Studio's loaded pack, or null while it loads (the frame then waits for it) or after it failed. */
  stickman(): StickmanLoaded | null;
  problem(text: string): void;
}

/** Drawn into `canvas`; waiting for fonts or assets (nothing this frame); refused (its clip shows nothing). */
export type Drawn = 'drawn' | 'waiting' | 'refused';

export class GeneratorDrawer {
  /** Off-screen canvases for the studios' drawings, shared by whiteboard and stickman. */
  readonly pool = new CanvasPool();
  private readonly refused = new Set<string>();
  private stickman: { key: string; player: StickmanScenePlayer } | null = null;
  private whiteboard: { key: string; board: Board } | null = null;
  private kit: LetteringKit | null = null;
  /** The canvas drawn into, made at the first drawing and resized to each board or scene. */
  canvas: PoolCanvas | null = null;
  /** The canvases stickman frames are drawn into in turn; `turn` is the one drawn last. */
  private readonly turning: PoolCanvas[] = [];
  private turn = 0;

  /**
   * `fonts`: the font set the lettering kit looks families up in (the page's or a worker's); `ahead`: makes each
   * scene's painter of figure tiles ahead of its frames, where there is a thread to spare for it; `turns`: how many
   * canvases stickman frames are drawn into in turn, at most, and the bytes they may take together, so that the
   * frames a consumer still holds (an encoder's queue) are not copied when the next one is drawn.
   */
  constructor(
    private readonly fonts?: FontFaceSet,
    private readonly ahead?: () => FigureTilesAhead,
    private readonly turns: { readonly canvases: number; readonly bytes: number } = { canvases: 1, bytes: 0 },
  ) {}

  draw(layer: RenderLayer, context: GeneratorContext): Drawn {
    if (layer.kind !== 'generator' || this.refused.has(layer.cacheKey)) return 'refused';
    if (layer.scene.studio !== 'stickman') this.releaseStickman();
    if (layer.scene.studio !== 'whiteboard') this.releaseBoard();
    return layer.scene.studio === 'whiteboard' ? this.drawWhiteboard(layer, context)
      : layer.scene.studio === 'stickman' ? this.drawStickman(layer, context)
      : 'refused';
  }

  release(): void {
    this.releaseBoard();
    this.releaseStickman();
    this.pool.empty();
    for (const canvas of new Set([this.canvas, ...this.turning])) {
      if (canvas === null) continue;
      canvas.width = 1;
      canvas.height = 1;
    }
    this.canvas = null;
    this.turning.length = 0;
  }

  private drawWhiteboard(layer: GeneratorLayer, context: GeneratorContext): Drawn {
    try {
      if (this.whiteboard?.key !== layer.cacheKey) {
        const kit = (this.kit ??= canvasLetteringKit(this.fonts ?? (typeof document !== 'undefined' ? document.fonts : undefined)));
        const opened = openBoard(layer.scene.payload, kit, this.pool, (font, text) => context.fontReady(font, text));
        if (opened.kind === 'unreadable') return this.refuse(layer.cacheKey, context, UNREADABLE_BOARD);
        if (opened.kind === 'waiting') return 'waiting';
        this.releaseBoard();
        this.whiteboard = { key: layer.cacheKey, board: opened.board };
      }
      const board = this.whiteboard.board;
      const g = this.surface(board.width, board.height);
      board.draw({ width: board.width, height: board.height, context: g }, boardFrameAt(board, board.fps, layer.time));
      return 'drawn';
    } catch {
      // A board that fails while drawing is refused like one that cannot be read: its clip shows nothing.
      this.releaseBoard();
      return this.refuse(layer.cacheKey, context, UNREADABLE_BOARD);
    }
  }

  private drawStickman(layer: GeneratorLayer, context: GeneratorContext): Drawn {
    if (hasBadSide(layer.scene)) return this.refuse(layer.cacheKey, context, oversizeProblem(layer.scene));
    const assets = context.stickman();
    if (assets === null) return 'waiting';
    let reading: StickmanReading | null = null;
    if (this.stickman?.key !== layer.cacheKey) {
      this.releaseStickman();
      reading = readStickmanScene(layer.scene.payload, assets.pack);
      if (reading === null) return this.refuse(layer.cacheKey, context, STICKMAN_UNREADABLE);
    }
    const time = Number.isFinite(layer.time) ? layer.time : 0;
    try {
      if (reading !== null) {
        const player = new StickmanScenePlayer(reading.scene, { ...reading, pack: assets.pack, icons: assets.icons, canvases: this.pool, titles: assets.titles, ahead: this.ahead?.() ?? null });
        this.stickman = { key: layer.cacheKey, player };
      }
      const player = this.stickman!.player;
      // Every stickman frame is drawn whole, so it may go to the next canvas in turn.
      const turns = Math.min(this.turns.canvases, Math.floor(this.turns.bytes / (4 * player.width * player.height)));
      if (turns > 1) {
        this.turn = (this.turn + 1) % turns;
        this.canvas = this.turning[this.turn] ??= makeCanvas(player.width, player.height);
      }
      const g = this.surface(player.width, player.height);
      g.clearRect(0, 0, player.width, player.height);
      player.draw(g, Math.min(Math.max(0, time), player.duration - 1e-6));
    } catch (error) {
      this.releaseStickman();
      return this.refuse(layer.cacheKey, context, stickmanDrawProblem(error));
    }
    return 'drawn';
  }

  private releaseBoard(): void {
    this.whiteboard?.board.release();
    this.whiteboard = null;
  }

  private releaseStickman(): void {
    this.stickman?.player.release();
    this.stickman = null;
  }

  /** Marks a content key as unreadable and says so once; its clip shows nothing from then on. */
  private refuse(key: string, context: GeneratorContext, text: string): 'refused' {
    this.refused.add(key);
    context.problem(text);
    return 'refused';
  }

  /** The drawn canvas at a size, made or resized as needed, with its 2D context. */
  private surface(width: number, height: number): PoolContext {
    this.canvas ??= makeCanvas(width, height);
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
    }
    const g = this.canvas.getContext('2d') as PoolContext | null;
    if (g === null) throw new Error(NO_POOL_CANVAS);
    return g;
  }
}

/**
 * Font readiness for one drawer of frames: ready when the font service says so, or when that font and text
 * once failed to load (drawn with fallback faces from then on); else one load per font and text is started
 * and joins the frame's waits.
 */
export class FontGate {
  private readonly loading = new Map<string, Promise<void>>();
  private readonly unloadable = new Set<string>();

  constructor(private readonly fonts: FontService) {}

  ready(font: string, text: string, waits: Set<Promise<void>>): boolean {
    const key = `${font}\n${text}`;
    if (this.unloadable.has(key) || this.fonts.ready(font, text)) return true;
    let pending = this.loading.get(key);
    if (pending === undefined) {
      pending = this.fonts.load(font, text).then(() => {}, () => {}).then(() => {
        this.loading.delete(key);
        if (!this.fonts.ready(font, text)) this.unloadable.add(key);
      });
      this.loading.set(key, pending);
    }
    waits.add(pending);
    return false;
  }
}

/**
 * The loaded Stickman assets, or null: a running load joins the waits, a failed one is reported. Their title
 * fonts answer readiness through `fontReady`.
 */
export function stickmanReady(assets: StickmanAssets, waits: Set<Promise<void>>, report: (text: string) => void, fontReady: (font: string, text: string) => boolean): StickmanLoaded | null {
  const pending = new Set<Promise<unknown>>();
  const loaded = assets.ready(pending);
  for (const loading of pending) waits.add(loading.then(() => {}, () => {}));
  if (loaded === null && assets.error !== null) report(stickmanLoadProblem(assets.error));
  if (loaded === null || loaded.titles === null) return loaded;
  return { ...loaded, titles: withReadiness(loaded.titles, fontReady) };
}
