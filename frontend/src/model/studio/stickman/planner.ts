// The chunk pass: the storyboard prompt with its notes, the reading of a chunk's answer, the script cover
// (every word of the script spoken once, in order), scenes staged without a model, the rationing of
// titles and the director's looks and places laid over the scenes.
import { type PyValue, PySequenceMatcher, alignWindowed, isNoSpaceLanguage, isPyDict, pyJoinSplit, pyRegex, pyRoundTo, tokenKey, tokenize } from '../../py';
import { type Chunk, type Direction, castLook, estimatedSeconds, sentencesOf, wordsIn } from './director';
import { CAPITALISED, type Pace, type StickmanLook, languageCode, languageName } from './directorLooks';
import { balancedObjects, loadLoose, unfenced } from './modelText';
import { CAMERAS, EXPRESSIONS, GESTURES, MARKS, PROPS, PlanReport, type Scene, readScene } from './scene';
import { type ActionCatalogue, type Beat, SITUATIONS, retimeScenes } from './staging';

export const MOST_SCENES = 1500;
export const CHUNKS_AT_ONCE = 3;
export const CHUNK_TRIES = 3;
export const CHUNK_ANSWER_TOKENS = 16000;
export const GAP_TOKENS = 10;
export const GAP_RESTAGED_WORDS = 8;
export const GAP_CHUNK_BASE = 1000;
export const PLAIN_PIECE_WORDS = 15;

export const SCENES_SCHEMA_NAME = 'stickman_scenes';
export const SCENES_SCHEMA = { type: 'array', items: { type: 'object' } };

/** What the prompt tells of the action catalogue. */
export interface PromptCatalogue extends ActionCatalogue {
  describe(action: string): string;
}

const EXAMPLE_SCENE = {
  narration: 'She finally asked her boss for the raise.',
  duration_seconds: 4.2,
  background: 'room',
  location: 'a glass-walled office with a big desk',
  camera: 'push_in',
  caption: 'AT MOST 4 WORDS',
  characters: [
    { id: 'hero', action: 'idle', start: 0, end: 4.2, x: 0.4, y: 0.96, scale: 0.66, facing: 'right', expression: 'worried', gesture: 'sincere', marks: ['sweat'], look: 'hair:long;acc:none;build:adult' },
    { id: 'boss', action: 'sit', start: 0, end: 2.4, x: 0.68, y: 0.96, scale: 0.66, facing: 'left', expression: 'neutral', situation: 'sit_at_desk' },
    { id: 'boss', action: 'nod', start: 2.4, end: 4.2, x: 0.68, y: 0.96, scale: 0.66, facing: 'left', expression: 'happy' },
  ],
  props: [{ name: 'plant', x: 0.9, y: 0.95, scale: 0.3 }],
  crowds: [{ x: 0.5, y: 0.8, width: 0.5, count: 6, scale: 0.22, facing: 'right', action: 'idle' }],
};

/** Up to 6 significant digits, no trailing zeros (Python's "%g"). */
const g = (x: number) => String(Number(x.toPrecision(6)));

