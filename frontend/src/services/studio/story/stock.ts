// Searching the user's stock libraries for a story scene: the widened queries asked in turn of every
// library at once until enough clips are found, then ranked for the scene.

import { PyRandom } from '../../../model/py';
import type { StockClip, StockOrientation } from '../../../model/stock/clips';
import { spokenSeconds } from '../../../model/studio/script';
import { storyLookByKey } from '../../../model/studio/story/looks';
import type { SceneDraft } from '../../../model/studio/story/scenes';
import {
  MOST_CANDIDATES, NO_STOCK_ACCOUNT, PER_LIBRARY, SEARCHES_AT_ONCE, type SceneFootage, clipKey, downloadUrl, mentionsKeying, minimumClipSeconds,
  pickFootage, placeHints, rankClips, stockFileName, storyCredits, storyOrientation, textSeed, widenTerms, withoutRepeats,
} from '../../../model/studio/story/stock';
import type { SubtitleFiles } from '../../captions/subtitleFiles';
import type { ImportedFile } from '../../ipc/commands';
import type { StockAdapter } from '../../providers/media/stock';
import type { ScriptModel } from '../script';
import type { StudioHost } from '../host';
import { splitScenes } from './scenes';

export interface SceneSearch {
  target: number;
  orientation: StockOrientation;
  mood: string;
  /** The jitter's source, seeded so that a story is found again the same way. */
  random: PyRandom;
  perLibrary?: number;
  most?: number;
  signal?: AbortSignal;
}

export type SearchError = (adapterId: string, query: string, reason: string) => void;

const reasonOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** The clips found for a scene's terms, best first; a library that fails is reported and the others used. */
export async function searchScene(
  adapters: readonly StockAdapter[],
  terms: readonly string[],
  search: SceneSearch,
  onError: SearchError,
): Promise<StockClip[]> {
  if (adapters.length === 0) return [];
  const most = search.most ?? MOST_CANDIDATES;
  const minDuration = minimumClipSeconds(search.target);
  const found: StockClip[] = [];
  const seen = new Set<string>();
  for (const query of widenTerms(terms, search.mood)) {
    const answers = await Promise.allSettled(
      adapters.map((adapter) =>
        adapter.search({ query, orientation: search.orientation, minDuration, perPage: search.perLibrary ?? PER_LIBRARY, signal: search.signal })),
    );
    search.signal?.throwIfAborted();
    answers.forEach((answer, index) => {
      if (answer.status === 'rejected') {
        onError(adapters[index]!.descriptor.id, query, reasonOf(answer.reason));
        return;
      }
      for (const clip of answer.value) {
        const key = clipKey(clip);
        if (seen.has(key)) continue;
        seen.add(key);
        found.push(clip);
      }
    });
    if (found.length >= most) break;
  }
  const wish = {
    target: search.target,
    orientation: search.orientation,
    hints: placeHints(terms),
    keyingAllowed: terms.some(mentionsKeying),
  };
  return rankClips(found, wish, search.random, most);
}

export interface FootageScene {
  terms: readonly string[];
  durationSeconds: number;
  mood: string;
}

export interface FoundFootage {
  scenes: SceneFootage[];
  /** The first failure of each library, by its id. */
  errors: Map<string, { query: string; reason: string }>;
}

/**
 * Every scene searched, `SEARCHES_AT_ONCE` at a time, and one clip picked per scene. Scene i jitters from
 * `PyRandom(seed + i)`, so the same story finds the same footage whatever order the searches end in; a
 * scene whose search fails has no results of its own.
 */
export async function findSceneFootage(
  adapters: readonly StockAdapter[],
  scenes: readonly FootageScene[],
  orientation: StockOrientation,
  seed: number,
  signal?: AbortSignal,
  reported?: SearchError,
): Promise<FoundFootage> {
  const errors = new Map<string, { query: string; reason: string }>();
  const onError: SearchError = (adapterId, query, reason) => {
    if (errors.has(adapterId)) return;
    errors.set(adapterId, { query, reason });
    reported?.(adapterId, query, reason);
  };
  const results: StockClip[][] = scenes.map(() => []);
  let next = 0;
  const worker = async () => {
    while (next < scenes.length) {
      const index = next;
      next += 1;
      const scene = scenes[index]!;
      const wanted = { target: scene.durationSeconds, orientation, mood: scene.mood, random: new PyRandom(seed + index), signal };
      try {
        results[index] = await searchScene(adapters, scene.terms, wanted, onError);
      } catch {
        signal?.throwIfAborted();
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(SEARCHES_AT_ONCE, scenes.length) }, worker));
  return { scenes: pickFootage(results), errors };
}

