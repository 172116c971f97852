// Stickman scene records: `readScene`, the one normaliser every scene goes through (the model's reply,
// a saved draft, a stored payload), the render plan of a whole video and the payload of one clip.
import { type PyValue, isPyDict, pyFloat, pyJoinSplit, pyRound, pyRoundTo, pySlice, pyStrip } from '../../py';
import { type Palette, type Rgb, type FigureStyle, PALETTES, FIGURE_STYLES, paletteNamed, styleNamed } from './looks';
import {
  type ActionCatalogue, type Beat, SITUATIONS, backgroundVariety, clipVariants, expressionMarks, fitFigure, minimumFigureSize,
  plainBackgroundFit, shotVariety, situationFromNarration, situationPose, splitBeats,
} from './staging';

export const BACKGROUNDS = ['paper', 'ground', 'room', 'street', 'city', 'hills', 'mountains', 'forest', 'desert', 'beach', 'cliff', 'night', 'plain', 'gradient', 'void'];
export const CAMERAS = ['static', 'push_in', 'pull_out', 'pan_left', 'pan_right', 'shake'];
export const EXPRESSIONS = ['neutral', 'happy', 'sad', 'angry', 'surprised', 'worried', 'determined', 'tired'];
export const MARKS = ['exclaim', 'question', 'zzz', 'hearts', 'sweat', 'anger', 'sparkle', 'thought'];
export const GESTURES = ['approve', 'arms_wide', 'brace', 'calm', 'carry_load', 'count', 'cross_arms', 'despair', 'dismiss', 'drink', 'explain', 'facepalm', 'fist_up', 'halt', 'hands_on_hips', 'hands_up', 'hide_face', 'hold_out', 'measure', 'offer', 'phone_ear', 'phone_look', 'point', 'point_back', 'point_down', 'point_up', 'present', 'protect', 'puzzled', 'reach', 'read', 'refuse', 'shrug', 'sincere', 'slump', 'think', 'wave_high', 'weigh', 'work'];
export const HAIRS = ['none', 'short', 'spiky', 'curly', 'long', 'ponytail', 'bun', 'bald'];
export const ACCESSORIES = ['none', 'glasses', 'sunglasses', 'cap', 'hat', 'crown', 'tie', 'bow', 'beard', 'headband'];
export const BUILDS = ['adult', 'child', 'elder'];
export const PROPS = ['bag', 'ball', 'barrel', 'bed', 'bike', 'book', 'box', 'building', 'bush', 'car', 'chair', 'clock', 'cloud', 'desk', 'door', 'fence', 'fire', 'flag', 'gift', 'heart', 'hole', 'ladder', 'laptop', 'money', 'moon', 'phone', 'puddle', 'rock', 'rocket', 'sign', 'stairs', 'star', 'streetlight', 'sun', 'table', 'trash_can', 'tree', 'trophy', 'tv', 'wall', 'window', 'chart', 'check', 'cross', 'document', 'lightbulb', 'map', 'question_mark', 'speech_bubble', 'broom', 'camel', 'goat', 'lantern', 'prayer_mat', 'rope', 'rug', 'sack', 'sheep', 'snake', 'water_pot', 'well'];

const DEFAULT_EXPRESSION: Record<string, string> = {
  laugh: 'happy', celebrate: 'happy', dance: 'happy', clap: 'happy', skip: 'happy', high_five: 'happy', fist_bump: 'happy', hug: 'happy',
  cry: 'sad', trudge: 'sad', cower: 'worried', shiver: 'worried', stomp: 'angry', punch: 'angry', catch_breath: 'tired',
  pushup: 'determined', lift_weights: 'determined', jumping_jacks: 'determined', block: 'determined', boxing: 'determined',
};

const VERBS: Record<string, [string, string]> = {
  party: ['dance', ''], beg: ['kneel', 'offer'], plead: ['kneel', 'offer'], hide: ['crouch', ''],
  talk: ['idle', 'explain'], speak: ['idle', 'explain'], say: ['idle', 'explain'], tell: ['idle', 'explain'], explain: ['idle', 'explain'],
  teach: ['idle', 'present'], present: ['idle', 'present'], argue: ['idle', 'refuse'], shout: ['idle', 'fist_up'], yell: ['idle', 'fist_up'],
  scream: ['idle', 'hands_up'], panic: ['idle', 'hands_up'], type: ['idle', 'work'], write: ['idle', 'work'], code: ['idle', 'work'],
  cook: ['idle', 'work'], build: ['idle', 'work'], study: ['idle', 'think'], read: ['idle', 'read'], drink: ['idle', 'drink'], eat: ['idle', 'drink'],
  text: ['idle', 'phone_look'], scroll: ['idle', 'phone_look'], nap: ['lie_down', ''], give: ['idle', 'offer'], agree: ['nod', ''],
  listen: ['idle', 'think'], watch: ['idle', 'think'], worry: ['idle', 'puzzled'], float: ['fly', ''], swim: ['idle', 'reach'],
  drive: ['idle', 'hold_out'], ride: ['idle', 'hold_out'], phone: ['idle', 'phone_ear'], call: ['idle', 'phone_ear'], die: ['fall', ''], faint: ['fall', ''],
};