/** The storyboard prompt, with the pace's scene seconds in its writing rules. */
export function plannerPrompt(catalogue: PromptCatalogue, pace: Pace): string {
  const actions = catalogue.actions.map((name) => {
    const kind = catalogue.isLoop(name) ? ' (loops — good for any duration)' : catalogue.travels(name) ? ' (travels)' : '';
    return `- ${name}: ${catalogue.describe(name)}${kind}`;
  });
  const situations = Object.entries(SITUATIONS).map(([name, s]) => {
    const parts = [`action ${s.action}`, s.gesture ? `gesture ${s.gesture}` : '', s.props.length ? `brings ${s.props.map(([p]) => p).join(', ')}` : '', s.marks.length ? `mark ${s.marks.join(', ')}` : ''];
    return `- ${name}: ${parts.filter(Boolean).join('; ')}`;
  });
  const [low, high] = pace.scene_seconds;
  return [
    'You are a storyboard artist for viral stick-figure animation. You turn narration into fully staged scenes that a renderer draws exactly as written.',
    '',
    'Return ONLY a JSON array. No prose, no markdown fence. One object per scene, like this:',
    JSON.stringify([EXAMPLE_SCENE]),
    '',
    'ACTIONS — you may use ONLY these names.',
    ...actions,
    '',
    `PROPS — these are drawn by hand and are the best fit when one matches: ${PROPS.join(', ')}.`,
    '- y is where the prop meets the ground.',
    '- Props are big: a desk, bed, table, car, door or mirror 0.40-0.75; a chair, box or laptop 0.25-0.40; only a phone, book or cup under 0.2.',
    '- Up to 6 props a scene. Any other everyday object may be named in lower_snake_case (over 4,600 of them can be drawn).',
    '',
    'STAGING RULES',
    '- Feet at y 0.95-0.97.',
    '- Three shots: WIDE y 0.95 scale 0.52-0.58; MEDIUM y 0.96 scale 0.62-0.72; CLOSE y 0.97 scale 0.78-0.83. Never below 0.40 for the subject; the whole figure stays in frame.',
    '- Figures face whoever or whatever they deal with.',
    '- Show something happening, in this order of preference: a situation, an interaction, the object drawn big, a visual metaphor.',
    '- Use the action the words name, whatever the language of the narration.',
    '- Travel (walk, run, march...) only when someone moves.',
    '- Hugs and handshakes: the two figures at about x 0.40 and 0.60, facing each other.',
    `- A gesture on most beats, from: ${GESTURES.join(', ')}.`,
    '- A situation whenever the words say someone sits, sleeps, works at a desk, is on the phone and so on; do not also list its furniture as props:',
    ...situations,
    `- An expression on every beat, from: ${EXPRESSIONS.join(', ')}. Marks when the mood calls for them: ${MARKS.join(', ')}.`,
    '- One place per beat; use several beats to move someone.',
    '- Beats of one character never overlap and cover the scene from 0.0 to duration_seconds.',
    '- The same id for the same person in every scene.',
    '- A location for every scene, reused word for word for the same place.',
    '- Crowds for scenes about other people: count 6-20, scale 0.18-0.32, at most 2 a scene.',
    '- Two characters is the norm, up to 4.',
    '- Vary the action from scene to scene.',
    `- Cameras: ${CAMERAS.join(', ')}.`,
    '',
    'WRITING RULES',
    `- Each scene is ${Math.trunc(0.8)}-20 seconds. Aim for ${g(low)}-${g(high)}.`,
    '- narration reproduces the input exactly and in order: every word once, none added, none changed.',
    '- A caption is an optional title of at most 4 words on about one scene in four; never a call to action, never the words being spoken.',
    '- Backgrounds: paper when props alone say where; the named outdoor backgrounds when the story moves; ground rarely; never the same background more than twice in a row. plain, gradient and void have no floor.',
  ].join('\n');
}

export const VERTICAL_NOTE = [
  'THIS VIDEO IS VERTICAL (9:16) — TALLER THAN IT IS WIDE. Compose for it:',
  '- Two characters at scale 0.7-0.85 at x 0.28 and x 0.72; never three or four.',
  '- One character on screen more often.',
  '- Crowds count 4-9 and width 0.55-0.95.',
  '- Close shots more often.',
  '- Props with x between 0.15 and 0.85.',
].join('\n');

export const WIDE_NOTE = [
  'THIS VIDEO IS WIDE (16:9). Compose for it:',
  '- Fill the width.',
  '- Two characters is the norm, with a crowd or a prop on the other side.',
  '- Crowds count 8-16 and width 0.45-0.75.',
].join('\n');

