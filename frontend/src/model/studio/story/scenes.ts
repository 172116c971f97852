// Cutting a script into scenes: the numbered lines the director groups, the scene budget of a length, and
// the repair of the director's answer into scenes that cover every line once, in order.

import { pyRound, pyRoundTo, pyStrip, splitWords } from '../../py';
import { WORDS_PER_SECOND } from '../script';

export const MOODS = ['cinematic', 'corporate', 'energetic', 'playful', 'inspirational'] as const;
export type Mood = (typeof MOODS)[number];

export interface SceneDraft {
  sceneIndex: number;
  narration: string;
  visualPrompt: string;
  searchQueries: string[];
  durationSeconds: number;
  mood: Mood;
  picturePrompts: string[];
}

export const MOST_WORDS_IN_A_LINE = 45;
export const MOST_TERMS = 5;
export const MOST_PICTURES_IN_A_SCENE = 40;
export const PICTURE_CHARACTERS = 400;
export const VISUAL_FALLBACK_CHARACTERS = 200;
export const TERM_FALLBACK_WORDS = 4;

const SENTENCE_END = /(?<=[.!?…])\s+|(?<=[。！？।؟])/u;
const CLAUSE_END = /(?<=[,;:\-–—])\s+/u;

const wordsOf = (text: string) => splitWords(text).length;

/** A sentence over the word limit cut at clause marks, pieces gathered while the run stays within it. */
function cutLong(sentence: string): string[] {
  if (wordsOf(sentence) <= MOST_WORDS_IN_A_LINE) return [sentence];
  const out: string[] = [];
  let run = '';
  let runWords = 0;
  for (const piece of sentence.split(CLAUSE_END)) {
    const n = wordsOf(piece);
    if (run !== '' && runWords + n > MOST_WORDS_IN_A_LINE) {
      out.push(run);
      run = '';
      runWords = 0;
    }
    run = run === '' ? piece : `${run} ${piece}`;
    runWords += n;
  }
  if (run !== '') out.push(run);
  return out;
}

/** The script as the director sees it: line breaks, then sentences, then clauses of over-long sentences. */
export function numberedLines(script: string): string[] {
  const out: string[] = [];
  for (const line of script.split(/\r\n|\r|\n/u)) {
    for (const sentence of line.split(SENTENCE_END)) {
      const text = sentence.trim();
      if (text !== '') out.push(...cutLong(text));
    }
  }
  return out;
}

export interface SceneBudget {
  /** Average seconds of narration per scene. */
  average: number;
  scenes: number;
  most: number;
  answerTokens: number;
}

export const MOST_ANSWER_TOKENS = 16000;

export function sceneBudget(seconds: number, perPicture?: number | null): SceneBudget {
  const n = Math.max(1, Math.trunc(Number.isFinite(seconds) ? seconds : 0));
  let average = n <= 60 ? 4 : n <= 300 ? 6 : n <= 1200 ? 10 : 14;
  const p = perPicture ?? null;
  if (p !== null && p > average) average = p;
  const scenes = Math.max(1, pyRound(n / average));
  const most = Math.trunc(Math.min(600, Math.max(50, 2 * scenes)));
  let tokens = Math.max(800, Math.trunc(scenes * 175 * 1.3 + 200));
  if (p !== null) tokens += Math.trunc(Math.ceil(n / p) * 32 * 1.3);
  return { average, scenes, most, answerTokens: Math.min(MOST_ANSWER_TOKENS, tokens) };
}

/** Words a painted picture stands for, at `perPicture` seconds a picture. */
export const wordsPerPicture = (perPicture: number) => Math.max(2, pyRound(perPicture * WORDS_PER_SECOND));

export function sceneDuration(narration: string): number {
  return pyRoundTo(Math.min(60, Math.max(1.5, wordsOf(narration) / WORDS_PER_SECOND)), 2);
}

// ---- Reading the director's answer ----

interface Entry {
  from: number;
  to: number;
  visual: string;
  terms: string[];
  pictures: string[];
  mood: Mood;
}

