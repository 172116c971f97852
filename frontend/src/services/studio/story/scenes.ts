// The scene director: a script becomes numbered lines, the lines are grouped into scenes by the user's
// language model (in chunks for a long script), and each answer is repaired into a clean run of scenes.

import {
  ALL_FAILED, NO_SCENES, characterLimits, chunkLines, numberedLines, repairStoryboard, sceneBudget, type SceneDraft,
} from '../../../model/studio/story/scenes';
import { DIRECTOR_SYSTEM, STORYBOARD_SCHEMA, STORYBOARD_SCHEMA_NAME, directorUser } from '../../../model/studio/story/scenePrompts';
import { pyRound } from '../../../model/py';
import { askModel, type ScriptModel } from '../script';

export const EMPTY_SCRIPT = 'Empty script';
export const NO_USABLE_CHUNK = 'Scene splitter returned no usable scenes for any chunk';
export const LEAST_CHUNK_SECONDS = 20;

interface ChunkAsk {
  lines: string[];
  seconds: number;
  most: number;
  shape: string;
  perPicture: number | null;
  artDirection: string | null;
  section: { number: number; of: number } | null;
}

async function askChunk(model: ScriptModel, ask: ChunkAsk, signal: AbortSignal | undefined): Promise<SceneDraft[]> {
  const budget = sceneBudget(ask.seconds, ask.perPicture);
  const user = directorUser({
    lines: ask.lines, seconds: ask.seconds, scenes: budget.scenes, average: budget.average, shape: ask.shape,
    perPicture: ask.perPicture, artDirection: ask.artDirection, section: ask.section,
  });
  const answer = await askModel(model, {
    system: DIRECTOR_SYSTEM,
    user,
    jsonSchema: STORYBOARD_SCHEMA,
    schemaName: STORYBOARD_SCHEMA_NAME,
    maxTokens: budget.answerTokens,
    temperature: 0.5,
    salvageKey: 'scenes',
    stage: 'story.split',
    signal,
  });
  return repairStoryboard(answer.value, ask.lines, { average: budget.average, most: ask.most });
}

/** The script cut into scenes by the director; with `perPicture`, each scene holds its picture prompts. */
export async function splitScenes(
  model: ScriptModel,
  script: string,
  targetSeconds: number,
  shape: string,
  perPicture: number | null,
  artDirection: string | null,
  signal?: AbortSignal,
): Promise<SceneDraft[]> {
  const lines = numberedLines(script);
  if (lines.length === 0) throw new Error(EMPTY_SCRIPT);
  const limits = characterLimits(perPicture !== null);
  const overall = sceneBudget(targetSeconds, perPicture);
  const base = { shape, perPicture, artDirection };
  const chunks = script.length <= limits.one ? [lines] : chunkLines(lines, limits.chunk);
  if (chunks.length === 1) {
    return askChunk(model, { ...base, lines, seconds: targetSeconds, most: overall.most, section: null }, signal);
  }

  const characters = chunks.map((chunk) => chunk.reduce((n, line) => n + line.length + 1, 0));
  const total = characters.reduce((a, b) => a + b, 0);
  const out: SceneDraft[] = [];
  for (let at = 0; at < chunks.length; at++) {
    const seconds = Math.max(LEAST_CHUNK_SECONDS, pyRound((targetSeconds * characters[at]) / total));
    const most = Math.max(1, overall.most - out.length);
    try {
      const scenes = await askChunk(model, { ...base, lines: chunks[at], seconds, most, section: { number: at + 1, of: chunks.length } }, signal);
      out.push(...scenes);
    } catch (failure) {
      // A chunk whose answer holds nothing usable is passed over; a provider's failure or a stop ends the step.
      if (!(failure instanceof Error) || ![ALL_FAILED, NO_SCENES].includes(failure.message)) throw failure;
    }
  }
  if (out.length === 0) throw new Error(NO_USABLE_CHUNK);
  return out.map((scene, sceneIndex) => ({ ...scene, sceneIndex }));
}