export class MalformedPlanError extends Error {}
export class RenderPlanError extends Error {}

export interface Prop { name: string; x: number; y: number; scale: number; attach: string; owner: string; carried: boolean }
export interface Crowd { x: number; y: number; width: number; count: number; scale: number; facing: 'right' | 'left'; action: string }

export interface Scene {
  index: number;
  narration: string;
  duration_seconds: number;
  background: string;
  camera: string;
  caption: string;
  characters: Beat[];
  props: Prop[];
  crowds: Crowd[];
  location: string;
}

/** Counters of what reading changed. */
export class PlanReport {
  actionsDropped = new Set<string>();
  actionsStaged = new Set<string>();
  defaultCharacters = 0;
  gestured = 0;
  plain = 0;
  propsToDraw = new Set<string>();
  propsDropped = new Set<string>();
  beatsDropped = 0;
  scenesDropped = new Map<string, number>();
  clamped = 0;
  /** The script cover's statistics; coverage is the share of the script's words the scenes spoke. */
  cover = { scenes_in: 0, coverage: 1, gaps: 0, gap_words: 0, invented: 0, rewritten: 0, split: 0, scenes_out: 0 };
  titlesRemoved = 0;

  dropScene(reason: string): null {
    this.scenesDropped.set(reason, (this.scenesDropped.get(reason) ?? 0) + 1);
    return null;
  }

  get any(): boolean {
    return this.actionsDropped.size > 0 || this.actionsStaged.size > 0 || this.defaultCharacters > 0 || this.gestured > 0 || this.propsToDraw.size > 0
      || this.propsDropped.size > 0 || this.beatsDropped > 0 || this.scenesDropped.size > 0 || this.clamped > 0;
  }

  get summary(): string {
    const list = (names: Set<string>) => [...names].sort().join(', ');
    const parts: string[] = [];
    if (this.actionsDropped.size) parts.push(`unknown actions dropped: ${list(this.actionsDropped)}`);
    if (this.actionsStaged.size) parts.push(`unknown actions staged as nearest: ${list(this.actionsStaged)}`);
    if (this.defaultCharacters) parts.push(`${this.defaultCharacters} scene(s) given a default character`);
    if (this.gestured) parts.push(`${this.gestured}/${this.gestured + this.plain} beat(s) gestured`);
    if (this.propsToDraw.size) parts.push(`props to draw: ${list(this.propsToDraw)}`);
    if (this.propsDropped.size) parts.push(`unknown props dropped: ${list(this.propsDropped)}`);
    if (this.beatsDropped) parts.push(`${this.beatsDropped} beat(s) dropped`);
    if (this.scenesDropped.size) {
      const total = [...this.scenesDropped.values()].reduce((a, b) => a + b, 0);
      const reasons = [...this.scenesDropped].sort(([a], [b]) => (a < b ? -1 : 1)).map(([r, n]) => `${r}=${n}`).join(', ');
      parts.push(`${total} scene(s) dropped (${reasons})`);
    }
    if (this.clamped) parts.push(`${this.clamped} value(s) clamped`);
    const c = this.cover;
    if (c.gaps || c.invented || c.split) parts.push(`script cover ${pyRoundTo(c.coverage * 100, 1)}%: ${c.gaps} gap(s) / ${c.gap_words} word(s) re-staged, ${c.invented} invented scene(s) dropped, ${c.split} split`);
    if (this.titlesRemoved) parts.push(`${this.titlesRemoved} title(s) rationed away`);
    return parts.length ? parts.join('; ') : 'clean';
  }
}

type Dict = Record<string, PyValue>;

/** Absent, null, false, 0, empty text, array or object: not given. */
const given = (value: PyValue | undefined): boolean =>
  !(value === undefined || value === null || value === false || value === 0 || value === '' || (Array.isArray(value) && value.length === 0) || (isPyDict(value) && Object.keys(value).length === 0));
