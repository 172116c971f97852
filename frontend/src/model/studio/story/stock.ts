// Stock footage for a story: a scene's terms widened into queries, the clips found scored and ranked,
// one clip picked per scene without repeats, the downloaded file's name and the credits text.

import { providerDescriptor } from '../../providers/catalogue';
import { pySplit, pyStrip, type PyRandom } from '../../py';
import type { StockClip, StockOrientation } from '../../stock/clips';

export const PER_LIBRARY = 12;
export const MOST_CANDIDATES = 18;
export const SEARCHES_AT_ONCE = 4;
export const NO_STOCK_ACCOUNT = 'no stock library is connected: connect Pexels or Pixabay';
export const NO_FOOTAGE = 'No footage was found.';
export const FEWER_CLIPS = 'Some scenes may have fewer clips.';
export const SOME_MISSING = 'Some of the footage may be missing. ';

const STOP_WORDS = new Set([
  'the', 'and', 'with', 'for', 'from', 'into', 'over', 'around', 'very', 'really', 'modern', 'ancient',
  'fancy', 'ultra', 'a', 'an', 'of', 'to', 'at', 'by', 'in', 'on',
]);

// Words are compared one by one, so the two-word places never match; they are kept as the list stands.
const PLACE_WORDS = new Set([
  'pakistan', 'india', 'bangladesh', 'china', 'japan', 'korea', 'usa', 'uk', 'germany', 'france', 'italy',
  'spain', 'russia', 'egypt', 'iran', 'turkey', 'saudi', 'uae', 'afghanistan', 'karachi', 'lahore',
  'islamabad', 'delhi', 'mumbai', 'dhaka', 'shanghai', 'beijing', 'tokyo', 'seoul', 'london', 'paris',
  'berlin', 'madrid', 'rome', 'moscow', 'cairo', 'tehran', 'istanbul', 'new york', 'los angeles',
  'san francisco',
]);

export const MOOD_FALLBACKS: Readonly<Record<string, readonly string[]>> = {
  cinematic: ['cinematic establishing shot', 'cinematic landscape', 'slow motion crowd'],
  corporate: ['modern office workers', 'team meeting', 'business presentation'],
  energetic: ['fast paced city traffic', 'people dancing', 'sports action'],
  playful: ['children playing', 'colorful balloons', 'happy people laughing'],
  inspirational: ['sunrise mountain', 'person achieving goal', 'majestic landscape'],
};

export const LAST_RESORT_QUERIES = ['abstract background motion', 'nature landscape', 'people walking city'];

const KEYING = /green[ _-]?screen|blue[ _-]?screen|chroma|keying|alpha channel|isolated on green|isolated on blue/;

/** The orientation asked of the libraries for a story's shape. */
export function storyOrientation(shape: string): StockOrientation {
  if (shape === '16:9') return 'landscape';
  if (shape === '9:16' || shape === '4:5') return 'portrait';
  return shape === '1:1' ? 'square' : 'any';
}

const termWords = (term: string) => pySplit(term.toLowerCase().replaceAll(',', ' '));

/** A scene's terms, then its mood's fallbacks and the last resorts, as queries without repeats. */
export function widenTerms(terms: readonly string[], mood: string): string[] {
  const queries: string[] = [];
  for (const term of terms) {
    if (!term) continue;
    const words = termWords(term).filter((word) => !STOP_WORDS.has(word));
    if (words.length === 0) continue;
    if (words.length >= 3) {
      const place = words.find((word) => PLACE_WORDS.has(word));
      if (place !== undefined) queries.push([place, ...words.filter((word) => word !== place).slice(0, 2)].join(' '));
      queries.push(words.slice(0, 2).join(' '));
    } else {
      queries.push(words.join(' '));
    }
  }
  queries.push(...(MOOD_FALLBACKS[pyStrip(mood).toLowerCase()] ?? []), ...LAST_RESORT_QUERIES);
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const query of queries.map((q) => pyStrip(q))) {
    const key = query.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    kept.push(query);
  }
  return kept;
}