/** The open project as the footage download sees it. */
export interface FootageProject<Media> {
  /** The project's media of that id, or null once it was removed. */
  media(id: string): Media | null;
  /** A fetched file imported: its media when it was added or already present, else null. */
  importFetched(file: ImportedFile): Promise<Media | null>;
}

const noProgress = () => {};

/**
 * The media a scene's choice shows, downloading its clip when it is a library's: the candidates from the
 * chosen one onward are tried in turn, and a name already fetched in this run (`fetched`) is used again.
 * Null when nothing could be had; a stop ends the step.
 */
export async function fetchChosen<Media>(
  host: Pick<StudioHost, 'fetchClip'>,
  project: FootageProject<Media>,
  scene: SceneFootage,
  fetched: Map<string, Media>,
  signal?: AbortSignal,
): Promise<Media | null> {
  const chosen = scene.chosen;
  if (chosen === null) return null;
  if ('mediaId' in chosen) return project.media(chosen.mediaId);
  for (const clip of scene.candidates.slice(chosen.candidate)) {
    const name = stockFileName(clip);
    const known = fetched.get(name);
    if (known !== undefined) return known;
    const address = downloadUrl(clip);
    if (address === null) continue;
    try {
      const file = await host.fetchClip(address, name, noProgress, signal);
      if (file.error !== null || file.path === null) continue;
      const media = await project.importFetched(file);
      if (media === null) continue;
      fetched.set(name, media);
      return media;
    } catch {
      signal?.throwIfAborted();
    }
  }
  return null;
}

/** What finding a story's footage reads of the Story studio's draft. */
export interface FootageDraft {
  script: string;
  seconds: number;
  look: string | null;
}

export type FoundScene = SceneDraft & SceneFootage & { pictures: string[] };

/**
 * "Find the scenes" for a stock story: the script split into scenes by `model`, every scene searched in
 * the user's libraries (the look's own queries in place of the scenes' terms when it has some) and its
 * clip picked. The first failure of each library goes to `onError`; the search is seeded by the script.
 */
export async function findFootage(
  host: Pick<StudioHost, 'stock'>,
  model: ScriptModel,
  draft: FootageDraft,
  shape: string,
  onError: SearchError,
  signal?: AbortSignal,
): Promise<FoundScene[]> {
  const adapters = await host.stock();
  if (adapters.length === 0) throw new Error(NO_STOCK_ACCOUNT);
  const seconds = spokenSeconds(draft.script) || draft.seconds;
  const split = await splitScenes(model, draft.script, seconds, shape, null, null, signal);
  const queries = storyLookByKey(draft.look)?.stock_queries ?? [];
  const asked = split.map((scene) => ({
    terms: queries.length > 0 ? queries : scene.searchQueries, durationSeconds: scene.durationSeconds, mood: scene.mood,
  }));
  const found = await findSceneFootage(adapters, asked, storyOrientation(shape), textSeed(draft.script), signal, onError);
  return split.map((scene, i) => ({ ...scene, ...found.scenes[i], pictures: [] }));
}

/** "Search again": a scene's new candidates for one term, without repeats; failures go to `onError`. */
export async function searchAgain(
  host: Pick<StudioHost, 'stock'>,
  scene: Pick<SceneDraft, 'sceneIndex' | 'durationSeconds' | 'mood'>,
  term: string,
  shape: string,
  onError: SearchError,
  signal?: AbortSignal,
): Promise<StockClip[]> {
  const adapters = await host.stock();
  if (adapters.length === 0) throw new Error(NO_STOCK_ACCOUNT);
  const random = new PyRandom(textSeed(term) + scene.sceneIndex);
  const search = { target: scene.durationSeconds, orientation: storyOrientation(shape), mood: scene.mood, random, signal };
  return withoutRepeats(await searchScene(adapters, [term], search, onError));
}

export const CREDITS_NAME = 'Story credits';
export const CREDITS_TITLE = 'This story';

const fileName = (path: string) => path.split(/[\\/]/u).filter((part) => part !== '').at(-1) ?? path;

/** "Save the credits…": the credits saved as a text file the user picks; the line to show, or null when cancelled. */
export async function saveCredits(files: Pick<SubtitleFiles, 'save'>, scenes: readonly SceneFootage[]): Promise<string | null> {
  const path = await files.save(CREDITS_NAME, 'txt', storyCredits(scenes, CREDITS_TITLE));
  return path === null ? null : `The credits are saved as ${fileName(path)}.`;
}