const either = (d: Dict, a: string, b: string): PyValue | undefined => (given(d[a]) ? d[a] : d[b]);

class Reader {
  constructor(readonly report: PlanReport) {}

  number(value: PyValue | undefined, fallback: number, lo?: number, hi?: number): number {
    let x = typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean' ? pyFloat(value) : null;
    if (x === null || !Number.isFinite(x)) x = fallback;
    if (lo !== undefined && hi !== undefined && (x < lo || x > hi)) {
      this.report.clamped++;
      x = Math.min(hi, Math.max(lo, x));
    }
    return x;
  }

  text(value: PyValue | undefined, max: number): string {
    return typeof value === 'string' ? pySlice(pyJoinSplit(value), 0, max) : '';
  }

  name(value: PyValue | undefined, vocabulary: readonly string[], fallback: string): string {
    const t = typeof value === 'string' ? pyStrip(value).toLowerCase() : '';
    return vocabulary.includes(t) ? t : fallback;
  }

  list(value: PyValue | undefined, max: number): PyValue[] {
    if (!given(value)) return [];
    if (Array.isArray(value)) return value.slice(0, max);
    if (typeof value === 'string') return Array.from(value).slice(0, max);
    throw new MalformedPlanError(`a list was expected, not ${value === true ? 'bool' : typeof value === 'number' ? 'number' : 'dict'}`);
  }
}

const resolveOr = (catalogue: ActionCatalogue, word: string): string | null => {
  try {
    return catalogue.resolve(word);
  } catch {
    return null;
  }
};

function readLook(value: PyValue | undefined): string {
  if (typeof value !== 'string') return '';
  const found: Record<string, string> = {};
  for (const pair of value.split(';')) {
    const [k, v] = pair.split(':').map((p) => pyStrip(p ?? '').toLowerCase());
    if (k === 'hair' && HAIRS.includes(v)) found.hair = v;
    if (k === 'acc' && ACCESSORIES.includes(v)) found.acc = v;
    if (k === 'build' && BUILDS.includes(v)) found.build = v;
  }
  if (Object.keys(found).length === 0) return '';
  return `hair:${found.hair ?? 'short'};acc:${found.acc ?? 'none'};build:${found.build ?? 'adult'}`;
}

function readBeat(value: PyValue, duration: number, catalogue: ActionCatalogue, r: Reader): Beat | null {
  if (!isPyDict(value)) {
    r.report.beatsDropped++;
    return null;
  }
  const d = value as Dict;
  const actionText = typeof d.action === 'string' ? d.action : '';
  let action = resolveOr(catalogue, actionText);
  let gesture = r.name(d.gesture, GESTURES, '');
  let situation = typeof d.situation === 'string' && Object.hasOwn(SITUATIONS, pyStrip(d.situation).toLowerCase()) ? pyStrip(d.situation).toLowerCase() : '';
  if (action === null) {
    const word = pyStrip(actionText).toLowerCase().replace(/ /g, '_');
    let replacement: string | null = null;
    let staged = false;
    if (Object.hasOwn(SITUATIONS, word)) {
      situation ||= word;
      replacement = SITUATIONS[word].action;
    } else if (GESTURES.includes(word)) {
      replacement = 'idle';
      gesture ||= word;
    } else if (Object.hasOwn(VERBS, word)) {
      [replacement] = VERBS[word];
      gesture ||= VERBS[word][1];
      staged = true;
    } else if (word !== '') {
      replacement = 'idle';
      staged = true;
    }
    action = replacement === null ? null : resolveOr(catalogue, replacement);
    if (action === null) {
      r.report.actionsDropped.add(actionText);
      r.report.beatsDropped++;
      return null;
    }
    if (staged) r.report.actionsStaged.add(actionText);
  }
  const start = r.number(d.start, 0, 0, duration);
  const end = r.number(d.end, duration, 0, duration);
  if (end <= start) {
    r.report.beatsDropped++;
    return null;
  }
  const id = r.text(either(d, 'id', 'character_id'), 40) || 'hero';
  const x = r.number(d.x, 0.5, 0, 1);
  const [y, scale] = fitFigure(r.number(d.y, 0.82, 0, 1), r.number(d.scale, 0.62, 0.28, 0.98));
  const variant = Math.trunc(r.number(d.variant, 0, 0, 99));
  if (situation) [action, gesture] = situationPose(situation, action, gesture, catalogue);
  const marks: string[] = [];
  if (Array.isArray(d.marks)) for (const m of d.marks) if (typeof m === 'string' && MARKS.includes(m) && !marks.includes(m) && marks.length < 2) marks.push(m);
  if (situation && marks.length === 0) marks.push(...SITUATIONS[situation].marks);
  const expression = r.name(either(d, 'expression', 'emotion'), EXPRESSIONS, DEFAULT_EXPRESSION[action] ?? 'neutral');
  return {
    character_id: id, action, start, end, x, y, scale, facing: r.name(d.facing, ['right', 'left'], 'right') as Beat['facing'], variant,
    expression, gesture, word_index: Math.trunc(r.number(d.word_index, -1, -1, 100000)), situation, marks, look: readLook(d.look),
  };
}

