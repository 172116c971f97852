// One Stickman scene drawn at any time: the backdrop with its standing props and crowds painted once, then
// per frame the camera, ground marks, each figure's pose from its clip with its shadow, props and marks, the
// figure through the tile cache, the props in front and the impact flash. The same scene and time always
// give the same pixels.
import type { PyValue } from '../../../model/py';
import { type Beat, SITUATIONS } from '../../../model/studio/stickman/staging';
import type { FigureStyle, Palette, Rgb } from '../../../model/studio/stickman/looks';
import { type ReadPayload, type Scene, readPayload } from '../../../model/studio/stickman/scene';
import type { MotionClip, MotionPack } from '../../../model/studio/stickman/motionPack';
import {
  type Camera, type FrameSetting, type Layout, ZOOM_BUDGET, activeBeats, blinking, breathing, busiestOffset, cameraAt, frameLayout, fromCamera,
  groundDashes, heldTime, placingCamera, impactAlpha, impactOf, placeFigure, runStart, spaceFigures, throughCamera, titleAlpha,
} from '../../../model/studio/stickman/frame';
import {
  applyGesture, blendGestures, exaggerate, gestureNamed, meanPose, mixPoses, raiseUpper, sitUpright, swayArms, swayAt,
} from '../../../model/studio/stickman/posing';
import type { CanvasPool, Lent, PoolContext } from '../../render/canvasPool';
import { CHILD_HEIGHT, type PixelPose, figureLook, figureSmear, headRoomFactor, headShare, projectPose } from '../../../model/studio/stickman/figure';
import { FigureCanvases, type FigureTiles, drawFigureTile, figureTileCache } from './figureTile';
import type { FigureTilesAhead } from './tilesAhead';
import { type ScenePlan, planBackdrop } from '../../../model/studio/stickman/backdrop';
import { type Pixels, faceFillFor, figurePaper, localPaper, placeInSlot, placeProp, propColour } from '../../../model/studio/stickman/props';
import { propDrawing } from '../../../model/studio/stickman/propDrawings';
import type { IconDrawing, IconProps } from '../../../model/studio/stickman/iconProps';
import type { Prop } from '../../../model/studio/stickman/scene';
import { paintBackdropCanvas } from './backdrop';
import { type PropLook, PropTiles, drawProp, propFill, propPlace } from './propTile';
import { MARK_DRAWINGS, markPieces } from '../../../model/studio/stickman/marks';
import { layCrowd } from '../../../model/studio/stickman/crowds';
import { type StickmanTitles, type TitleSprite, titleSprite } from './titles';

export const LET_GO = 'a stickman scene let go of is not drawn again';
export const BAD_TIME = 'a stickman scene is drawn at a time that is not a number';

export const STICKMAN_UNREADABLE = 'A Stickman Studio scene could not be read, so its clip shows nothing.';

/** A scene that was read but failed while drawing: its clip shows nothing from then on. */
export const stickmanDrawProblem = (error: unknown): string =>
  `A Stickman Studio scene could not be drawn (${error instanceof Error ? error.message : String(error)}), so its clip shows nothing.`;

export type StickmanReading = ReadPayload;

/** The generator node's reading of a payload against the loaded pack; null when it is not to be drawn. */
export function readStickmanScene(payload: unknown, pack: MotionPack): StickmanReading | null {
  try {
    return readPayload(payload as PyValue, pack);
  } catch {
    return null;
  }
}

export interface PlayerSetting {
  palette: Palette;
  style: FigureStyle;
  width: number;
  height: number;
  pack: MotionPack;
  icons: IconProps;
  cast: Map<string, Rgb>;
  layout: ReadPayload['layout'];
  canvases: CanvasPool;
  /** The title cards' fonts; without them no title card is drawn. */
  titles: StickmanTitles | null;
  fps: number;
  /** Where the next pose's figure tiles are painted ahead, if anywhere. */
  ahead?: FigureTilesAhead | null;
}

export interface FigurePlan {
  beat: Beat;
  pose: Float32Array;
  /** Feet point and height in output pixels, after the camera. */
  x: number;
  feet: number;
  height: number;
  colour: Rgb;
  blink: boolean;
  turn: number;
  /** Whether open limbs are off: a hand-made clip shown without a gesture. */
  closed: boolean;
  /** Per-joint motion in pixels over one frame step, or null when the figure leaves no trail. */
  smear: [number, number][] | null;
  key: string;
}

/** A prop as a frame draws it: its drawing, its look and the name its tiles are kept under. */
interface PropDraw {
  readonly drawing: IconDrawing;
  readonly look: PropLook;
  readonly name: string;
}

