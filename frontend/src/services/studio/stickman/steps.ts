// What the Stickman studio's planning and adding jobs run: the script staged by the planner over the
// chosen account, and the video built and executed as one step.

import type { MediaRef, Sequence } from '../../../model/document/project';
import type { EditCommand } from '../../../model/edit/commands';
import { durationText } from '../../../model/sound/recording';
import type { PlanReport, Scene } from '../../../model/studio/stickman/scene';
import { lookPace, type StickmanDraft } from '../../../model/studio/stickman/studioDraft';
import type { ScriptModel } from '../script';
import { newId } from '../../project/ids';
import { stickmanAssets } from './assets';
import { buildStickman, STICKMAN_PREFIX, type BuildStickmanRequest } from './assemble';
import { planStickman } from './plan';

export const NOT_ADDED = 'The timeline refused the video, so nothing was added.';
export const stickmanAdded = (seconds: number, scenes: number) => `Added a ${durationText(seconds)} stickman video of ${scenes} scenes.`;

/** The draft's script planned into scenes for a video of `shape`. */
export async function planStep(model: ScriptModel, draft: StickmanDraft, shape: string, signal?: AbortSignal): Promise<[Scene[], PlanReport]> {
  const { pack, icons } = await stickmanAssets().whenLoaded();
  return planStickman(draft.script, {
    llm: model.adapter, catalogue: pack, canDraw: (name) => icons.iconFor(name) !== null, aspect: shape, language: 'en', look: draft.look,
    pace: lookPace(draft), signal,
  });
}

export interface AddStickmanRequest {
  media: readonly MediaRef[];
  draft: StickmanDraft;
  sequence: Sequence;
  playhead: number;
  /** Executes a command on the open project's history; false when it was refused. */
  execute: (command: EditCommand) => boolean;
  signal?: AbortSignal;
  assets?: BuildStickmanRequest['assets'];
}

/** Adds the draft's video; the sentence to show. A failure leaves the timeline as it was. */
export async function addStickmanStep(request: AddStickmanRequest): Promise<string> {
  const built = await buildStickman({ ...request, prefix: `${STICKMAN_PREFIX}${newId()}` });
  request.signal?.throwIfAborted();
  if (!request.execute(built.command)) throw new Error(NOT_ADDED);
  return stickmanAdded(built.seconds, built.scenes);
}