export interface ReadOptions {
  report?: PlanReport;
  beatSeconds?: number;
  /** Props outside the prop vocabulary that can be drawn; without it every well-formed name is kept. */
  canDraw?: (name: string) => boolean;
}

const PROP_NAME = /^[a-z][a-z0-9_]{1,31}$/;

/** One scene read, defaulted, clamped and staged; null (with the reason in the report) when it cannot be used. */
export function readScene(value: PyValue, index: number, catalogue: ActionCatalogue, options: ReadOptions = {}): Scene | null {
  const report = options.report ?? new PlanReport();
  const r = new Reader(report);
  if (!isPyDict(value)) return report.dropScene('not-an-object');
  const d = value as Dict;
  const duration = r.number(either(d, 'duration_seconds', 'duration'), 0, 0.8, 20);
  let beats: Beat[] = [];
  const perCharacter = new Map<string, number>();
  for (const entry of r.list(d.characters, 24)) {
    const beat = readBeat(entry, duration, catalogue, r);
    if (!beat) continue;
    const count = perCharacter.get(beat.character_id);
    if ((count ?? 0) >= 6 || (count === undefined && perCharacter.size >= 4)) {
      report.beatsDropped++;
      continue;
    }
    perCharacter.set(beat.character_id, (count ?? 0) + 1);
    if (beat.gesture) report.gestured++;
    else report.plain++;
    beats.push(beat);
  }
  const narration = r.text(d.narration, 4000);
  if (beats.length === 0) {
    if (narration === '') return report.dropScene('no-usable-character');
    beats = [{ character_id: 'hero', action: 'idle', start: 0, end: duration, x: 0.5, y: 0.95, scale: 0.66, facing: 'right', variant: 0, expression: 'neutral', gesture: '', word_index: -1, situation: '', marks: [], look: '' }];
    report.defaultCharacters++;
  }
  const background = r.name(d.background, BACKGROUNDS, 'paper');
  situationFromNarration(beats, narration, catalogue);
  beats = splitBeats(beats, narration, duration, options.beatSeconds ?? 2.6, catalogue);
  const kept = new Map<string, number>();
  beats = beats.filter((b) => {
    const n = (kept.get(b.character_id) ?? 0) + 1;
    kept.set(b.character_id, n);
    if (n > 16) report.beatsDropped++;
    return n <= 16;
  });
  expressionMarks(beats);
  minimumFigureSize(beats);
  plainBackgroundFit(beats, background);
  const props: Prop[] = [];
  const brought = new Set<string>();
  for (const beat of beats) {
    for (const [name, slot] of beat.situation ? SITUATIONS[beat.situation].props : []) {
      const key = `${beat.character_id}\u0000${name}\u0000${slot}`;
      if (brought.has(key)) continue;
      brought.add(key);
      props.push({ name, x: beat.x, y: beat.y, scale: 0.2, attach: slot, owner: beat.character_id, carried: false });
    }
  }
  for (const entry of r.list(d.props, 6)) {
    if (!isPyDict(entry) || given((entry as Dict).attach)) continue;
    const p = entry as Dict;
    const name = r.text(p.name, 40).toLowerCase().replace(/ /g, '_');
    if (props.some((q) => q.name === name)) continue;
    if (!PROPS.includes(name)) {
      if (!PROP_NAME.test(name) || (options.canDraw && !options.canDraw(name))) {
        if (name) report.propsDropped.add(name);
        continue;
      }
      report.propsToDraw.add(name);
    }
    props.push({ name, x: r.number(p.x, 0.5, 0, 1), y: r.number(p.y, 0.8, 0, 1), scale: r.number(p.scale, 0.2, 0.02, 1.2), attach: '', owner: '', carried: false });
  }
  const crowds: Crowd[] = [];
  for (const entry of r.list(d.crowds, 2)) {
    if (!isPyDict(entry)) continue;
    const c = entry as Dict;
    const action = resolveOr(catalogue, typeof c.action === 'string' && c.action ? c.action : 'idle') ?? 'idle';
    const width = r.number(c.width, 0.55, 0.05, 1.6);
    const scale = r.number(c.scale, 0.22, 0.05, 0.8);
    const count = Math.trunc(r.number(c.count, 8, 2, 24));
    crowds.push({
      x: r.number(c.x, 0.5, -0.2, 1.2), y: r.number(c.y, 0.86, 0.2, 1.4), width,
      count: Math.max(2, Math.min(count, Math.trunc(width / (0.36 * scale * 0.55)))), scale,
      facing: r.name(c.facing, ['right', 'left'], 'right') as Crowd['facing'], action,
    });
  }
  return {
    index, narration, duration_seconds: duration, background, camera: r.name(d.camera, CAMERAS, 'static'),
    caption: r.text(d.caption, 48), characters: beats, props, crowds, location: r.text(d.location, 90),
  };
}