export interface FramePlan {
  camera: Camera;
  /** The camera at the hold's time, which places figures and foreground props that it sets within half a pixel of `camera` (see `placingCamera`). */
  held: Camera;
  variant: number;
  scroll: number;
  figures: FigurePlan[];
  impact: number;
  /** The title card's alpha; 0 when the scene has none. */
  titleAlpha: number;
  t: number;
}

/** How many frames ahead figure tiles are asked for while playing; a draw this much later still counts as playing on. */
const AHEAD_FRAMES = 2;
const PLANS_KEPT = AHEAD_FRAMES + 2;
/** The lowest a head may rise, as a share of the height, without a title. */
const CEILING = 0.035;
const HOLDING = new Set(['sit', 'lie_down', 'fall']);
const SIT_SHARE: Readonly<Record<string, number>> = { seated: 0.65, sit_at_desk: 0.4 };

const mix = (a: Rgb, b: Rgb, t: number): Rgb => a.map((v, i) => Math.round(v + (b[i] - v) * t)) as Rgb;
const css = (c: Rgb, alpha = 1) => `rgba(${c[0]},${c[1]},${c[2]},${alpha})`;

export class StickmanScenePlayer {
  private readonly layout: Layout;
  private readonly tiles: FigureTiles;
  private readonly figureCanvases: FigureCanvases;
  private readonly propTiles: PropTiles;
  private backdrop: Lent | null = null;
  private title: TitleSprite | null = null;
  /** Whether the title's faces were still loading when the scene was staged: it is staged again once they are in. */
  private titleWaiting = false;
  /** The highest a head or mark may reach, as a share of the height: below the title card when there is one. */
  private ceiling = CEILING;
  private released = false;
  /** The time last drawn, to tell playing on from a jump. */
  private lastDrawn = Number.NaN;
  /** The last few frame plans by time: the frames asked ahead are drawn next. */
  private readonly plans = new Map<number, FramePlan>();
  private readonly lowestHead = new Map<string, string>();
  private readonly means = new Map<string, Float32Array>();
  private readonly motions = new Map<string, number[]>();

  private frame!: FrameSetting;
  private plan!: ScenePlan;
  /** Per character: the backdrop behind its first beat, its figure's knockout, and its face fill. */
  private readonly papers = new Map<string, { knockout: Rgb; faceFill: Rgb }>();
  /** Foreground props with their paper, taken once from the finished backdrop. */
  private foreground: { prop: Prop; drawing: IconDrawing; paper: Rgb }[] = [];

  constructor(readonly scene: Scene, private readonly setting: PlayerSetting) {
    const { width, height } = setting;
    this.layout = frameLayout(width, height, { captions: setting.layout.captions, position: setting.layout.position });
    this.tiles = figureTileCache(setting.canvases);
    this.figureCanvases = new FigureCanvases(setting.canvases);
    this.propTiles = new PropTiles(setting.canvases, this.figureCanvases.scratch, setting.ahead ?? null);
    this.stage();
  }

  /**
   * The title card and what hangs on its bottom: the ceiling, the figures' placement and the backdrop's plan.
   * Staged again, once, when the title's faces finish loading, with everything drawn from the old plan let go.
   */
  private stage(): void {
    const { scene, setting } = this;
    const { width, height, style, titles } = setting;
    this.dropStaging();
    this.titleWaiting = titles !== null && scene.caption.trim() !== '' && !this.titleFacesIn();
    this.title = titles === null || this.titleWaiting ? null
      : titleSprite(scene.caption, titles, setting.palette, { width, height, titleLine: this.layout.titleLine }, setting.canvases);
    const titleBottom = this.title?.layout.bottom ?? null;
    this.ceiling = Math.max(CEILING, titleBottom ?? 0);
    const budget = ZOOM_BUDGET[scene.camera] ?? 1;
    this.frame = { width, height, layout: this.layout, headScale: style.head_scale, budget, titleBottom: titleBottom ?? 0 };
    this.plan = planBackdrop(scene, setting.palette, width, height, {
      style, titleBottom, layout: this.layout, zoomBudget: budget, drawing: (name) => this.drawing(name), travels: (action) => setting.pack.travels(action),
      placeFigure: (beat) => {
        const p = placeFigure(beat, this.frame);
        return [p.x, p.feet, p.height];
      },
      spacedAt: (t) => this.spaced(t).map(({ place }) => [place.x, place.height]),
    });
  }

  private titleFacesIn(): boolean {
    const { titles } = this.setting;
    return titles === null || titles.ready(titles.font(64, this.scene.caption), this.scene.caption);
  }

  /** A prop's drawing: by name among the drawings, else the icon its name stands for. */
  private drawing(name: string): IconDrawing | null {
    const own = propDrawing(name);
    if (own !== null) return own;
    const icon = this.setting.icons.iconFor(name);
    return icon === null ? null : this.setting.icons.iconDrawing(icon);
  }