export const TITLED_POINTS_NOTE = [
  'THIS NARRATION IS A NUMBERED LIST. Override the caption rule above:',
  '- A scene that announces a point gets that header as its caption, upper-case and short ("#1 THEY PAUSE", "HABIT 2 - SILENCE", "#3").',
  '- The other scenes of the point get no caption.',
  '- Never invent or renumber points.',
  '- The announcing scene gets a calm, still action and a changed background.',
].join('\n');

/** Width over height of "w:h", or 16:9's when it cannot be read. */
export function frameRatio(aspect: string | undefined): number {
  const [w, h] = (aspect ?? '').split(':').map(Number);
  return w > 0 && h > 0 ? w / h : 16 / 9;
}

export function lookNote(look: StickmanLook): string | null {
  if (!look.direction && look.backgrounds.length === 0) return null;
  const lines = [`THE LOOK OF THIS VIDEO: ${look.name.toUpperCase()}.`];
  if (look.direction) lines.push(`- ${look.direction}`);
  if (look.backgrounds.length) lines.push(`- Prefer these backgrounds, in this order of fit: ${look.backgrounds.join(', ')}. Still vary them, and use another when the narration clearly needs it.`);
  return lines.join('\n');
}

export function languageNote(language: string | undefined): string | null {
  const code = languageCode(language);
  if (code === 'en') return null;
  const name = languageName(code);
  const cased = CAPITALISED.has(code) ? 'uppercase' : 'in normal script (this language has no capital letters)';
  return [
    `THE NARRATION IS IN ${name.toUpperCase()}.`,
    `- Copy every narration field in ${name}, character for character. Never translate, transliterate or romanise it.`,
    `- Write every caption (title) in ${name}, ${cased}.`,
    '- Everything else in the JSON (action, gesture, expression, background, camera, prop names, location) stays in English - those are identifiers.',
  ].join('\n');
}

export interface SystemAsk {
  catalogue: PromptCatalogue;
  pace: Pace;
  aspect?: string;
  titledPoints: boolean;
  look: StickmanLook | null;
  language?: string;
  directorBlock: string | null;
}

/** The chunk requests' system text: the prompt, then the frame, list, pace, look, language and director notes. */
export function chunkSystem(ask: SystemAsk): string {
  const ratio = frameRatio(ask.aspect);
  const notes = [
    ratio < 0.95 ? VERTICAL_NOTE : ratio > 1.3 ? WIDE_NOTE : null,
    ask.titledPoints ? TITLED_POINTS_NOTE : null,
    ask.pace.planning_note || null,
    ask.look ? lookNote(ask.look) : null,
    languageNote(ask.language),
  ].filter((n): n is string => n !== null);
  return [plannerPrompt(ask.catalogue, ask.pace), ...notes].join('\n\n') + (ask.directorBlock ? `\n${ask.directorBlock}` : '');
}

export function chunkUser(chunk: Chunk, direction: string | null): string {
  return `Narration:\n\n${chunk.text}${direction ? `\n\n${direction}` : ''}`;
}

export type ChunkReading = { scenes: PyValue[]; salvaged: boolean } | { reason: string };

/** The most scenes a chunk of that many words may come back as. */
export function mostChunkScenes(words: number): number {
  return Math.max(4, Math.trunc(words * 0.25) + 2);
}

const hasNarration = (v: PyValue) => isPyDict(v) && Object.hasOwn(v, 'narration');

/** A chunk's answer: its scene values, or why it is not a plan. */
export function readChunkAnswer(text: string, chunkWords: number): ChunkReading {
  const most = mostChunkScenes(chunkWords);
  const plan = (scenes: PyValue[], salvaged: boolean): ChunkReading =>
    scenes.length <= most ? { scenes, salvaged } : { reason: `${scenes.length} scenes for a ${Math.round(chunkWords)}-word chunk is not a plan` };
  const value = loadLoose(text, '[', ']') ?? loadLoose(text, '{', '}');
  if (Array.isArray(value)) return plan(value.filter(isPyDict), false);
  if (isPyDict(value) && Array.isArray(value.scenes)) return plan(value.scenes.filter(isPyDict), false);
  const t = unfenced(text);
  let found = balancedObjects(t, 0, hasNarration);
  if (found.length === 0) {
    const key = t.indexOf('"scenes"');
    const bracket = key < 0 ? -1 : t.indexOf('[', key);
    if (bracket >= 0) found = balancedObjects(t, bracket + 1, isPyDict);
  }
  if (found.length === 0) return { reason: 'no JSON in the reply' };
  return plan(found, true);
}