/** The place words named in a scene's own terms. */
export function placeHints(terms: readonly string[]): Set<string> {
  return new Set(terms.flatMap(termWords).filter((word) => PLACE_WORDS.has(word)));
}

export const mentionsKeying = (text: string) => KEYING.test(text.toLowerCase());

/** The shortest clip asked of the libraries for a scene of `target` seconds. */
export const minimumClipSeconds = (target: number) => Math.max(2, 0.7 * target);

export interface ClipWish {
  target: number;
  orientation: StockOrientation;
  hints: ReadonlySet<string>;
  keyingAllowed: boolean;
}

export function lengthScore(duration: number, target: number): number {
  const r = duration / Math.max(target, 1);
  return r >= 1 ? 1 - Math.min(0.4, 0.15 * Math.log2(r + 0.01)) : Math.max(0.1, r);
}

function clipShape(clip: StockClip): StockOrientation {
  if (clip.width > 1.05 * clip.height) return 'landscape';
  return clip.height > 1.05 * clip.width ? 'portrait' : 'square';
}

function sizeScore(clip: StockClip): number {
  const side = Math.min(clip.width, clip.height);
  if (side >= 1080) return 0.3;
  if (side >= 720) return 0.22;
  return side >= 480 ? 0.12 : 0;
}

/** A clip's score before the jitter, or null for a clip that cannot be used. */
export function clipScore(clip: StockClip, wish: ClipWish): number | null {
  if (!(clip.duration > 0 && clip.width > 0 && clip.height > 0)) return null;
  const tags = clip.tags.map((tag) => tag.toLowerCase());
  if (!wish.keyingAllowed && tags.some(mentionsKeying)) return null;
  let score = lengthScore(clip.duration, wish.target);
  if (wish.orientation === 'any') score += 0.1;
  else if (clipShape(clip) === wish.orientation) score += 0.3;
  score += sizeScore(clip);
  if (clip.provider === 'pexels') score += 0.05;
  if (wish.hints.size > 0 && tags.length > 0) {
    if (tags.some((tag) => wish.hints.has(tag))) score += 0.4;
    if (tags.some((tag) => PLACE_WORDS.has(tag) && !wish.hints.has(tag))) score -= 0.3;
  }
  return score;
}

/** The usable clips, best first after a jitter in [-0.05, 0.05) from `random`, at most `most`. */
export function rankClips(clips: readonly StockClip[], wish: ClipWish, random: PyRandom, most = MOST_CANDIDATES): StockClip[] {
  const scored: { clip: StockClip; score: number }[] = [];
  for (const clip of clips) {
    const score = clipScore(clip, wish);
    if (score !== null) scored.push({ clip, score: score + random.random() * 0.1 - 0.05 });
  }
  scored.sort((a, b) => b.score - a.score);
  return scored.slice(0, most).map((entry) => entry.clip);
}

export const clipKey = (clip: Pick<StockClip, 'provider' | 'clipId'>) => `${clip.provider}\u0000${clip.clipId}`;