  private spaced(t: number) {
    return spaceFigures(activeBeats(this.scene.characters, t).map((beat) => ({ beat, place: placeFigure(beat, this.frame) })), this.setting.width, this.setting.height);
  }

  get duration(): number {
    return this.scene.duration_seconds;
  }

  get width(): number {
    return this.setting.width;
  }

  get height(): number {
    return this.setting.height;
  }

  /** How many figure drawings are held as tiles. */
  get heldDrawings(): number {
    return this.tiles.size;
  }

  clearTiles(): void {
    this.tiles.clear();
    this.propTiles.clear();
    this.setting.ahead?.clear();
  }

  planAt(seconds: number): FramePlan {
    if (this.released) throw new Error(LET_GO);
    if (!Number.isFinite(seconds)) throw new RangeError(BAD_TIME);
    if (this.titleWaiting && this.titleFacesIn()) this.stage();
    const { scene, setting } = this;
    const { width, height, fps, style } = setting;
    const t = Math.min(Math.max(0, seconds), Math.max(0, scene.duration_seconds - 1e-6));
    const camera = cameraAt(scene.camera, t / scene.duration_seconds);
    const hold = Math.min(3, Math.max(1, style.hold_frames));
    const variant = Math.floor(Math.trunc((t * fps) / hold));
    const tq = heldTime(t, fps, hold);
    const held = tq === t ? camera : cameraAt(scene.camera, tq / scene.duration_seconds);
    const spaced = this.spaced(t);
    let impact = 0;
    let scroll = 0;
    let tallest = -1;
    const figures: FigurePlan[] = [];
    for (const { beat, place } of spaced) {
      const posed = this.pose(beat, tq);
      impact = Math.max(impact, posed.impact * beat.scale);
      if (setting.pack.travels(beat.action) && place.height > tallest) {
        tallest = place.height;
        scroll = ((posed.travel * beat.scale * height) / width) * (beat.facing === 'left' ? -1 : 1);
      }
      const child = figureLook(beat.character_id, beat.look).build === 'child' ? CHILD_HEIGHT : 1;
      const liftShare = beat.situation !== '' ? SITUATIONS[beat.situation].lift : 0;
      const tall = place.height * child;
      // its box: its height tall (its lift included) and as wide, about its feet
      const box = [place.x - (tall * height) / width / 2, place.feet - tall * (1 + liftShare), place.x + (tall * height) / width / 2, place.feet] as const;
      const placing = placingCamera(camera, held, box, [width, height], this.plan.pivot);
      const [x, feet] = throughCamera(placing, place.x, place.feet, this.plan.pivot);
      const h = tall * placing.zoom * height;
      const lift = liftShare * h;
      const blink = blinking(beat.character_id, tq);
      const colour = setting.cast.get(beat.character_id) ?? style.color;
      const px = Math.round(x * width * 2) / 2;
      const py = Math.round((feet * height - lift) * 2) / 2;
      const facing = beat.facing === 'left' ? -1 : 1;
      const projection = { ground: [px, py] as [number, number], height: h, facing, headScale: style.head_scale, turn: posed.turn, openLimbs: !posed.closed } as const;
      const smear = posed.idle >= 1 ? null : figureSmear(projectPose(posed.moved, projection), projectPose(posed.earlier, projection), 1 - posed.idle, style, h);
      const key = [posed.clip, posed.time.toFixed(4), px, py, h.toFixed(2), beat.facing, beat.expression, beat.gesture, posed.gestureShare.toFixed(3),
        colour.join(','), beat.character_id, posed.breath.toFixed(4), posed.sitShare.toFixed(3), beat.look, blink, posed.idle.toFixed(3), posed.turn.toFixed(2), posed.sway.toFixed(3),
        smear === null ? '' : smear.map(([dx, dy]) => `${dx.toFixed(1)},${dy.toFixed(1)}`).join(';')].join('|');
      figures.push({ beat, pose: posed.pose, x: px, feet: py, height: h, colour, blink, turn: posed.turn, closed: posed.closed, smear, key });
    }
    return { camera, held, variant, scroll, figures, impact, titleAlpha: this.title === null ? 0 : titleAlpha(t, scene.duration_seconds), t };
  }

  /** The frame plan at a time, kept for the next frames: planning is the same for the same time. */
  private planFor(seconds: number): FramePlan {
    const kept = this.plans.get(seconds);
    if (kept !== undefined && !this.titleWaiting) return kept;
    const plan = this.planAt(seconds);
    if (this.plans.size >= PLANS_KEPT) this.plans.delete(this.plans.keys().next().value!);
    this.plans.set(seconds, plan);
    return plan;
  }