// ---------------------------------------------------------------- the script cover

export type CoverStatistics = PlanReport['cover'];

export interface Gap {
  /** UTF-16 offsets of its words in the script. */
  start: number;
  end: number;
  text: string;
  words: number;
  /** The scene it comes before; the number of scenes for the gap after the last. */
  before: number;
}

interface Span {
  start: number;
  end: number;
}

export interface ScriptAlignment {
  spans: (Span | null)[];
  gaps: Gap[];
  coverage: number;
}

/** Where each scene's words lie in the script, and the runs of the script no scene speaks. */
export function alignScript(scenes: readonly Scene[], script: string, language?: string): ScriptAlignment {
  const tokens = tokenize(script, language);
  const owners: number[] = [];
  const keys: string[] = [];
  scenes.forEach((scene, i) => {
    for (const t of tokenize(scene.narration, language)) {
      keys.push(t.key);
      owners.push(i);
    }
  });
  const pairs = alignWindowed(tokens.map((t) => t.key), keys);
  const firsts = scenes.map(() => Infinity);
  const lasts = scenes.map(() => -Infinity);
  for (const [s, b] of pairs) {
    const owner = owners[b];
    firsts[owner] = Math.min(firsts[owner], s);
    lasts[owner] = Math.max(lasts[owner], s);
  }
  // Token spans in script order: a scene starting inside the one before starts after it.
  const tokenSpans: ([number, number] | null)[] = [];
  let reached = -1;
  scenes.forEach((_, i) => {
    if (!Number.isFinite(firsts[i])) return void tokenSpans.push(null);
    const first = Math.max(firsts[i], reached + 1);
    if (lasts[i] < first) return void tokenSpans.push(null);
    tokenSpans.push([first, lasts[i]]);
    reached = lasts[i];
  });
  const spans: (Span | null)[] = tokenSpans.map((s) => (s ? { start: tokens[s[0]].start, end: tokens[s[1]].end } : null));
  const gaps: Gap[] = [];
  const covered = tokenSpans.map((s, i) => [s, i] as const).filter(([s]) => s !== null) as [[number, number], number][];
  // A run of unmatched tokens from `from` to `to` before scene `before`: a gap, or absorbed by a scene beside it.
  const run = (from: number, to: number, before: number, absorb: () => void) => {
    if (to <= from) return;
    // With no scene at all, any run is a gap: nothing could absorb it.
    if (to - from < GAP_TOKENS && covered.length > 0) return absorb();
    const start = tokens[from].start;
    const end = tokens[to - 1].end;
    const text = script.slice(start, end);
    gaps.push({ start, end, text, words: wordsIn(text, language), before });
  };
  if (covered.length === 0) run(0, tokens.length, scenes.length, () => {});
  else {
    const [[firstToken], firstIndex] = covered[0];
    run(0, firstToken, firstIndex, () => (spans[firstIndex]!.start = 0));
    covered.forEach(([[, lastToken], index], k) => {
      const next = covered[k + 1];
      const nextStart = next ? tokens[next[0][0]].start : script.length;
      run(lastToken + 1, next ? next[0][0] : tokens.length, next ? next[1] : scenes.length, () => (spans[index]!.end = nextStart));
    });
  }
  const matched = pairs.length;
  return { spans, gaps, coverage: tokens.length ? pyRoundTo(Math.min(1, matched / tokens.length), 3) : 1 };
}