/** The scenes of a list that read, with the list-level staging, and one report. */
export function readScenes(values: PyValue | undefined, catalogue: ActionCatalogue, beatSeconds = 2.6, canDraw?: (name: string) => boolean): { scenes: Scene[]; report: PlanReport } {
  const report = new PlanReport();
  const scenes: Scene[] = [];
  for (const value of Array.isArray(values) ? values : []) {
    const scene = readScene(value, scenes.length, catalogue, { report, beatSeconds, canDraw });
    if (scene) scenes.push(scene);
  }
  backgroundVariety(scenes);
  clipVariants(scenes);
  shotVariety(scenes);
  return { scenes, report };
}

/** The stored form of a scene, keys in their order. */
export function sceneRecord(scene: Scene): Record<string, unknown> {
  return {
    narration: scene.narration, duration_seconds: scene.duration_seconds, background: scene.background, camera: scene.camera, caption: scene.caption,
    characters: scene.characters.map((b) => ({
      character_id: b.character_id, action: b.action, start: b.start, end: b.end, x: b.x, y: b.y, scale: b.scale, facing: b.facing, variant: b.variant,
      expression: b.expression, gesture: b.gesture, word_index: b.word_index, situation: b.situation, marks: [...b.marks], look: b.look,
    })),
    props: scene.props.map((p) => ({ ...p })), crowds: scene.crowds.map((c) => ({ ...c })), location: scene.location,
  };
}

export interface RenderPlanOptions {
  figureStyle?: string;
  palette?: string;
  aspectRatio?: string;
  resolution?: string;
  language?: string;
  beatSeconds?: number;
  captionsEnabled?: boolean;
  captionPosition?: string;
  captionFontSize?: string;
}

export interface RenderPlan {
  schema: 'durira.render-py.plan/1';
  studio: 'stickman';
  width: number;
  height: number;
  fps: 30;
  figure_style: string;
  palette: string;
  language: string;
  beat_seconds: number;
  travel_scale: null;
  captions: { enabled: boolean; position: string; font_size: string };
  scenes: Record<string, unknown>[];
}

const even = (n: number) => (n % 2 === 1 ? n - 1 : n);

export function makeRenderPlan(scenes: Scene[], options: RenderPlanOptions = {}): RenderPlan {
  if (scenes.length === 0) throw new RenderPlanError('a render plan needs at least one scene');
  const total = scenes.reduce((a, s) => a + s.duration_seconds, 0);
  if (total > 3600) throw new RenderPlanError(`the video is ${pyRound(total)}s long; the limit is 3600s`);
  const short = options.resolution === '720p' ? 720 : 1080;
  const [aw, ah] = options.aspectRatio === '16:9' ? [16, 9] : options.aspectRatio === '1:1' ? [1, 1] : [9, 16];
  const long = pyRound((short * Math.max(aw, ah)) / Math.min(aw, ah));
  const [width, height] = aw >= ah ? [long, short] : [short, long];
  const position = ['bottom', 'center', 'top'].includes(options.captionPosition ?? '') ? options.captionPosition! : 'bottom';
  return {
    schema: 'durira.render-py.plan/1', studio: 'stickman', width: even(width), height: even(height), fps: 30,
    figure_style: options.figureStyle && Object.hasOwn(FIGURE_STYLES, options.figureStyle) ? options.figureStyle : 'ink',
    palette: options.palette && Object.hasOwn(PALETTES, options.palette) ? options.palette : 'paper',
    language: options.language || 'en', beat_seconds: options.beatSeconds ?? 2.6, travel_scale: null,
    captions: { enabled: !!options.captionsEnabled && scenes.some((s) => s.narration !== ''), position, font_size: options.captionFontSize || 'lg' },
    scenes: scenes.map(sceneRecord),
  };
}