/** A whole number from a model's value: booleans as 0 and 1, numbers truncated, texts of sign and digits. */
export function wholeOf(value: unknown): number | null {
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (typeof value === 'number') return Number.isFinite(value) ? Math.trunc(value) : null;
  if (typeof value === 'string') {
    const text = pyStrip(value);
    return /^[+-]?\d+$/u.test(text) ? Number.parseInt(text, 10) : null;
  }
  return null;
}

const collapse = (text: string) => text.split(/\s+/u).filter(Boolean).join(' ');

function texts(value: unknown, loneTextAsCharacters: boolean): string[] {
  if (Array.isArray(value)) return value.filter((v): v is string => typeof v === 'string');
  if (typeof value === 'string' && loneTextAsCharacters) return [...value];
  return [];
}

function readEntry(item: unknown, lines: number): Entry | null {
  if (typeof item !== 'object' || item === null || Array.isArray(item)) return null;
  const raw = item as Record<string, unknown>;
  const from0 = wholeOf(raw.from);
  if (from0 === null) return null;
  const to0 = wholeOf(raw.to) ?? from0;
  const clamp = (x: number) => Math.min(lines - 1, Math.max(0, x));
  const from = clamp(Math.min(from0, to0));
  const to = clamp(Math.max(from0, to0));
  const terms = texts(raw.search_queries, true)
    .map((t) => t.trim())
    .filter(Boolean)
    .slice(0, MOST_TERMS);
  const pictures = texts(raw.pictures, false)
    .map(collapse)
    .filter(Boolean)
    .slice(0, MOST_PICTURES_IN_A_SCENE)
    .map((p) => [...p].slice(0, PICTURE_CHARACTERS).join(''));
  const visualText = typeof raw.visual_prompt === 'string' ? raw.visual_prompt.trim() : '';
  const moodText = typeof raw.mood === 'string' ? raw.mood.trim().toLowerCase() : '';
  const mood = (MOODS as readonly string[]).includes(moodText) ? (moodText as Mood) : 'cinematic';
  return { from, to, visual: visualText || (pictures[0] ?? ''), terms, pictures, mood };
}

export const NO_SCENES = 'Scene splitter returned no scenes';
export const ALL_FAILED = 'All scenes from splitter failed validation';

/** The scenes a director's answer holds, or null when it holds no list of scenes. */
export function answerScenes(value: unknown): unknown[] | null {
  if (Array.isArray(value)) return value.length > 0 ? value : null;
  if (typeof value !== 'object' || value === null) return null;
  const scenes = (value as { scenes?: unknown }).scenes;
  return Array.isArray(scenes) && scenes.length > 0 ? scenes : null;
}

/** Entries sorted and walked so that each line belongs to exactly one, in order. */
function cover(entries: Entry[], lines: number): Entry[] {
  const sorted = [...entries].sort((a, b) => a.from - b.from || a.to - b.to);
  const kept: Entry[] = [];
  let u = 0;
  for (const entry of sorted) {
    if (u >= lines) break;
    if (entry.to < u) continue;
    if (entry.from > u) {
      if (kept.length > 0) kept[kept.length - 1].to = entry.from - 1;
      else entry.from = u;
    }
    kept.push({ ...entry, from: Math.max(entry.from, u) });
    u = entry.to + 1;
  }
  return kept;
}

function uncoveredScenes(kept: Entry[], lineWords: number[], average: number): Entry[] {
  const last = kept[kept.length - 1];
  const limit = Math.max(4, average * WORDS_PER_SECOND);
  const extra: Entry[] = [];
  let at = last.to + 1;
  while (at < lineWords.length) {
    const from = at;
    let words = lineWords[at++];
    while (at < lineWords.length && words + lineWords[at] <= limit) words += lineWords[at++];
    extra.push({ from, to: at - 1, visual: last.visual, terms: [...last.terms], pictures: [], mood: last.mood });
  }
  return extra;
}

