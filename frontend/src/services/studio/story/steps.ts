// What the Story studio's buttons run: writing and changing the script, finding the scenes (painted
// pictures planned, or stock footage searched), searching one scene again and painting the pictures.

import type { MediaRef } from '../../../model/document/project';
import { shorterSeconds, moreSeconds, SAYS_MORE, KEPT_FROM_ORIGINAL, spokenSeconds } from '../../../model/studio/script';
import { NO_WRITING_ACCOUNT, type StoryDraft, type StoryScene, type StoryShape } from '../../../model/studio/story/draft';
import { isPaintedLook, storyLook, storyLookByKey } from '../../../model/studio/story/looks';
import { footageNotice, searchedAgain } from '../../../model/studio/story/stock';
import type { MadeMediaProject } from '../../media/madeMedia';
import { failureWords } from '../failureWords';
import { writes, type StudioHost } from '../host';
import { shortenScript, writeMore, writeScript, type ScriptModel } from '../script';
import { paintPictures, planPictures, keepChosen, type PaintCallbacks, type PictureMaker } from './pictures';
import { splitScenes } from './scenes';
import { findFootage, searchAgain, type SearchError } from './stock';

/** The draft's writing model; a draft without a writing account cannot write. */
export function writerOf(host: Pick<StudioHost, 'llm'>, account: string | null): ScriptModel {
  if (account === null) throw new Error(NO_WRITING_ACCOUNT);
  const adapter = host.llm(account);
  if (!writes(adapter)) throw new Error(NO_WRITING_ACCOUNT);
  return { adapter };
}

/** "Write the script": the topic written out; the scenes and take of the old script are cleared. */
export async function writeStep(host: Pick<StudioHost, 'llm'>, draft: StoryDraft, signal?: AbortSignal): Promise<Partial<StoryDraft>> {
  if (draft.from === 'script') return { step: 'script' };
  const written = await writeScript(writerOf(host, draft.llm), draft.topic, draft.tone, draft.audience, draft.seconds, 'en', signal);
  return { script: written.script, scenes: [], take: null, step: 'script' };
}

export async function moreStep(host: Pick<StudioHost, 'llm'>, draft: StoryDraft, signal?: AbortSignal): Promise<Partial<StoryDraft>> {
  const script = await writeMore(writerOf(host, draft.llm), draft.topic, draft.tone, draft.audience, draft.script, moreSeconds(draft.seconds, draft.script), signal);
  return { script, scenes: [], take: null };
}

/** "Shorter": the shorter script, and the notice when it says things the old one did not. */
export async function shorterStep(host: Pick<StudioHost, 'llm'>, draft: StoryDraft, signal?: AbortSignal): Promise<{ change: Partial<StoryDraft>; notice: string | null }> {
  const shorter = await shortenScript(writerOf(host, draft.llm), draft.script, shorterSeconds(draft.seconds, draft.script), signal);
  return { change: { script: shorter.script, scenes: [], take: null }, notice: shorter.fromOriginal < KEPT_FROM_ORIGINAL ? SAYS_MORE : null };
}

/** The search failures, one sentence per library, joined by blanks. */
export function searchSentences(errors: ReadonlyMap<string, { reason: string }>): string {
  return [...errors].map(([library, { reason }]) => failureWords(new Error(reason), library)).join(' ');
}

const fresh = (scene: Omit<StoryScene, 'candidates' | 'chosen' | 'pictures'>): StoryScene => ({ ...scene, candidates: [], chosen: null, pictures: [] });

/** "Find the scenes": the scenes of the script with their prompts (painted looks) or footage (stock). */
export async function findScenesStep(
  host: Pick<StudioHost, 'llm' | 'stock'>,
  draft: StoryDraft,
  shape: StoryShape,
  signal?: AbortSignal,
): Promise<{ change: Partial<StoryDraft>; notice: string | null }> {
  const model = writerOf(host, draft.llm);
  const seconds = spokenSeconds(draft.script, 'en') || draft.seconds;
  const row = storyLookByKey(draft.look);
  const look = row === null ? null : storyLook(row.key, draft.pacing, draft.soundEffects, seconds);
  if (row !== null && look !== null && isPaintedLook(row)) {
    const split = await splitScenes(model, draft.script, seconds, shape, look.image_seconds, look.art_direction || null, signal);
    const plan = await planPictures(split, look, seconds, model, signal);
    const scenes = keepChosen(plan.scenes, plan.pictures).map(fresh);
    return { change: { scenes, step: 'scenes' }, notice: null };
  }
  const errors = new Map<string, { reason: string }>();
  const found = await findFootage(host, model, draft, shape, collect(errors), signal);
  return { change: { scenes: found, step: 'scenes' }, notice: footageNotice(found, searchSentences(errors)) };
}

/** The first failure of each library, kept in `errors`. */
const collect = (errors: Map<string, { reason: string }>): SearchError => (library, _query, reason) => {
  if (!errors.has(library)) errors.set(library, { reason });
};

/** "Search again" for one scene and one term. */
export async function searchAgainStep(
  host: Pick<StudioHost, 'stock'>,
  scene: StoryScene,
  term: string,
  shape: StoryShape,
  signal?: AbortSignal,
): Promise<{ scene: StoryScene; notice: string | null }> {
  const errors = new Map<string, { reason: string }>();
  const results = await searchAgain(host, scene, term, shape, collect(errors), signal);
  const again = searchedAgain(scene, term, results, searchSentences(errors));
  return { scene: { ...scene, ...again.scene }, notice: again.notice };
}

/** "Paint": every prompt still to paint, each picture kept in its scene as soon as it is made. */
export async function paintStep(
  images: PictureMaker,
  project: MadeMediaProject<MediaRef>,
  draft: StoryDraft,
  shape: StoryShape,
  callbacks: PaintCallbacks,
  signal?: AbortSignal,
): Promise<StoryScene[]> {
  const row = storyLookByKey(draft.look);
  if (row === null || draft.imageAccount === null) return draft.scenes;
  const painted = await paintPictures(images, project, draft.scenes, row, draft.imageAccount, shape, callbacks, signal);
  return draft.scenes.map((scene, i) => ({ ...scene, picturePrompts: painted[i]!.picturePrompts, pictures: painted[i]!.pictures }));
}

/** Prompts of the draft's scenes still to paint, and pictures already painted. */
export function paintCounts(scenes: readonly StoryScene[]): { toDo: number; painted: number } {
  let toDo = 0;
  let painted = 0;
  for (const scene of scenes) {
    painted += scene.pictures.length;
    toDo += Math.max(0, scene.picturePrompts.length - scene.pictures.length);
  }
  return { toDo, painted };
}
