// Searching the user's stock libraries for a story scene: the widened queries asked in turn of every
// library at once until enough clips are found, then ranked for the scene.

import type { PyRandom } from '../../../model/py';
import type { StockClip, StockOrientation } from '../../../model/stock/clips';
import {
  MOST_CANDIDATES, PER_LIBRARY, clipKey, mentionsKeying, minimumClipSeconds, placeHints, rankClips, widenTerms,
} from '../../../model/studio/story/stock';
import type { StockAdapter } from '../../providers/media/stock';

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
