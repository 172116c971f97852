// The whiteboard planner: the script is cut into chunks, each planned by the storyboard director (at
// most three at once), repaired, laid out on boards, and the drawings checked against the narration.

import { type Preset, castLine, castOf } from '../../../model/studio/whiteboard/cast';
import type { BoardElement } from '../../../model/studio/whiteboard/layoutKit';
import { layoutBoard } from '../../../model/studio/whiteboard/layouts';
import { paceOf } from '../../../model/studio/whiteboard/paces';
import {
  DIRECTOR_SYSTEM, JUDGE_SCHEMA, JUDGE_SCHEMA_NAME, JUDGE_SYSTEM, PLAN_SCHEMA, PLAN_SCHEMA_NAME, applyJudge, judgeLines, judgeUser, planUser,
} from '../../../model/studio/whiteboard/planPrompts';
import {
  EMPTY_SCRIPT, NO_SCENES, NO_USABLE_SCENES, type PlannedScene, type SceneDraft, checkedElements, chunkScript, fallbackScenes, foldShort,
  normalizeScene, sceneList, speakingSeconds, tooMany, varyPoses, wantedScenes, withMissingTail,
} from '../../../model/studio/whiteboard/scenePlan';
import type { TextAdapter } from '../../providers/adapters/common';
import { asStop, throwIfStopped } from '../script';

export type PlanLogger = (event: string, details: Record<string, unknown>) => void;

export interface PlanOptions {
  llm: Pick<TextAdapter, 'complete'>;
  script: string;
  language?: string;
  pace?: string;
  aspectRatio?: string;
  captionsEnabled?: boolean;
  captionPosition?: 'top' | 'bottom';
  reserveFirst?: boolean;
  reserveLast?: boolean;
  cast?: Readonly<Partial<Record<string, Preset>>>;
  direction?: string;
  topicHint?: string;
  effort?: string;
  model?: string;
  signal?: AbortSignal;
  logger?: PlanLogger;
  sleep?: (ms: number, signal?: AbortSignal) => Promise<void>;
  visualJudge?: boolean;
}

export const ATTEMPTS = 3;
const IN_FLIGHT = 3;
const MOST_ELEMENTS = 24;

const timer = (ms: number, signal?: AbortSignal) =>
  new Promise<void>((resolve) => {
    const t = setTimeout(resolve, ms);
    signal?.addEventListener('abort', () => {
      clearTimeout(t);
      resolve();
    }, { once: true });
  });

/** A draft and, for a scene the model placed itself, its raw elements. */
type Draft = SceneDraft & { placed?: unknown[] };

/** Runs `jobs` in order with at most `limit` running at once; results keep their order. */
async function pooled<T>(jobs: readonly (() => Promise<T>)[], limit: number): Promise<T[]> {
  const out: T[] = new Array<T>(jobs.length);
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const at = next++;
      out[at] = await jobs[at]();
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, jobs.length) }, worker));
  return out;
}

