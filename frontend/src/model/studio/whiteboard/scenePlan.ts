// The planner's pure rules: the script cut into chunks, each raw scene the model wrote cleaned and
// repaired into slots, visuals resolved to drawings, short scenes folded, fallback scenes, the check of
// elements a model placed itself, and the final scene list.

import { pyRound } from '../../py';
import { type Preset, PRESETS, castName, readCastName } from './cast';
import { type BoardElement, obj, str } from './layoutKit';
import { layoutNameOf } from './layouts';
import { GROUP_NAMES, LIBRARY_NAMES, tablerSet } from './library';
import { type Pace } from './paces';
import { singular } from './tabler';

export interface PlannedScene {
  sceneIndex: number;
  narration: string;
  elements: BoardElement[];
  durationSeconds: number;
}

/** A raw scene repaired: its layout, narration and cleaned slots. */
export type SceneDraft = Record<string, unknown> & { layout: string; narration: string };

export const EMPTY_SCRIPT = 'Empty script';
export const NO_SCENES = 'Planner returned no scenes';
export const NO_USABLE_SCENES = 'Planner produced no usable scenes';

export const CHUNK_WORDS = Math.trunc(55 * 2.5);
export const MOST_SCENES = 240;
export const WORDS_PER_SECOND = 2.5;

const CJK = new Set(['zh', 'ja', 'ko']);
const isCjk = (language: string) => CJK.has(language.trim().toLowerCase().split(/[-_]/)[0]);

export const wordsOf = (text: string): string[] => text.split(/\s+/u).filter(Boolean);

/** Speaking time: 2.5 words a second, or 5 non-blank characters a second in Chinese, Japanese and Korean. */
export function speakingSeconds(text: string, language: string): number {
  return isCjk(language) ? [...text.replace(/\s+/gu, '')].length / 5 : wordsOf(text).length / WORDS_PER_SECOND;
}

const SENTENCE_END = /(?<=[.!?۔।])\s+/u;

/** Whole sentences in chunks of at most 137 words; a longer sentence is a chunk of its own. */
export function chunkScript(script: string): string[] {
  const sentences = script.trim().split(SENTENCE_END).map((s) => s.trim()).filter(Boolean);
  const chunks: string[] = [];
  let current: string[] = [];
  let words = 0;
  for (const s of sentences) {
    const n = wordsOf(s).length;
    if (current.length > 0 && words + n > CHUNK_WORDS) {
      chunks.push(current.join(' '));
      current = [];
      words = 0;
    }
    current.push(s);
    words += n;
  }
  if (current.length > 0) chunks.push(current.join(' '));
  return chunks;
}

/** The scene count a chunk asks for at a pace. */
export function wantedScenes(seconds: number, pace: Pace): [number, number] {
  const [least, most] = pace.sceneSeconds;
  const a = Math.max(1, pyRound(seconds / most));
  return [a, Math.max(a, pyRound(seconds / least))];
}

const LIMITS: Readonly<Record<string, number>> = {
  title: 60, subtitle: 70, caption: 70, headline: 60, text: 90, says: 80, label: 44, stat: 16, quote: 110, by: 40, term: 40, when: 20,
  question: 90, center: 40, overlap: 50, x_axis: 30, y_axis: 30, value: 14, option: 60, column: 30, cell: 40,
};
const limitOf = (slot: string) => LIMITS[slot] ?? 80;
const TEXT_SLOTS = ['title', 'subtitle', 'caption', 'headline', 'text', 'quote', 'by', 'term', 'question', 'center', 'overlap', 'x_axis', 'y_axis'];

const REPLACEMENTS: readonly [RegExp, string][] = [
  [/[→⟶➔➜⇒]/gu, ' -> '], [/[←⟵⇐]/gu, ' <- '], [/[•◦▪▫‣●○■□∙⁃]/gu, ''], [/[‐‑‒–—―−]/gu, '-'], [/…/gu, '...'],
  [/[‘’‚‛′]/gu, "'"], [/[“”„‟″]/gu, '"'], [/×/gu, 'x'], [/÷/gu, '/'], [/≈/gu, '~'], [/≤/gu, '<='], [/≥/gu, '>='], [/≠/gu, '!='],
  [/\u00a0/gu, ' '], [/\u200b|\u200c|\u200d|\u2060|\ufeff/gu, ''],
  [/[\p{Extended_Pictographic}\u{2190}-\u{21ff}\u{2300}-\u{23ff}\u{2500}-\u{27bf}\u{2900}-\u{2bff}\u{1f000}-\u{1faff}]|\u{fe0f}/gu, ' '],
];