  draw(g: PoolContext, seconds: number): FramePlan {
    const plan = this.planFor(seconds);
    const playing = plan.t > this.lastDrawn && plan.t - this.lastDrawn <= AHEAD_FRAMES / this.setting.fps;
    this.lastDrawn = plan.t;
    const { width, height, palette } = this.setting;
    g.save();
    this.drawBackdrop(g, plan.camera);
    if (this.plan.hasGround) this.drawGroundMarks(g, plan);
    for (const figure of plan.figures) this.drawCharacter(g, figure, plan.t);
    this.drawForeground(g, plan);
    const flash = impactAlpha(plan.impact);
    if (flash > 0) {
      g.fillStyle = css(palette.caption, flash);
      g.fillRect(0, 0, width, height);
    }
    if (this.title !== null && plan.titleAlpha > 0) {
      const { x, y, w, h } = this.title.layout;
      g.globalAlpha = plan.titleAlpha;
      g.drawImage(this.title.lent.canvas, 0, 0, w, h, x, y, w, h);
    }
    g.restore();
    if (playing) this.askAhead(plan.t);
    return plan;
  }

  /** While playing on, asks for the figure tiles of the next frames that are not kept yet. */
  private askAhead(t: number): void {
    const ahead = this.setting.ahead;
    if (!ahead) return;
    const { fps } = this.setting;
    for (let step = 1; step <= AHEAD_FRAMES; step++) {
      // at whole frames, as a sequence's frames are timed
      const next = (Math.round(t * fps) + step) / fps;
      if (next >= this.scene.duration_seconds) return;
      const plan = this.planFor(next);
      const view = this.backdropView(plan.camera);
      if (!view.still) ahead.askView(view.key, view.from, this.setting.width, this.setting.height);
      for (const figure of plan.figures) {
        const { pose, input, facing, headRadius } = this.figureDrawing(figure);
        if (this.tiles.get(figure.key) === undefined) ahead.ask(figure.key, pose, input, figure.smear);
        for (const { draw } of this.heldDraws(figure, pose, facing, headRadius)) this.askProp(ahead, draw);
      }
      for (const draw of this.foregroundDraws(plan)) this.askProp(ahead, draw);
    }
  }

  /** A figure's pose in pixels, head kept below the ceiling, and what its drawing is made from. */
  figureDrawing(figure: FigurePlan) {
    const { style, height, palette } = this.setting;
    const beat = figure.beat;
    const facing: 1 | -1 = beat.facing === 'left' ? -1 : 1;
    const look = figureLook(beat.character_id, beat.look);
    const pose = projectPose(figure.pose, { ground: [figure.x, figure.feet], height: figure.height, facing, headScale: style.head_scale, turn: figure.turn, openLimbs: !figure.closed });
    const headRadius = headShare(style.head_scale) * figure.height;
    const over = this.ceiling * height - (pose[0][1] - headRadius * headRoomFactor(look));
    if (over > 0) pose[0] = [pose[0][0], pose[0][1] + over, pose[0][2]];
    const paper = this.papers.get(beat.character_id);
    const input = { style, colour: figure.colour, facing, height: figure.height, look, accent: palette.accent, expression: beat.expression, blink: figure.blink,
      knockout: paper?.knockout ?? null, faceFill: style.filled_head ? null : paper?.faceFill ?? null } as const;
    return { pose, input, facing, headRadius };
  }

  /** Asks for a prop's tile for a next frame unless it is kept. */
  private askProp(ahead: FigureTilesAhead, { drawing, look, name }: PropDraw): void {
    const place = propPlace(name, look);
    if (place !== null && this.propTiles.get(place.key) === undefined) ahead.askProp(place.key, drawing, look, [place.fx, place.fy]);
  }

  /** Shadow, props behind, the figure, props in front. */
  private drawCharacter(g: PoolContext, figure: FigurePlan, t: number): void {
    const { canvases } = this.setting;
    const beat = figure.beat;
    const situation = beat.situation !== '' ? SITUATIONS[beat.situation] : undefined;
    if (this.plan.hasGround && !situation?.lift) this.drawShadow(g, figure);
    const { pose, input, facing, headRadius } = this.figureDrawing(figure);
    const held = this.heldDraws(figure, pose, facing, headRadius);
    const drawPlaced = (behind: boolean) => {
      for (const { draw, behind: back } of held) if (back === behind) drawProp(g, draw.drawing, draw.look, canvases, this.propTiles, draw.name);
    };
    drawPlaced(true);
    const ahead = this.tiles.get(figure.key) === undefined ? this.setting.ahead?.take(figure.key) : undefined;
    if (ahead !== undefined) this.tiles.keep(figure.key, ahead);
    drawFigureTile(g, pose, input, figure.smear, this.figureCanvases, this.tiles, figure.key);
    drawPlaced(false);
    this.drawMarks(g, figure, pose[0], headRadius, t);
  }

