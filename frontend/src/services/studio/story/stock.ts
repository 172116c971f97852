// Searching the user's stock libraries for a story scene: the widened queries asked in turn of every
// library at once until enough clips are found, then ranked for the scene.

import { PyRandom } from '../../../model/py';
import type { StockClip, StockOrientation } from '../../../model/stock/clips';
import {
  MOST_CANDIDATES, PER_LIBRARY, SEARCHES_AT_ONCE, type SceneFootage, clipKey, downloadUrl, mentionsKeying, minimumClipSeconds, pickFootage, placeHints, rankClips, stockFileName, widenTerms,
} from '../../../model/studio/story/stock';
import type { ImportedFile } from '../../ipc/commands';
import type { StockAdapter } from '../../providers/media/stock';
import type { StudioHost } from '../host';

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
): Promise<FoundFootage> {
  const errors = new Map<string, { query: string; reason: string }>();
  const onError: SearchError = (adapterId, query, reason) => {
    if (!errors.has(adapterId)) errors.set(adapterId, { query, reason });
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