/** A slot's text with symbols replaced, blanks collapsed, and cut to `limit` characters. */
export function cleanText(v: unknown, limit = 80): string {
  let t = typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '';
  for (const [from, to] of REPLACEMENTS) t = t.replace(from, to);
  t = t.replace(/\s+/gu, ' ').trim();
  const cps = [...t];
  return cps.length > limit ? cps.slice(0, limit).join('').trim() : t;
}

const UNIT = String.raw`(?:\s?(?:%|percent|per cent|k|m|b|x|million|billion|thousand)(?![\p{L}\p{N}]))?`;
const AMOUNT = String.raw`[$€£₹¥]?\d[\d.,]*` + UNIT;
const LEADING_NUMBER = new RegExp(String.raw`^(${AMOUNT}(?:\s?(?:to|-|–|—|/)\s?${AMOUNT})?)(?![\p{L}\p{N}])`, 'iu');

/** [stat, the caption's new start] of a stat slot. */
export function splitStat(raw: unknown): [string, string] {
  const t = cleanText(raw, 10_000);
  if ([...t].length <= 16) return [t, ''];
  const m = LEADING_NUMBER.exec(t.replace(/[–—]/gu, '-'));
  if (m && [...m[1]].length <= 16) return [m[1].trim(), t.slice(m[1].length).replace(/^[\s:,;-]+/u, '').trim()];
  const words = wordsOf(t);
  let stat = '';
  for (const w of words) {
    const next = stat ? `${stat} ${w}` : w;
    if ([...next].length > 16) break;
    stat = next;
  }
  return [stat || [...t].slice(0, 16).join(''), ''];
}

function digitValue(ch: string): string {
  if (/[0-9]/.test(ch)) return ch;
  let c = ch.codePointAt(0) as number;
  let k = 0;
  while (k < 10 && /\p{Nd}/u.test(String.fromCodePoint(c - 1))) {
    c--;
    k++;
  }
  return String(k % 10);
}