  /** The props a figure holds or sits or lies on, placed at its pose; those on a seat or bed go behind it. */
  private heldDraws(figure: FigurePlan, pose: PixelPose, facing: 1 | -1, headRadius: number): { draw: PropDraw; behind: boolean }[] {
    const { height, palette, width } = this.setting;
    const beat = figure.beat;
    const situation = beat.situation !== '' ? SITUATIONS[beat.situation] : undefined;
    const paper = this.papers.get(beat.character_id);
    const props = this.plan.scene.props.filter((p) => p.owner === beat.character_id && p.attach !== ''
      && (p.carried || (situation?.props.some(([name, slot]) => name === p.name && slot === p.attach) ?? false)));
    const out: { draw: PropDraw; behind: boolean }[] = [];
    props.forEach((prop, i) => {
      const drawing = this.drawing(prop.name);
      const slot = placeInSlot(prop, {
        pose, feetY: figure.feet, floorY: this.layout.floor * height, height: figure.height, facing, frameWidth: width, headRadius,
        slotIndex: props.slice(0, i).filter((p) => p.attach === 'desk_top' && p.carried).length, drawing,
        deskDrawing: this.drawing('desk'), bedDrawing: this.drawing('bed'),
      });
      if (drawing === null || slot === null) return;
      const behind = prop.attach === 'seat' || prop.attach === 'bed';
      const colour = propColour(palette, drawing);
      const under = paper?.knockout ?? palette.sky_bottom;
      const look = { base: slot.base, height: slot.height, colour, strokePx: this.plan.inkPx, mirror: slot.mirror, fill: propFill(colour, under), knockout: behind ? null : under };
      out.push({ draw: { drawing, look, name: prop.name }, behind });
    });
    return out;
  }

  /** The beat's marks around the head, kept below the ceiling or moved beside the head. */
  private drawMarks(g: PoolContext, figure: FigurePlan, head: readonly number[], R: number, t: number): void {
    const { beat } = figure;
    const d = beat.facing === 'left' ? -1 : 1;
    const ceiling = this.ceiling * this.setting.height;
    for (const name of beat.marks) {
      for (const piece of markPieces(name, t - beat.start, beat.end - beat.start, d)) {
        const drawing = piece.drawing === 'heart' ? propDrawing('heart') : MARK_DRAWINGS[piece.drawing];
        const height = piece.size * R;
        if (drawing === null || height < 0.5 || piece.alpha < 0.01) continue;
        let x = head[0] + piece.dx * R;
        let y = head[1] + piece.dy * R;
        const over = ceiling - (y - height);
        if (over > 0.9 * R) {
          x = head[0] + d * 1.55 * R;
          y = Math.max(head[1] + 0.45 * R, ceiling + height);
        } else if (over > 0) y += over;
        const colour = piece.accent ? this.setting.palette.accent : figure.colour;
        drawProp(g, drawing, { base: [x, y], height, colour, mirror: piece.mirror, opacity: piece.alpha }, this.setting.canvases, this.propTiles, piece.drawing);
      }
    }
      }

  /** Props standing in front of everything, placed each frame and carried by the camera; floating ones pop in and bob. */
  private drawForeground(g: PoolContext, plan: FramePlan): void {
    for (const { drawing, look, name } of this.foregroundDraws(plan)) drawProp(g, drawing, look, this.setting.canvases, this.propTiles, name);
  }

  private foregroundDraws(plan: FramePlan): PropDraw[] {
    const { width, height, palette } = this.setting;
    const t = plan.t;
    const out: PropDraw[] = [];
    for (const { prop, drawing, paper } of this.foreground) {
      const placed = placeProp(prop, this.placeOptions(drawing, [0, 0]));
      if (placed === null) continue;
      let [x, y] = placed.base;
      let h = placed.height;
      if (drawing.rest === 'float') {
        const p = Math.min(1, (t - 0.12) / 0.36);
        if (t < 0.12) continue;
        const ease = 1 + 2.70158 * (p - 1) ** 3 + 1.70158 * (p - 1) ** 2;
        if (ease <= 0.01) continue;
        y -= (1 - ease) * h * 0.5;
        h *= ease;
        y += 0.035 * placed.height * Math.sin((2 * Math.PI * t) / 2.4);
      }
      // its box: as wide as it is tall either side of its base, at most twice as wide as tall
      const placing = placingCamera(plan.camera, plan.held, [(x - h) / width, (y - h) / height, (x + h) / width, y / height], [width, height], this.plan.pivot);
      const [cx, cy] = throughCamera(placing, x / width, y / height, this.plan.pivot);
      [x, y] = [cx * width, cy * height];
      const colour = propColour(palette, drawing);
      out.push({ drawing, name: prop.name, look: { base: [x, y], height: h * placing.zoom, colour, strokePx: this.plan.inkPx, fill: propFill(colour, paper), knockout: paper } });
    }
    return out;
  }