export interface PlainOptions {
  template?: Scene | null;
  language?: string;
  catalogue: ActionCatalogue;
  beatSeconds?: number;
  report?: PlanReport;
}

/** Sentences joined while a piece stays within `size` words; a piece over 1.6 times that cut into runs of `size`. */
export function piecesOf(text: string, size: number, language?: string): string[] {
  const noSpace = isNoSpaceLanguage(language, text);
  const sep = noSpace ? '' : ' ';
  const pieces: string[] = [];
  let current: string[] = [];
  let words = 0;
  for (const sentence of sentencesOf(text)) {
    const more = wordsIn(sentence, language);
    if (current.length && words + more > size) {
      pieces.push(current.join(sep));
      current = [];
      words = 0;
    }
    current.push(sentence);
    words += more;
  }
  if (current.length) pieces.push(current.join(sep));
  if (noSpace) return pieces;
  return pieces.flatMap((piece) => {
    const all = piece.split(/\s+/u).filter((w) => w !== '');
    if (all.length <= 1.6 * size) return [piece];
    const runs: string[] = [];
    for (let i = 0; i < all.length; i += size) runs.push(all.slice(i, i + size).join(' '));
    return runs;
  });
}

function largestFigure(scene: Scene): Beat | null {
  let big: Beat | null = null;
  for (const beat of scene.characters) if (!big || beat.scale > big.scale) big = beat;
  return big;
}

/** Scenes of a text staged without a model: one idle figure each, the template's place, no caption. */
export function plainScenes(text: string, options: PlainOptions): Scene[] {
  const report = options.report ?? new PlanReport();
  const big = options.template ? largestFigure(options.template) : null;
  const scenes: Scene[] = [];
  for (const narration of piecesOf(text, PLAIN_PIECE_WORDS, options.language)) {
    const duration = estimatedSeconds(narration, options.language);
    const characters: PyValue[] = big
      ? [{ id: big.character_id, action: 'idle', start: 0, end: duration, x: big.x, y: big.y, scale: big.scale, facing: big.facing, look: big.look }]
      : [];
    const value: PyValue = {
      narration, duration_seconds: duration, background: options.template?.background ?? 'paper', location: options.template?.location ?? '',
      camera: 'static', caption: '', characters,
    };
    const scene = readScene(value, scenes.length, options.catalogue, { report, beatSeconds: options.beatSeconds });
    if (scene) scenes.push(scene);
  }
  return scenes;
}

export interface CoverOptions {
  language?: string;
  /** Scenes staged by the model for gap k of the alignment, when it made some. */
  plannedGaps?: ReadonlyMap<number, Scene[]>;
  catalogue: ActionCatalogue;
  maxSceneWords: number;
  beatSeconds?: number;
  report?: PlanReport;
}

const collapse = (text: string) => pyJoinSplit(text);
const wordsOfText = (text: string) => text.split(/\s+/u).filter((w) => w !== '');

/** Word index i of the old words in the new ones: matched, else the last match at or before it, else -1. */
function wordMap(before: string[], after: string[]): (i: number) => number {
  const map = new Map<number, number>();
  const matcher = new PySequenceMatcher(before.map(tokenKey), after.map(tokenKey));
  for (const block of matcher.getMatchingBlocks()) for (let k = 0; k < block.size; k++) map.set(block.a + k, block.b + k);
  return (i: number) => {
    if (i < 0) return -1;
    for (let j = Math.min(i, before.length - 1); j >= 0; j--) if (map.has(j)) return map.get(j)!;
    return -1;
  };
}

function rewritten(scene: Scene, narration: string, language?: string): Scene {
  const to = wordMap(wordsOfText(scene.narration), wordsOfText(narration));
  const out: Scene = { ...scene, narration, characters: scene.characters.map((b) => ({ ...b, word_index: to(b.word_index), marks: [...b.marks] })) };
  retimeScenes([out], [estimatedSeconds(narration, language)]);
  return out;
}