export interface StickmanPayload {
  schema: 'durira.stickman.scene/1';
  width: number;
  height: number;
  fps: number;
  figure_style: string;
  palette: string;
  language: string;
  beat_seconds: number;
  captions: RenderPlan['captions'];
  cast: [string, Rgb][];
  scene: Record<string, unknown>;
}

/** One payload per scene, each carrying the whole video's cast with its colours. */
export function makePayloads(plan: RenderPlan, catalogue: ActionCatalogue, canDraw?: (name: string) => boolean): StickmanPayload[] {
  const { scenes } = readScenes(plan.scenes as PyValue[], catalogue, plan.beat_seconds, canDraw);
  const palette = paletteNamed(plan.palette);
  const ids: string[] = [];
  for (const scene of scenes) for (const b of scene.characters) if (!ids.includes(b.character_id)) ids.push(b.character_id);
  const cast = ids.map((id, i) => [id, [...(palette.characters.length ? palette.characters[i % palette.characters.length] : palette.figure)]] as [string, Rgb]);
  return scenes.map((scene) => ({
    schema: 'durira.stickman.scene/1', width: plan.width, height: plan.height, fps: plan.fps, figure_style: plan.figure_style, palette: plan.palette,
    language: plan.language, beat_seconds: plan.beat_seconds, captions: { ...plan.captions }, cast, scene: sceneRecord(scene),
  }));
}

export interface ReadPayload {
  scene: Scene;
  palette: Palette;
  style: FigureStyle;
  /** What the layout is made from: captions on, their position and size name, and the language. */
  layout: { captions: boolean; position: string; fontSize: string; language: string };
  cast: Map<string, Rgb>;
  width: number;
  height: number;
  fps: number;
}

const wholeIn = (v: PyValue | undefined, lo: number, hi: number) => typeof v === 'number' && Number.isInteger(v) && v >= lo && v <= hi;

/** The generator node's check of a payload: its reading, or null when it is not to be drawn. */
export function readPayload(value: PyValue, catalogue: ActionCatalogue, canDraw?: (name: string) => boolean): ReadPayload | null {
  if (!isPyDict(value)) return null;
  const d = value as Dict;
  if (d.schema !== 'durira.stickman.scene/1' || !wholeIn(d.width, 16, 4096) || !wholeIn(d.height, 16, 4096) || !wholeIn(d.fps, 1, 120)) return null;
  let palette: Palette;
  let style: FigureStyle;
  try {
    palette = paletteNamed(typeof d.palette === 'string' ? d.palette : String(d.palette));
    style = styleNamed(typeof d.figure_style === 'string' ? d.figure_style : String(d.figure_style), palette);
  } catch {
    return null;
  }
  const beatSeconds = typeof d.beat_seconds === 'number' && Number.isFinite(d.beat_seconds) ? d.beat_seconds : undefined;
  let scene: Scene | null;
  try {
    scene = readScene(d.scene ?? null, 0, catalogue, { beatSeconds, canDraw });
  } catch (error) {
    if (error instanceof MalformedPlanError) return null;
    throw error;
  }
  if (!scene) return null;
  const captions = isPyDict(d.captions) ? (d.captions as Dict) : {};
  const on = captions.enabled === true;
  const cast = new Map<string, Rgb>();
  for (const entry of Array.isArray(d.cast) ? d.cast : []) {
    if (!Array.isArray(entry) || entry.length !== 2 || typeof entry[0] !== 'string' || !Array.isArray(entry[1]) || entry[1].length !== 3) continue;
    const rgb = entry[1];
    if (!rgb.every((c) => wholeIn(c, 0, 255))) continue;
    cast.set(entry[0], rgb as Rgb);
  }
  return {
    scene, palette, style, cast, width: d.width as number, height: d.height as number, fps: d.fps as number,
    layout: {
      captions: on, position: typeof captions.position === 'string' ? captions.position : 'bottom',
      fontSize: on ? (typeof captions.font_size === 'string' ? captions.font_size : 'lg') : '', language: typeof d.language === 'string' ? d.language : 'en',
    },
  };
}