  private placeOptions(drawing: IconDrawing, offset: readonly [number, number]) {
    const p = this.plan;
    return {
      width: this.setting.width, height: this.setting.height, offset, groundY: p.groundY, subjectScale: p.subjectScale, ceiling: p.ceiling, bands: p.bands,
      maySkip: false, subjectBand: p.subjectBand, subjectHead: p.subjectHead, drawing,
    };
  }

  release(): void {
    if (this.released) return;
    this.released = true;
    this.dropStaging();
    this.setting.ahead?.release();
  }

  /** Gives back what was drawn from the staging: tiles, the backdrop, the title sprite and what was read off the backdrop. */
  private dropStaging(): void {
    this.clearTiles();
    this.plans.clear();
    this.figureCanvases.scratch.empty();
    if (this.backdrop !== null) this.setting.canvases.give(this.backdrop.canvas);
    this.backdrop = null;
    this.setting.ahead?.forgetBackdrop();
    if (this.title !== null) this.setting.canvases.give(this.title.lent.canvas);
    this.title = null;
    this.foreground = [];
    this.papers.clear();
  }

  /** A figure's pose at the held time with what changes its drawing, from its beat's clip and the beats around it. */
  private pose(beat: Beat, tq: number) {
    const { pack, fps, style } = this.setting;
    const situation = beat.situation !== '' ? SITUATIONS[beat.situation] : undefined;
    const holds = situation?.held === true || HOLDING.has(beat.action) || pack.holdsEnd(beat.action);
    const clipId = holds ? this.lowestHeadClip(beat.action) : pack.pick(beat.action, beat.variant);
    const clip = pack.clip(clipId);
    const loop = pack.isLoop(beat.action);
    const hold = Math.min(3, Math.max(1, style.hold_frames));
    const start = runStart(this.scene.characters, beat);
    const runLength = beat.end - start;
    let w = tq - heldTime(start, fps, hold);
    const offset = !loop && clip.duration > 3.5 && runLength < clip.duration ? busiestOffset(this.motion(clip), runLength * fps, fps) : 0;
    if (situation?.held === true && situation.atRest) w = clip.duration;
    const time = w + offset;
    const overflow = loop ? 0 : Math.max(0, time - (clip.frames - 1) / clip.fps);
    const dt = 1 / fps;
    const now = clip.sample(time, loop);
    const before = clip.sample(Math.max(0, time - dt), loop).pose;
    const earlier = clip.sample(Math.max(0, time - 2 * dt), loop).pose;
    const hipsSpeed = (now.pose[10] - before[10]) / dt;
    const deceleration = (hipsSpeed - (before[10] - earlier[10]) / dt) / dt;
    let pose = clip.keyed ? now.pose : exaggerate(now.pose, this.mean(clip), hipsSpeed);
    let idle = 0;
    if (!holds && overflow > 0) {
      idle = Math.min(1, overflow / 0.45);
      pose = mixPoses(pose, pack.sample('idle', tq + beat.start, { loop: true }).pose, idle);
    }
    const held = holds && (situation?.held === true || overflow > 0);
    // Breathing, gestures and sway follow the held time too, so a held frame keeps its tile.
    const breath = held ? breathing(tq) : 0;
    if (held) pose = raiseUpper(pose, breath);
    let sitShare = 0;
    if (beat.action === 'sit' && held) {
      sitShare = SIT_SHARE[beat.situation] ?? 0.55;
      if (!situation?.atRest) sitShare *= Math.min(1, overflow / 0.5);
      pose = sitUpright(pose, sitShare);
    }
    const previous = this.previousBeat(beat);
    const p = (tq - beat.start) / 0.3;
    const gesture = blendGestures(gestureNamed(previous?.gesture ?? ''), gestureNamed(beat.gesture), p);
    pose = applyGesture(pose, gesture);
    let sway = 0;
    if (beat.gesture !== '' && tq - beat.start > 0.3) {
      sway = swayAt(beat.character_id, tq, tq - beat.start);
      pose = swayArms(pose, sway);
    }
    const ownTurn = pack.turn(beat.action, beat.variant) ?? 26;
    let turn = ownTurn;
    if (previous !== undefined && Math.abs(beat.start - previous.end) <= 0.05 && p < 1) {
      const from = pack.turn(previous.action, previous.variant) ?? 26;
      const q = Math.max(0, p);
      turn = from + (ownTurn - from) * q * q * (3 - 2 * q);
    }
    return { pose, moved: now.pose, earlier: before, clip: clipId, time, closed: clip.keyed && beat.gesture === '', impact: impactOf(deceleration), travel: now.travel, breath, sitShare, idle, turn, sway, gestureShare: Math.min(1, Math.max(0, p)) };
  }