/** A scene longer than the words a scene may hold, cut at sentence ends into scenes of their share of its time. */
function splitScene(scene: Scene, maxWords: number, language?: string): Scene[] {
  const pieces = piecesOf(scene.narration, Math.max(1, Math.round(0.6 * maxWords)), language);
  if (pieces.length < 2) return [scene];
  const counts = pieces.map((p) => Math.max(1, wordsIn(p, language)));
  const total = counts.reduce((a, b) => a + b, 0);
  const out: Scene[] = [];
  let at = 0;
  let firstWord = 0;
  pieces.forEach((narration, i) => {
    const last = i === pieces.length - 1;
    const end = last ? scene.duration_seconds : Math.min(scene.duration_seconds, at + Math.max(0.5, (scene.duration_seconds * counts[i]) / total));
    const length = Math.max(0.8, end - at);
    const pieceWords = wordsOfText(narration).length;
    const shift = (w: number) => (w < 0 || w - firstWord < 0 || w - firstWord >= pieceWords ? -1 : w - firstWord);
    let beats = scene.characters
      .filter((b) => b.end > at && b.start < end)
      .map((b) => ({ ...b, start: Math.max(0, b.start - at), end: Math.min(length, b.end - at), word_index: shift(b.word_index), marks: [...b.marks] }))
      .filter((b) => b.end > b.start);
    if (beats.length === 0 && scene.characters.length) {
      const model = scene.characters[0];
      beats = [{ ...model, action: 'idle', start: 0, end: length, word_index: -1, gesture: '', situation: '', marks: [] }];
    }
    out.push({ ...scene, narration, duration_seconds: length, characters: beats, caption: i === 0 ? scene.caption : '', props: scene.props.map((p) => ({ ...p })), crowds: scene.crowds.map((c) => ({ ...c })) });
    at = end;
    firstWord += pieceWords;
  });
  return out;
}

/** The scenes made to speak the script: gaps staged, paraphrases rewritten, invented scenes dropped, long ones split. */
export function coverScript(scenes: readonly Scene[], script: string, options: CoverOptions): [Scene[], CoverStatistics] {
  const { spans, gaps, coverage } = alignScript(scenes, script, options.language);
  const stats: CoverStatistics = { scenes_in: scenes.length, coverage, gaps: gaps.length, gap_words: 0, invented: 0, rewritten: 0, split: 0, scenes_out: 0 };
  const out: Scene[] = [];
  const gapScenes = (k: number): Scene[] => {
    const gap = gaps[k];
    stats.gap_words += Math.round(gap.words);
    const planned = options.plannedGaps?.get(k);
    if (planned && planned.length) return planned;
    let template: Scene | null = null;
    for (let i = gap.before - 1; i >= 0 && !template; i--) if (spans[i]) template = scenes[i];
    for (let i = gap.before; i < scenes.length && !template; i++) if (spans[i]) template = scenes[i];
    return plainScenes(gap.text, { template, language: options.language, catalogue: options.catalogue, beatSeconds: options.beatSeconds, report: options.report });
  };
  let nextGap = 0;
  scenes.forEach((scene, i) => {
    while (nextGap < gaps.length && gaps[nextGap].before === i) out.push(...gapScenes(nextGap++));
    const span = spans[i];
    const words = span ? collapse(script.slice(span.start, span.end)) : '';
    if (!words) {
      stats.invented++;
      return;
    }
    let kept = scene;
    if (collapse(scene.narration) !== words) {
      kept = rewritten(scene, words, options.language);
      stats.rewritten++;
    }
    const pieces = wordsIn(kept.narration, options.language) > options.maxSceneWords ? splitScene(kept, options.maxSceneWords, options.language) : [kept];
    if (pieces.length > 1) stats.split++;
    out.push(...pieces);
  });
  while (nextGap < gaps.length) out.push(...gapScenes(nextGap++));
  out.forEach((scene, index) => (scene.index = index));
  stats.scenes_out = out.length;
  return [out, stats];
}