/** A number a model wrote: digits of any script, thousands separators, a comma as decimal point. */
export function readNumber(v: unknown): number | null {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v !== 'string') return null;
  let t = v.trim().replace(/\p{Nd}/gu, digitValue).replace(/[\s_'\u00a0\u202f]/gu, '');
  const m = /-?\d[\d.,]*/.exec(t);
  if (!m) return null;
  t = m[0];
  const decimalComma = t.includes(',') && !t.includes('.') && !/^-?\d{1,3}(,\d{3})+$/.test(t);
  t = decimalComma ? t.replace(/\./g, '').replace(',', '.').replace(/,/g, '') : t.replace(/,/g, '');
  if ((t.match(/\./g) ?? []).length > 1) t = t.replace(/\./g, '');
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

const STOP_WORDS = new Set(['a', 'an', 'the', 'of', 'for', 'and', 'or', 'to', 'in', 'on', 'with', 'your', 'our', 'my', 'this', 'that', 'some', 'any']);
export const ABSTRACTIONS = new Set([
  'concept', 'idea', 'thing', 'stuff', 'topic', 'subject', 'example', 'introduction', 'conclusion', 'summary', 'overview', 'etc', 'misc',
  'test', 'tests', 'trick', 'tricks', 'secret', 'secrets', 'way', 'ways', 'method', 'methods', 'strategy', 'principle', 'rule', 'rules',
  'reason', 'reasons', 'effect', 'impact', 'result', 'results', 'problem', 'problems', 'solution', 'issue', 'factor', 'aspect', 'element',
  'type', 'kind', 'level', 'stage', 'phase', 'pattern', 'approach', 'technique', 'mindset', 'value', 'feeling', 'emotion', 'thought',
  'belief', 'truth', 'myth', 'fact', 'lesson', 'tip', 'tips', 'hack', 'hacks', 'mistake', 'mistakes', 'benefit', 'benefits',
]);
const LIBRARY = new Set(LIBRARY_NAMES);

/** A "gen:" name for a concrete thing in a few words, or nothing for an abstraction or too little. */
export function slugOf(text: string): string | null {
  const t = text.trim().toLowerCase();
  if (t.startsWith('gen:')) return slugOf(t.slice(4).replace(/-/g, ' '));
  const words = (t.match(/[\p{L}\p{N}]+/gu) ?? []).filter((w) => !STOP_WORDS.has(w));
  if (words.length === 0) return null;
  words[words.length - 1] = singular(words[words.length - 1]);
  const kept = words.slice(0, 3);
  if (kept.some((w) => ABSTRACTIONS.has(w))) return null;
  const slug = kept.join('-').slice(0, 48);
  return [...slug].length < 3 ? null : `gen:${slug}`;
}

export type Cast = Readonly<Partial<Record<string, Preset>>>;

/** The drawing a visual means, or '' when it names nothing drawable. */
export function resolveVisual(v: unknown, cast: Cast): string {
  const o = obj(v);
  if (o) {
    const who = str(o.who) || str(o.role);
    const key = who.toLowerCase();
    const preset = cast[key]?.key ?? (Object.hasOwn(PRESETS, key) ? key : null);
    if (preset) return castName(preset, str(o.pose).toLowerCase() || undefined, str(o.mood).toLowerCase() || undefined, 'right');
    if (!who && (str(o.pose) || str(o.mood))) {
      return castName(cast.host?.key ?? 'woman', str(o.pose).toLowerCase() || undefined, str(o.mood).toLowerCase() || undefined, 'right');
    }
    const named = str(o.name) || str(o.icon);
    return named ? resolveVisual(named, cast) : '';
  }
  const t = str(v).toLowerCase();
  if (!t) return '';
  if (t.startsWith('cast:')) return readCastName(t) ? t : '';
  if (LIBRARY.has(t) || GROUP_NAMES.has(t)) return t;
  const tabler = tablerSet.resolve(t);
  if (tabler) return tabler;
  return slugOf(t) ?? '';
}

type Item = Record<string, unknown>;

function itemWith(v: unknown, keys: readonly string[], cast: Cast, labelLimit = 44): Item | null {
  const o = obj(v);
  if (!o) {
    const label = cleanText(v, labelLimit);
    return label ? { label } : null;
  }
  const out: Item = {};
  for (const k of keys) {
    const t = cleanText(o[k], k === 'label' ? labelLimit : limitOf(k));
    if (t) out[k] = t;
  }
  const visual = resolveVisual(o.visual ?? o.icon ?? o.name, cast);
  if (visual) out.visual = visual;
  return Object.keys(out).length > 0 ? out : null;
}

const items = (v: unknown, most: number, make: (x: unknown) => Item | null): Item[] =>
  (Array.isArray(v) ? v : []).map(make).filter((x): x is Item => x !== null).slice(0, most);

/** The answer of a quiz as a 0-based index: a whole number, digits, a letter A-D or an option's text. */
export function quizAnswer(v: unknown, options: readonly string[]): number | undefined {
  if (typeof v === 'number') return Number.isFinite(v) ? (Number.isInteger(v) && v >= 0 && v < options.length ? v : undefined) : v;
  const t = str(v);
  if (/^\d+$/.test(t)) {
    const n = Number(t);
    return n < options.length ? n : undefined;
  }
  if (/^[a-d]$/i.test(t)) {
    const n = t.toUpperCase().charCodeAt(0) - 65;
    return n < options.length ? n : undefined;
  }
  const i = options.findIndex((o) => o.toLowerCase() === cleanText(t, 60).toLowerCase());
  return i >= 0 ? i : undefined;
}

/** A raw scene the model wrote, repaired into a layout and its cleaned slots. */
export function normalizeScene(raw: Readonly<Record<string, unknown>>, cast: Cast): SceneDraft {
  const layout = layoutNameOf(raw.layout);
  const out: SceneDraft = { layout, narration: typeof raw.narration === 'string' ? raw.narration.replace(/\s+/gu, ' ').trim() : '' };
  for (const k of TEXT_SLOTS) {
    const t = cleanText(raw[k], limitOf(k));
    if (t) out[k] = t;
  }
  if (raw.stat !== undefined && raw.stat !== null) {
    const [value, rest] = splitStat(raw.stat);
    if (value) out.stat = value;
    if (rest) out.caption = cleanText(out.caption ? `${rest} - ${String(out.caption)}` : rest, limitOf('caption'));
  }
  const visual = resolveVisual(raw.visual ?? raw.icon ?? raw.name ?? raw.character, cast);
  if (visual) out.visual = visual;
  if (typeof raw.flip === 'boolean') out.flip = raw.flip;
  const point = (v: unknown): Item | null => {
    const o = obj(v);
    if (!o) return cleanText(v, 44) ? { text: cleanText(v, 44) } : null;
    const text = cleanText(o.text ?? o.label, 44);
    const vis = resolveVisual(o.visual ?? o.icon ?? o.name, cast);
    return text || vis ? { ...(text ? { text } : {}), ...(vis ? { visual: vis } : {}) } : null;
  };
  if (raw.points !== undefined) out.points = items(raw.points, 4, point);
  const stepKeys = ['label', 'text', 'when'];
  if (raw.steps !== undefined) out.steps = items(raw.steps, layout === 'cycle' ? 6 : 4, (v) => itemWith(v, stepKeys, cast));
  if (raw.events !== undefined) out.events = items(raw.events, 4, (v) => itemWith(v, stepKeys, cast));
  for (const side of ['before', 'after', 'left', 'right']) {
    if (raw[side] !== undefined) {
      const it = itemWith(raw[side], ['label', 'says', 'text'], cast);
      if (it) out[side] = it;
    }
  }
  if (layout === 'chart' || raw.data !== undefined) {
    out.kind = raw.kind === 'line' || raw.kind === 'pie' ? raw.kind : 'bar';
    const unit = cleanText(raw.unit, 6);
    if (unit) out.unit = unit;
    out.data = items(raw.data, 6, (v) => {
      const o = obj(v);
      const value = o ? readNumber(o.value) : null;
      return o && value !== null && value >= 0 && value < 1e15 ? { label: cleanText(o.label ?? o.text, 44), value } : null;
    });
  }
  const labelled = (v: unknown) => itemWith(v, ['label'], cast);
  if (raw.branches !== undefined) out.branches = items(raw.branches, 6, labelled);
  if (raw.stages !== undefined) {
    out.stages = items(raw.stages, 5, (v) => {
      const it = itemWith(v, ['label'], cast);
      const value = cleanText(obj(v)?.value, 14);
      return it && value ? { ...it, value } : it;
    });
  }
  if (raw.levels !== undefined) out.levels = items(raw.levels, 5, labelled);
  if (raw.quadrants !== undefined) out.quadrants = items(raw.quadrants, 4, labelled);
  if (raw.sets !== undefined) out.sets = items(raw.sets, 3, labelled);
  if (typeof raw.latex === 'string') {
    const latex = raw.latex.trim().replace(/^\$+|\$+$/g, '').trim().slice(0, 240);
    if (latex) out.latex = latex;
  }
  if (Array.isArray(raw.options)) {
    const options = raw.options.map((o) => cleanText(o, 60)).filter(Boolean).slice(0, 4);
    out.options = options;
    const answer = quizAnswer(raw.answer, options);
    if (answer !== undefined) out.answer = answer;
  }
  if (Array.isArray(raw.columns)) {
    const columns = raw.columns.slice(0, 3).map((c) => (c === null ? '' : cleanText(c, 30)));
    const rows = (Array.isArray(raw.rows) ? raw.rows : [])
      .filter(Array.isArray)
      .slice(0, 4)
      .map((r) => columns.map((_, i) => cleanText((r as unknown[])[i], 40)));
    if (columns.length >= 2 && columns.some(Boolean) && rows.some((r) => r.some(Boolean))) {
      out.columns = columns;
      out.rows = rows;
    }
  }
  return out;
}

/** Scenes that carry the chunk's words the model left out. */
export function withMissingTail(scenes: SceneDraft[], chunk: string, fallback: (text: string) => SceneDraft[]): SceneDraft[] {
  const words = wordsOf(chunk);
  const covered = scenes.reduce((n, s) => n + wordsOf(s.narration).length, 0);
  if (covered >= words.length || scenes.length === 0) return scenes;
  const tail = words.slice(covered);
  if (tail.length < 8) {
    const last = scenes[scenes.length - 1];
    return [...scenes.slice(0, -1), { ...last, narration: `${last.narration} ${tail.join(' ')}`.trim() }];
  }
  return [...scenes, ...fallback(tail.join(' '))];
}

/** Short scenes merged into a neighbour; answers the scenes and how many were folded. */
export function foldShort(
  scenes: readonly SceneDraft[], pace: Pace, language: string, keepFirst: boolean, keepLast: boolean,
): { scenes: SceneDraft[]; folded: number } {
  const short = 0.4 * pace.sceneSeconds[0];
  const mergeable = (s: SceneDraft, i: number) =>
    s.layout !== 'title' && s.layout !== 'question' && !(keepFirst && i === 0) && !(keepLast && i === scenes.length - 1);
  const kept: { scene: SceneDraft; at: number }[] = [];
  let carry = '';
  let folded = 0;
  scenes.forEach((raw, i) => {
    const scene = carry ? { ...raw, narration: `${carry} ${raw.narration}`.trim() } : raw;
    carry = '';
    const isShort = speakingSeconds(scene.narration, language) < short && mergeable(scene, i);
    if (isShort) {
      const prev = kept[kept.length - 1];
      if (prev && mergeable(prev.scene, prev.at)) {
        prev.scene = { ...prev.scene, narration: `${prev.scene.narration} ${scene.narration}`.trim() };
        folded++;
        return;
      }
      const next = scenes[i + 1];
      if (next && mergeable(next, i + 1)) {
        carry = scene.narration;
        folded++;
        return;
      }
    }
    kept.push({ scene, at: i });
  });
  if (carry && kept.length > 0) {
    const last = kept[kept.length - 1];
    last.scene = { ...last.scene, narration: `${last.scene.narration} ${carry}`.trim() };
  }
  return { scenes: kept.map((k) => k.scene), folded };
}

/** Whether a result has too many scenes to read: three or more, each under 0.7 of the shortest scene. */
export function tooMany(scenes: readonly SceneDraft[], pace: Pace, language: string): boolean {
  if (scenes.length < 3) return false;
  const seconds = scenes.reduce((t, s) => t + speakingSeconds(s.narration, language), 0);
  return seconds / scenes.length < 0.7 * pace.sceneSeconds[0];
}

/** Scenes made without the model: sentences two at a time, in turn hero, thought, hero and speech. */
export function fallbackScenes(text: string, cast: Cast): SceneDraft[] {
  const sentences = text.trim().split(/(?<=[.!?۔।。])\s*/u).map((s) => s.trim()).filter(Boolean);
  const host = cast.host?.key ?? 'woman';
  const out: SceneDraft[] = [];
  for (let i = 0; i < sentences.length; i += 2) {
    const narration = sentences.slice(i, i + 2).join(' ');
    const words = wordsOf(narration);
    const title = cleanText(words.slice(0, 5).join(' '), 60);
    const text8 = cleanText(words.slice(0, 8).join(' '), 90);
    const k = (i / 2) % 4;
    if (k === 0) out.push({ layout: 'hero', narration, title, visual: 'lightbulb' });
    else if (k === 1) out.push({ layout: 'thought', narration, title, visual: castName(host, 'think', 'thinking', 'right'), text: text8 });
    else if (k === 2) out.push({ layout: 'hero', narration, title, visual: 'idea-spark' });
    else out.push({ layout: 'speech', narration, title, visual: castName(host, 'present', 'happy', 'right'), text: text8 });
  }
  return out.length > 0 ? out : [{ layout: 'hero', narration: text.trim(), visual: 'idea-spark' }];
}

// Elements a model placed itself: only known kinds, readable numbers, and SVG without active parts.
const ELEMENT_TYPES = new Set(['title', 'text', 'bullet', 'math', 'icon', 'sketch', 'trace', 'line', 'underline', 'arrow', 'circle', 'rect', 'bubble', 'sign', 'compare', 'art']);
const NUMBER_KEYS = ['x', 'y', 'w', 'h', 'x1', 'y1', 'x2', 'y2', 'cx', 'cy', 'r', 'max_w', 'min_size'];
const HOSTILE_SVG = /<\s*(?:[\w-]+:)?(?:script|foreignObject|image|use)\b/i;
const FILL = /^(?:#[0-9a-f]{6}|accent|ink|series:\d+|tint:\d+)$/i;

/** Inline SVG the board may draw, with a view box; nothing when it holds script, foreign objects, images or uses. */
export function safeSvg(svg: unknown, most: number): string | null {
  if (typeof svg !== 'string' || svg.length > most || HOSTILE_SVG.test(svg)) return null;
  if (!/<svg\b/i.test(svg)) return null;
  return /<svg\b[^>]*\bviewBox\s*=/i.test(svg) ? svg : svg.replace(/<svg\b/i, '<svg viewBox="0 0 100 100"');
}

const validIcon = (name: string) => readCastName(name) !== null || tablerSet.has(name) || LIBRARY.has(name) || GROUP_NAMES.has(name) || /^gen:[a-z0-9-]{3,48}$/.test(name);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** A model-placed element made safe, or nothing when it cannot be drawn. */
export function checkElement(v: unknown): BoardElement | null {
  const el = obj(v);
  if (!el || typeof el.type !== 'string' || !ELEMENT_TYPES.has(el.type)) return null;
  const out: BoardElement = { ...el };
  let type = el.type;
  for (const k of NUMBER_KEYS) {
    if (el[k] === undefined) continue;
    const n = typeof el[k] === 'boolean' ? Number(el[k]) : readNumber(el[k]);
    out[k] = n === null ? 0.5 : clamp(n, 0, 1);
  }
  if (el.size !== undefined) {
    const n = readNumber(el.size) ?? 0.05;
    out.size = clamp(n, 0.032, type === 'title' ? 0.32 : 0.12);
  }
  if (typeof el.text === 'string') out.text = [...el.text].slice(0, type === 'bubble' || type === 'sign' ? 70 : 160).join('');
  if (type === 'icon') {
    const name = str(el.name).toLowerCase();
    if (!validIcon(name)) {
      if (typeof el.svg !== 'string') return null;
      type = 'sketch';
      out.type = 'sketch';
      delete out.name;
    } else {
      out.name = name;
      delete out.svg;
    }
  }
  if (type === 'sketch' || type === 'trace') {
    const svg = safeSvg(el.svg, type === 'trace' ? 90_000 : 4000);
    if (svg === null) return null;
    out.svg = svg;
  }
  for (const k of ['color', 'colour']) if (out[k] !== undefined && (typeof out[k] !== 'string' || (out[k] as string).length > 9)) delete out[k];
  if (out.fill !== undefined && !(typeof out.fill === 'string' && FILL.test(out.fill))) delete out.fill;
  return out;
}

/** At most 10 of the first 20 elements a scene without a layout carries, those that pass the check. */
export const checkedElements = (v: unknown): BoardElement[] =>
  (Array.isArray(v) ? v.slice(0, 20) : []).map(checkElement).filter((e): e is BoardElement => e !== null).slice(0, 10);

const POSE_CYCLE = ['stand', 'present', 'talk', 'point', 'wave', 'hips'];

/** A figure shown again in the next scene gets the next pose of the cycle. */
export function varyPoses(scenes: { layout: string; elements: BoardElement[] }[]): void {
  let previous = new Map<string, string>();
  for (const scene of scenes) {
    const shown = new Map<string, string>();
    for (const el of scene.elements) {
      if (el.type !== 'icon' || typeof el.name !== 'string') continue;
      const parts = readCastName(el.name);
      if (!parts || el.name.split('.').length !== 4) {
        continue;
      }
      const [preset, pose, mood, facing] = parts;
      const key = `${preset}.${mood}.${facing}`;
      if (scene.layout !== 'sign' && previous.get(key) === pose && POSE_CYCLE.includes(pose)) {
        const next = POSE_CYCLE[(POSE_CYCLE.indexOf(pose) + 1) % POSE_CYCLE.length];
        el.name = castName(preset, next, mood, facing);
      }
      shown.set(key, readCastName(el.name)?.[1] ?? pose);
    }
    previous = shown;
  }
}

/** The final list: at most 240 scenes in order, empty ones skipped, each timed by its words. */
export function sceneList(scenes: readonly { narration: string; elements: BoardElement[] }[], language: string): PlannedScene[] {
  const kept = scenes.filter((s) => s.narration.trim());
  const head = kept.slice(0, MOST_SCENES).map((s) => ({ ...s }));
  if (kept.length > MOST_SCENES) {
    const last = head[MOST_SCENES - 1];
    last.narration = [last.narration, ...kept.slice(MOST_SCENES).map((s) => s.narration)].join(' ');
  }
  return head.map((s, sceneIndex) => ({
    sceneIndex,
    narration: s.narration,
    elements: s.elements,
    durationSeconds: isCjk(language) ? Math.max(3, [...s.narration.replace(/\s+/gu, '')].length / 5) : Math.max(3, wordsOf(s.narration).length / WORDS_PER_SECOND),
  }));
}