  /** The same character's beat that ended last at or before this one's start. */
  private previousBeat(beat: Beat): Beat | undefined {
    let found: Beat | undefined;
    for (const b of this.scene.characters) {
      if (b === beat || b.character_id !== beat.character_id || b.end > beat.start + 1e-9) continue;
      if (found === undefined || b.end >= found.end) found = b;
    }
    return found;
  }

  /** The action's clip whose last pose has the lowest head (the first of equals), chosen once. */
  private lowestHeadClip(action: string): string {
    const known = this.lowestHead.get(action);
    if (known !== undefined) return known;
    const { pack } = this.setting;
    let best = pack.pick(action, 0);
    let lowest = Infinity;
    for (const id of pack.clipIds(action)) {
      const clip = pack.clip(id);
      const y = clip.frame(clip.frames - 1)[1];
      if (y < lowest) {
        lowest = y;
        best = id;
      }
    }
    this.lowestHead.set(action, best);
    return best;
  }

  private mean(clip: MotionClip): Float32Array {
    let mean = this.means.get(clip.clipId);
    if (mean === undefined) this.means.set(clip.clipId, (mean = meanPose(clip.joints, clip.frames)));
    return mean;
  }

  /** Per frame step, the sum over the joints of their speed in the picture plane. */
  private motion(clip: MotionClip): number[] {
    let motion = this.motions.get(clip.clipId);
    if (motion !== undefined) return motion;
    motion = [];
    for (let i = 0; i + 1 < clip.frames; i++) {
      const a = clip.frame(i);
      const b = clip.frame(i + 1);
      let sum = 0;
      for (let j = 0; j < 18; j++) sum += Math.hypot(b[j * 3] - a[j * 3], b[j * 3 + 1] - a[j * 3 + 1]) * clip.fps;
      motion.push(sum);
    }
    this.motions.set(clip.clipId, motion);
    return motion;
  }

  /** Sky, ground, scenery and standing props, painted once; each frame shows the part the camera sees. */
  private paintBackdrop(): Lent {
    const { width, height, palette, canvases } = this.setting;
    const lent = paintBackdropCanvas(canvases, this.plan, palette, width, height);
    const g = lent.context;
    const [bw, bh] = this.plan.canvas;
    const pixels = (): Pixels => g.getImageData(0, 0, bw, bh);
    for (const { prop, maySkip } of this.plan.backdropProps) {
      const drawing = this.drawing(prop.name);
      if (drawing === null) continue;
      const placed = placeProp(prop, { ...this.placeOptions(drawing, this.plan.offset), maySkip });
      if (placed === null) continue;
      const colour = propColour(palette, drawing);
      const paper = localPaper(pixels(), placed.base, placed.height);
      drawProp(g, drawing, { base: placed.base, height: placed.height, colour, strokePx: this.plan.inkPx, fill: propFill(colour, paper), knockout: paper }, canvases);
    }
    this.paintCrowds(g);
    const finished = pixels();
    for (const prop of this.plan.foregroundProps) {
      const drawing = this.drawing(prop.name);
      if (drawing === null) continue;
      const placed = placeProp(prop, this.placeOptions(drawing, this.plan.offset));
      this.foreground.push({ prop, drawing, paper: placed === null ? palette.sky_bottom : localPaper(finished, placed.base, placed.height) });
    }
    const [ox, oy] = this.plan.offset;
    for (const beat of this.scene.characters) {
      if (this.papers.has(beat.character_id)) continue;
      const p = placeFigure(beat, this.frame);
      const knockout = figurePaper(finished, [ox + p.x * width, oy + p.feet * height], p.height * height);
      this.papers.set(beat.character_id, { knockout, faceFill: faceFillFor(knockout) });
    }
    return lent;
  }

  /** The crowds, back rank first, posed once from their clips without hair, accessories or knockout. */
  private paintCrowds(g: PoolContext): void {
    const { width, height, palette, pack, style } = this.setting;
    const frame = { width, height, floor: this.layout.floor, figureScale: this.layout.figureScale, has: (a: string) => pack.vocabulary.has(a), bands: this.plan.coreBands };
    const [ox, oy] = this.plan.offset;
    const bare = { hair: 'none', accessory: 'none', build: 'adult' } as const;
    this.scene.crowds.forEach((crowd, c) => {
      const figures = layCrowd(crowd, c, frame).sort((a, b) => a.nearness - b.nearness);
      figures.forEach((f, i) => {
        const clip = pack.clip(pack.pick(f.action, 0));
        const pose = applyGesture(clip.sample(f.at * clip.duration, false).pose, gestureNamed(f.gesture));
        const h = f.scale * this.layout.figureScale * height;
        const facing = f.facing === 'left' ? -1 : 1;
        const pixels = projectPose(pose, { ground: [ox + f.x * width, oy + f.feet * height], height: h, facing, headScale: style.head_scale, turn: pack.turn(f.action) ?? 26 });
        const own = palette.characters.length ? palette.characters[i % palette.characters.length] : palette.figure;
        const input = { style, colour: mix(palette.sky_bottom, own, 0.52 + 0.48 * f.nearness), facing, height: h, look: bare, expression: f.expression, faceInk: palette.sky_bottom, faceFill: palette.sky_bottom } as const;
        drawFigureTile(g, pixels, input, null, this.figureCanvases);
      });
    });
  }