export async function planWhiteboard(options: PlanOptions): Promise<PlannedScene[]> {
  const language = options.language ?? 'en';
  const pace = paceOf(options.pace ?? 'balanced');
  const cast = options.cast ?? castOf([], 0);
  const log: PlanLogger = options.logger ?? (() => {});
  const sleep = options.sleep ?? timer;
  const signal = options.signal;
  if (!options.script.trim()) throw new Error(EMPTY_SCRIPT);
  throwIfStopped(signal);
  const chunks = chunkScript(options.script);
  const line = castLine(cast);

  const ask = async (chunk: string, number: number, count: [number, number], seconds: number, tooManyBefore?: number): Promise<Draft[]> => {
    const user = planUser({
      chunk, number, of: chunks.length, topicHint: options.topicHint, aspectRatio: options.aspectRatio ?? '16:9', direction: options.direction,
      castLine: line || undefined, language, pace, seconds, count, tooManyBefore, reserveFirst: options.reserveFirst ?? false,
      reserveLast: options.reserveLast ?? false,
    });
    const result = await options.llm.complete({
      system: DIRECTOR_SYSTEM, user, jsonSchema: PLAN_SCHEMA, schemaName: PLAN_SCHEMA_NAME, maxTokens: 16000, temperature: 0.6,
      stage: 'whiteboard.plan', attempts: 1, effort: options.effort ?? 'low', salvageKey: 'scenes', model: options.model, signal,
    });
    throwIfStopped(signal);
    const raw = (result.value as { scenes?: unknown } | null)?.scenes;
    const scenes = Array.isArray(raw) ? raw.filter((s): s is Record<string, unknown> => typeof s === 'object' && s !== null && !Array.isArray(s)) : [];
    if (scenes.length === 0) throw new Error(NO_SCENES);
    if (result.salvaged) log('WB_PLAN_SALVAGED', { chunk: number, scenes: scenes.length });
    return scenes.map((s) => {
      const draft: Draft = normalizeScene(s, cast);
      const hasLayout = typeof s.layout === 'string' && s.layout.trim() !== '';
      if (!hasLayout && Array.isArray(s.elements)) draft.placed = s.elements;
      return draft;
    });
  };

  const planChunk = async (at: number): Promise<Draft[]> => {
    const chunk = chunks[at];
    const seconds = speakingSeconds(chunk, language);
    const count = wantedScenes(seconds, pace);
    const repaired = (drafts: Draft[]) => {
      const whole = withMissingTail(drafts, chunk, (text) => fallbackScenes(text, cast));
      const { scenes, folded } = foldShort(whole, pace, language, at === 0 && (options.reserveFirst ?? false), at === chunks.length - 1 && (options.reserveLast ?? false));
      if (folded > 0) log('WB_PLAN_FOLDED', { chunk: at + 1, folded });
      return scenes as Draft[];
    };
    let aside: Draft[] | null = null;
    for (let attempt = 1; attempt <= ATTEMPTS; attempt++) {
      try {
        const scenes = repaired(await ask(chunk, at + 1, count, seconds, aside?.length));
        if (aside) return scenes.length < aside.length ? scenes : aside;
        if (attempt < ATTEMPTS && tooMany(scenes, pace, language)) {
          aside = scenes;
          log('WB_PLAN_TOO_MANY', { chunk: at + 1, scenes: scenes.length });
          continue;
        }
        return scenes;
      } catch (failure) {
        const stop = asStop(failure, signal);
        if (stop instanceof DOMException && stop.name === 'AbortError') throw stop;
        const reason = failure instanceof Error ? failure.message : String(failure);
        if (aside) {
          log('WB_PLAN_REASK_FAILED', { chunk: at + 1, reason });
          return aside;
        }
        log('WB_PLAN_ATTEMPT_FAILED', { chunk: at + 1, attempt, of: ATTEMPTS, reason });
        if (attempt < ATTEMPTS) await sleep(1500 * attempt, signal);
        throwIfStopped(signal);
      }
    }
    log('WB_PLAN_FALLBACK', { chunk: at + 1 });
    return fallbackScenes(chunk, cast);
  };

  const firstChunk = await planChunk(0);
  const rest = await pooled(chunks.slice(1).map((_, i) => () => planChunk(i + 1)), IN_FLIGHT);
  const drafts = [firstChunk, ...rest].flat().filter((d) => d.narration.trim() !== '');

  const laid = drafts.map((draft, index) => ({ layout: draft.layout, narration: draft.narration, elements: elementsOf(draft, index) }));
  varyPoses(laid);
  const scenes = sceneList(laid, language);
  if (scenes.length === 0) throw new Error(NO_USABLE_SCENES);

  if ((options.visualJudge ?? true) && scenes.length >= 2) await judge(scenes);
  logMix(scenes, laid.map((s) => s.layout), log);
  return scenes;

  function elementsOf(draft: Draft, index: number): BoardElement[] {
    const layoutOptions = {
      aspect: options.aspectRatio ?? '16:9', captions: options.captionsEnabled ?? false, language, index, captionPosition: options.captionPosition ?? 'bottom',
    };
    const elements = draft.placed ? checkedElements(draft.placed) : layoutBoard(draft, layoutOptions).slice(0, MOST_ELEMENTS);
    if (elements.length > 0) return elements;
    return layoutBoard(fallbackScenes(draft.narration, cast)[0], layoutOptions).slice(0, MOST_ELEMENTS);
  }

  async function judge(planned: PlannedScene[]): Promise<void> {
    const lines = judgeLines(planned);
    if (lines.length === 0) return;
    try {
      const result = await options.llm.complete({
        system: JUDGE_SYSTEM, user: judgeUser(language, lines), jsonSchema: JUDGE_SCHEMA, schemaName: JUDGE_SCHEMA_NAME, maxTokens: 1500,
        temperature: 0.2, stage: 'whiteboard.judge', attempts: 1, effort: 'low', model: options.model, signal,
      });
      throwIfStopped(signal);
      const changes = applyJudge(planned, result.value);
      log('WB_JUDGE', { checked: lines.length, scenes: planned.length, replaced: changes.map((c) => `${c.scene}: ${c.old} -> ${c.new}`) });
    } catch (failure) {
      const stop = asStop(failure, signal);
      if (stop instanceof DOMException && stop.name === 'AbortError') throw stop;
      log('WB_JUDGE_SKIPPED', { reason: failure instanceof Error ? failure.message : String(failure) });
    }
  }
}

function logMix(scenes: readonly PlannedScene[], layouts: readonly string[], log: PlanLogger): void {
  const bytes = new Map<string, number>();
  let total = 0;
  let elements = 0;
  for (const s of scenes) {
    for (const el of s.elements) {
      const n = JSON.stringify(el).length;
      bytes.set(String(el.type), (bytes.get(String(el.type)) ?? 0) + n);
      total += n;
      elements++;
    }
  }
  const seconds = scenes.reduce((t, s) => t + s.durationSeconds, 0);
  const top = [...bytes].sort((a, b) => b[1] - a[1]).slice(0, 6).map(([type, n]) => ({ type, bytes: n }));
  log('WB_PLANNER_MIX', { scenes: scenes.length, seconds, secondsPerScene: seconds / Math.max(1, scenes.length), elements, characters: total, top });
  const svg = (bytes.get('sketch') ?? 0) + (bytes.get('trace') ?? 0);
  if (total > 0 && svg / total > 0.4) {
    log('WB_PLANNER_SVG_HEAVY', { share: svg / total, note: 'most of the element output is inline SVG; a named drawing costs a fraction of one' });
  }
  const counts: Record<string, number> = {};
  let repeats = 0;
  layouts.forEach((l, i) => {
    counts[l] = (counts[l] ?? 0) + 1;
    if (i > 0 && layouts[i - 1] === l) repeats++;
  });
  log('WB_PLANNER_LAYOUTS', { layouts: counts, repeats });
}