export function withoutRepeats(clips: readonly StockClip[]): StockClip[] {
  const seen = new Set<string>();
  return clips.filter((clip) => {
    const key = clipKey(clip);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

export type StockChoice = { candidate: number } | { mediaId: string };

export interface SceneFootage {
  candidates: StockClip[];
  chosen: StockChoice | null;
}

/** Scenes apart within which a clip is not used twice. */
export const repeatGap = (scenes: number) => (scenes <= 60 ? scenes + 1 : Math.max(40, Math.floor(scenes / 8)));

const NEIGHBOURS = [1, -1, 2, -2, 3, -3];

/** One clip per scene from its results (or its neighbours' when it has none), each scene's candidates led by its pick. */
export function pickFootage(results: readonly (readonly StockClip[])[]): SceneFootage[] {
  const gap = repeatGap(results.length);
  const usedAt = new Map<string, number>();
  return results.map((own, index) => {
    const pool =
      own.length > 0
        ? withoutRepeats(own)
        : withoutRepeats(NEIGHBOURS.flatMap((step) => results[index + step] ?? []));
    const usable = pool.filter((clip) => {
      const last = usedAt.get(clipKey(clip));
      return last === undefined || index - last >= gap;
    });
    const whole = (clip: StockClip) => Boolean(clip.hdUrl && clip.thumbUrl);
    const hd = (clip: StockClip) => Boolean(clip.hdUrl);
    const pick =
      usable.find(whole) ?? usable.find(hd) ?? pool.find(whole) ?? pool.find(hd) ?? pool[0];
    if (pick === undefined) return { candidates: [], chosen: null };
    usedAt.set(clipKey(pick), index);
    const candidates = withoutRepeats([pick, ...pool]);
    return { candidates, chosen: { candidate: 0 } };
  });
}

/** A seed from a text (FNV-1a, below a million), so the same script or term finds the same footage again. */
export function textSeed(text: string): number {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 16777619) >>> 0;
  return h % 1000000;
}

/** The project file a downloaded clip is kept under. */
export const stockFileName = (clip: Pick<StockClip, 'provider' | 'clipId'>) =>
  `${clip.provider}-${clip.clipId}.mp4`.replace(/[^\p{L}\p{N}._-]/gu, '-');

/** The address a clip is downloaded from, or null when it has none. */
export const downloadUrl = (clip: StockClip): string | null => clip.hdUrl || clip.previewUrl || null;

/** The credits of a story's stock footage, one line per scene that shows a library's clip. */
export function storyCredits(scenes: readonly SceneFootage[], title: string): string {
  const lines = [`${title}: credits`, '', 'Footage'];
  const libraries: string[] = [];
  scenes.forEach((scene, index) => {
    if (scene.chosen === null || !('candidate' in scene.chosen)) return;
    const clip = scene.candidates[scene.chosen.candidate];
    if (clip === undefined) return;
    const library = providerDescriptor(clip.provider).title;
    if (!libraries.includes(library)) libraries.push(library);
    const who = clip.attribution.photographer || 'an author it does not name';
    const where = clip.attribution.sourceUrl || clip.attribution.photographerUrl;
    lines.push(`Scene ${index + 1}: by ${who} on ${library}${where ? `, ${where}` : ''}`);
  });
  if (libraries.length === 0) lines.push('No stock footage.');
  else lines.push('', `Videos provided by ${libraries.join(' and ')}.`);
  return `${lines.join('\n')}\n`;
}

const followedBy = (notice: string, sentences: string) => (sentences ? `${notice} ${sentences}` : notice);

/**
 * What the footage step shows: `sentences` words the libraries' failures. A story that found nothing says
 * so even when no library failed.
 */
export function footageNotice(scenes: readonly SceneFootage[], sentences: string): string | null {
  if (!scenes.some((scene) => scene.candidates.length > 0)) return followedBy(NO_FOOTAGE, sentences);
  return sentences ? followedBy(FEWER_CLIPS, sentences) : null;
}

/** A scene searched again for one term: its new candidates, or the notice that it keeps its own. */
export function searchedAgain(
  scene: SceneFootage,
  term: string,
  results: readonly StockClip[],
  sentences: string,
): { scene: SceneFootage; notice: string | null } {
  const candidates = withoutRepeats(results);
  if (candidates.length === 0) {
    return { scene, notice: followedBy(`Nothing was found for \u201c${term}\u201d: the scene keeps its footage.`, sentences) };
  }
  return { scene: { candidates, chosen: { candidate: 0 } }, notice: sentences ? `${SOME_MISSING}${sentences}` : null };
}