  /**
   * The part of the backdrop the camera sees (x, y, width, height) and whether it is copied unscaled: unzoomed,
   * from whole pixels rather than resampled; zoomed, resampled bilinearly (the camera scales it by less than a
   * fifth, and a cubic filter costs three times as much).
   */
  private backdropView(camera: Camera): { from: [number, number, number, number]; still: boolean; key: string } {
    const { width, height } = this.setting;
    const [bw, bh] = this.plan.canvas;
    const [x0, y0] = fromCamera(camera, 0, 0, this.plan.pivot);
    const [x1, y1] = fromCamera(camera, 1, 1, this.plan.pivot);
    const sw = Math.min(bw, (x1 - x0) * width);
    const sh = Math.min(bh, (y1 - y0) * height);
    let sx = Math.min(bw - sw, Math.max(0, this.plan.offset[0] + x0 * width));
    let sy = Math.min(bh - sh, Math.max(0, this.plan.offset[1] + y0 * height));
    const still = camera.zoom === 1;
    if (still) [sx, sy] = [Math.round(sx), Math.round(sy)];
    const from: [number, number, number, number] = still ? [sx, sy, width, height] : [sx, sy, sw, sh];
    return { from, still, key: from.join(',') };
  }

  private drawBackdrop(g: PoolContext, camera: Camera): void {
    const { width, height } = this.setting;
    if (this.backdrop === null) {
      this.backdrop = this.paintBackdrop();
      this.showBackdropAhead(this.backdrop);
    }
    const { from, still, key } = this.backdropView(camera);
    // a view resampled ahead is the same pixels, set down whole
    const view = still ? undefined : this.setting.ahead?.takeView(key);
    g.imageSmoothingQuality = 'low';
    if (view !== undefined && g.getTransform().isIdentity) {
      g.imageSmoothingEnabled = false;
      g.drawImage(view, 0, 0);
    } else {
      g.imageSmoothingEnabled = !still;
      g.drawImage(this.backdrop.canvas, ...from, 0, 0, width, height);
    }
    view?.close();
  }

  /** Under a moving camera, hands a copy of the backdrop to the painters ahead, which resample the next frames' views of it. */
  private showBackdropAhead(backdrop: Lent): void {
    const ahead = this.setting.ahead;
    if (!ahead || (ZOOM_BUDGET[this.scene.camera] ?? 1) === 1 || typeof createImageBitmap === 'undefined') return;
    createImageBitmap(backdrop.canvas).then(
      (picture) => {
        if (this.backdrop === backdrop && !this.released) ahead.showBackdrop(picture);
        else picture.close();
      },
      // the frames resample the backdrop themselves
      () => {},
    );
  }

  private drawGroundMarks(g: PoolContext, plan: FramePlan): void {
    if (Math.abs(plan.scroll) < 1e-4) return;
    const { width, height, palette } = this.setting;
    const y = throughCamera(plan.camera, 0.5, this.plan.groundY, this.plan.pivot)[1] * height;
    if (y < 0 || y > height) return;
    const line = Math.max(1, Math.round(0.004 * height));
    const { starts, length } = groundDashes(plan.scroll, width);
    g.strokeStyle = css(palette.ground);
    g.lineWidth = line;
    g.beginPath();
    for (const x of starts) {
      g.moveTo(x, y + 2 * line);
      g.lineTo(x + length, y + 2 * line);
    }
    g.stroke();
  }

  private drawShadow(g: PoolContext, figure: FigurePlan): void {
    const p = figure.pose;
    const f = Math.min(0.6, Math.max(0, Math.min(p[37], p[40], p[49], p[52])));
    const m = 1 - 0.9 * f;
    const rx = 0.17 * m * figure.height;
    g.fillStyle = css(mix(this.setting.palette.ground, [0, 0, 0], 0.3));
    g.beginPath();
    g.ellipse(figure.x, figure.feet, rx, Math.max(1, 0.22 * rx), 0, 0, 2 * Math.PI);
    g.fill();
  }
}