function splitLong(entry: Entry, lineWords: number[], average: number): Entry[] {
  const target = Math.max(6, average * WORDS_PER_SECOND);
  const words = (from: number, to: number) => lineWords.slice(from, to + 1).reduce((a, b) => a + b, 0);
  const total = words(entry.from, entry.to);
  if (entry.to === entry.from || total <= 1.75 * target) return [entry];
  const runs: [number, number][] = [];
  let start = entry.from;
  let held = 0;
  for (let line = entry.from; line <= entry.to; line++) {
    if (line > start && held + lineWords[line] > 1.2 * target) {
      runs.push([start, line - 1]);
      start = line;
      held = 0;
    }
    held += lineWords[line];
  }
  runs.push([start, entry.to]);
  if (runs.length > 1 && words(...runs[runs.length - 1]) < 0.35 * target) {
    const [, end] = runs.pop()!;
    runs[runs.length - 1][1] = end;
  }
  if (runs.length === 1) return [entry];
  let before = 0;
  let cumulative = 0;
  return runs.map(([from, to]) => {
    cumulative += words(from, to);
    const end = total > 0 ? pyRound((entry.pictures.length * cumulative) / total) : entry.pictures.length;
    const pictures = entry.pictures.slice(before, end);
    before = end;
    return { ...entry, from, to, pictures, terms: [...entry.terms] };
  });
}

/** The scenes of a director's answer over `lines`, repaired; throws when no entry can be used. */
export function repairStoryboard(value: unknown, lines: readonly string[], budget: Pick<SceneBudget, 'average' | 'most'>): SceneDraft[] {
  const raw = answerScenes(value);
  if (raw === null) throw new Error(NO_SCENES);
  if (lines.length === 0) throw new Error(ALL_FAILED);
  const entries = raw.map((item) => readEntry(item, lines.length)).filter((e): e is Entry => e !== null);
  if (entries.length === 0) throw new Error(ALL_FAILED);
  const lineWords = lines.map(wordsOf);
  let scenes = cover(entries, lines.length);
  scenes.push(...uncoveredScenes(scenes, lineWords, budget.average));
  scenes = scenes.flatMap((entry) => splitLong(entry, lineWords, budget.average));
  if (scenes.length > budget.most) scenes = scenes.slice(0, Math.max(1, budget.most));
  scenes[scenes.length - 1].to = lines.length - 1;

  const whole = scenes.map((s) => s.visual !== '' && s.terms.length > 0);
  const donor = (at: number): Entry | null => {
    for (let i = at - 1; i >= 0; i--) if (whole[i]) return scenes[i];
    for (let i = at + 1; i < scenes.length; i++) if (whole[i]) return scenes[i];
    return null;
  };
  return scenes.map((scene, sceneIndex) => {
    const narration = lines.slice(scene.from, scene.to + 1).join(' ');
    let { visual, terms } = scene;
    if (visual === '' || terms.length === 0) {
      const from = donor(sceneIndex);
      if (from !== null) {
        if (visual === '') visual = from.visual;
        if (terms.length === 0) terms = [...from.terms];
      } else {
        if (visual === '') visual = [...narration].slice(0, VISUAL_FALLBACK_CHARACTERS).join('');
        if (terms.length === 0) terms = [splitWords(narration).slice(0, TERM_FALLBACK_WORDS).join(' ')];
      }
    }
    return {
      sceneIndex, narration, visualPrompt: visual, searchQueries: terms, durationSeconds: sceneDuration(narration), mood: scene.mood,
      picturePrompts: scene.pictures,
    };
  });
}

// ---- Chunks of a long script ----

export const ONE_REQUEST_CHARACTERS = 6000;
export const CHUNK_CHARACTERS = 4500;
export const PICTURE_CHARACTERS_LIMIT = 2000;

export function characterLimits(withPictures: boolean): { one: number; chunk: number } {
  return withPictures ? { one: PICTURE_CHARACTERS_LIMIT, chunk: PICTURE_CHARACTERS_LIMIT } : { one: ONE_REQUEST_CHARACTERS, chunk: CHUNK_CHARACTERS };
}

/** Lines gathered greedily into chunks of at most `limit` characters, each line counting its length plus one. */
export function chunkLines(lines: readonly string[], limit: number): string[][] {
  const chunks: string[][] = [];
  let current: string[] = [];
  let held = 0;
  for (const line of lines) {
    const cost = line.length + 1;
    if (current.length > 0 && held + cost > limit) {
      chunks.push(current);
      current = [];
      held = 0;
    }
    current.push(line);
    held += cost;
  }
  if (current.length > 0) chunks.push(current);
  return chunks;
}