// ---------------------------------------------------------------- titles, looks and places

const LIST_NUMBER = /^\s*(?:#\s*\d+|no\.?\s*\d+|\d+\s*[.)])\s*(?::|[-–—]+)?\s*/i;
const CALL_TO_ACTION = pyRegex('\\b(subscri|like (?:and|&)|hit (?:the|that)|smash|follow|comment|share (?:this|with)|notification|bell|link in)', 'i');

/** Fewer captions: no list numbers outside a list, no calls to action, repeats or titles too close together. */
export function rationTitles(scenes: Scene[], titledPoints: boolean, report?: PlanReport): Scene[] {
  const spacing = titledPoints ? 2 : 3;
  let previous = '';
  let lastKept = -Infinity;
  scenes.forEach((scene, i) => {
    if (!titledPoints) scene.caption = scene.caption.replace(LIST_NUMBER, '');
    const caption = scene.caption.trim();
    if (!caption) return;
    const folded = caption.toLowerCase();
    const remove = (CALL_TO_ACTION.test(caption) && i < scenes.length - 2) || folded === previous || i - lastKept < spacing;
    previous = folded;
    if (remove) {
      scene.caption = '';
      if (report) report.titlesRemoved++;
    } else {
      lastKept = i;
    }
  });
  return scenes;
}

/** Beats without a look take their cast member's; locations become the director's place they name. */
export function applyDirection(scenes: Scene[], direction: Direction): void {
  const looks = new Map(direction.cast.map((c) => [c.id, castLook(c)]));
  for (const scene of scenes) {
    for (const beat of scene.characters) if (!beat.look && looks.has(beat.character_id)) beat.look = looks.get(beat.character_id)!;
    const location = scene.location.trim().toLowerCase();
    if (!location) continue;
    const place =
      direction.places.find((p) => p.location.toLowerCase() === location) ??
      direction.places.find((p) => location.includes(p.id.replaceAll('_', ' ')) || p.location.toLowerCase().includes(location));
    if (place) scene.location = place.location;
  }
}

// ---------------------------------------------------------------- usage

export interface PlanUsage {
  requests: number;
  inputTokens: number;
  outputTokens: number;
  cacheWriteTokens: number;
  cacheReadTokens: number;
}

/** What a run asks of the language model for a narration of `seconds`, the writer's own estimate added when given. */
export function planUsage(seconds: number, writer?: Partial<PlanUsage>): PlanUsage {
  const s = Math.max(0.8, seconds);
  const m = s / 60;
  const c = Math.max(1, Math.ceil(Math.max(s, 1) / 45));
  const chunkRequests = c + Math.ceil(0.15 * c);
  const k = 1.3;
  // Whole tokens, rounded up past the doubles' noise.
  const up = (x: number) => Math.ceil(x - 1e-6);
  return {
    requests: 1 + chunkRequests + (writer?.requests ?? 0),
    inputTokens: up(k * (700 + 600 * m) + k * chunkRequests * 1900) + (writer?.inputTokens ?? 0),
    outputTokens: up(k * Math.min(64000, 5500 + 900 * m) + k * chunkRequests * 4200) + (writer?.outputTokens ?? 0),
    cacheWriteTokens: up(k * (1400 + 7700 * Math.min(3, chunkRequests))) + (writer?.cacheWriteTokens ?? 0),
    cacheReadTokens: up(k * 7700 * Math.max(0, chunkRequests - 3)) + (writer?.cacheReadTokens ?? 0),
  };
}

/** A script's seconds for the estimate: its words at 2.5 a second. */
export function scriptSeconds(script: string, language?: string): number {
  return Math.max(0.8, wordsIn(script, language) / 2.5);
}
