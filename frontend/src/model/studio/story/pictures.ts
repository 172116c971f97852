// Painted pictures of a story: how many each scene gets, which of its prompts are chosen, what more a scene
// must be asked for, the size each shape is painted at, the prompt sent and the name a picture is kept under.

import { splitWords } from '../../py';
import { safeFileName } from '../../media/safeFileName';
import { splitByWeight } from './looks';
import type { SceneDraft } from './scenes';

export interface PlannedPicture {
  sceneIndex: number;
  k: number;
  prompt: string;
}

export const FIRST_WORDS_AS_PROMPT = 30;
export const MORE_PICTURES_BATCH = 25;

const collapse = (text: string) => text.split(/\s+/u).filter(Boolean).join(' ');
const promptKey = (prompt: string) => prompt.toLowerCase().replace(/\.+$/u, '');
const firstWords = (text: string, n: number) => splitWords(text).slice(0, n).join(' ');

/** A scene's picture prompts without repeats; with none, its visual (or its first 30 words) as the one prompt. */
export function distinctPrompts(scene: Pick<SceneDraft, 'picturePrompts' | 'visualPrompt' | 'narration'>): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const raw of scene.picturePrompts) {
    const prompt = collapse(raw);
    const key = promptKey(prompt);
    if (prompt === '' || seen.has(key)) continue;
    seen.add(key);
    out.push(prompt);
  }
  if (out.length > 0) return out;
  const visual = collapse(scene.visualPrompt) || firstWords(scene.narration, FIRST_WORDS_AS_PROMPT);
  return visual === '' ? [] : [visual];
}

/** Pictures each scene wants of `budget`, by its words (at least 1 each). */
export function wantedPictures(scenes: readonly Pick<SceneDraft, 'narration'>[], budget: number): number[] {
  return splitByWeight(
    scenes.map((s) => Math.max(1, splitWords(s.narration).length)),
    budget,
  );
}

/**
 * Each scene's count, no more than the prompts it has; what scenes cannot take goes, a pass at a time, one
 * to every scene with prompts to spare, largest wanted first.
 */
export function allotPictures(wanted: readonly number[], available: readonly number[]): number[] {
  const counts = wanted.map((w, i) => Math.min(w, available[i]));
  let left = wanted.reduce((a, b) => a + b, 0) - counts.reduce((a, b) => a + b, 0);
  const order = wanted.map((w, i) => ({ w, i })).sort((a, b) => b.w - a.w || a.i - b.i);
  while (left > 0) {
    let gave = false;
    for (const { i } of order) {
      if (left === 0) break;
      if (counts[i] < available[i]) {
        counts[i]++;
        left--;
        gave = true;
      }
    }
    if (!gave) break;
  }
  return counts;
}

/** `count` of `prompts`, chosen evenly. */
export function choosePrompts(prompts: readonly string[], count: number): string[] {
  const m = prompts.length;
  if (m <= count) return [...prompts];
  return Array.from({ length: count }, (_, k) => prompts[Math.floor((k * m) / count)]);
}

export function pictureList(scenes: readonly SceneDraft[], counts: readonly number[]): PlannedPicture[] {
  const out: PlannedPicture[] = [];
  scenes.forEach((scene, at) => {
    choosePrompts(distinctPrompts(scene), counts[at]).forEach((prompt, k) => out.push({ sceneIndex: scene.sceneIndex, k, prompt }));
  });
  return out;
}

// ---- Painting ----

export interface PaintSize {
  width: number;
  height: number;
}

export const PAINT_SIZES: Readonly<Record<string, PaintSize>> = {
  '9:16': { width: 960, height: 1680 },
  '16:9': { width: 1680, height: 960 },
  '1:1': { width: 1264, height: 1264 },
  '4:5': { width: 1072, height: 1344 },
};

export const paintSize = (shape: string): PaintSize => PAINT_SIZES[shape] ?? PAINT_SIZES['9:16'];

export const PROMPT_CHARACTERS = 1000;

/** What the picture account is sent for a candidate: the candidate, then the look's art prompt. */
export function paintPrompt(candidate: string, artPrompt: string): string {
  const subject = collapse(candidate.replace(/\.+\s*$/u, ''));
  const whole = artPrompt.trim() === '' ? subject : `${subject}. ${artPrompt.trim()}`;
  return [...whole].slice(0, PROMPT_CHARACTERS).join('');
}

/** The prompt, then the scene's visual when it differs: what a refused prompt is tried again with. */
export function paintCandidates(prompt: string, scene: Pick<SceneDraft, 'visualPrompt' | 'narration'>): string[] {
  const visual = scene.visualPrompt.trim() !== '' ? scene.visualPrompt : firstWords(scene.narration, FIRST_WORDS_AS_PROMPT);
  return visual !== '' && visual !== prompt ? [prompt, visual] : [prompt];
}

export const NAME_CHARACTERS = 32;

const EXTENSIONS: Readonly<Record<string, string>> = { 'image/jpeg': 'jpg', 'image/webp': 'webp' };

/** "Scene {n} - {first 32 characters}.{jpg|webp|png}", made a legal name by the project's file-name rule. */
export function pictureFileName(sceneNumber: number, prompt: string, mimeType: string): string {
  const text = [...prompt].slice(0, NAME_CHARACTERS).join('').trim();
  const extension = EXTENSIONS[mimeType.split(';')[0].trim().toLowerCase()] ?? 'png';
  return safeFileName(`Scene ${sceneNumber} - ${text}.${extension}`);
}
