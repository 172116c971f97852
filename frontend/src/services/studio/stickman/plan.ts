// The Stickman planner over the user's language model: the director casts and locates the whole video,
// each chunk of the script is staged three requests at a time, the gaps are staged again, and the
// scenes are made to speak the script word for word.
import { ProviderError } from '../../../model/providers/errors';
import type { PyValue } from '../../../model/py';
import {
  type Chunk, DIRECTION_SCHEMA, DIRECTION_SCHEMA_NAME, DIRECTOR_SYSTEM, type Direction, chunkDirection, chunksOf, directionCounts,
  directorAnswerTokens, directorBlock, directorUser, readDirection, sentencesOf, wordsIn,
} from '../../../model/studio/stickman/director';
import { SCRIPT_STYLES, lookNamed, paceNamed } from '../../../model/studio/stickman/directorLooks';
import {
  CHUNKS_AT_ONCE, CHUNK_ANSWER_TOKENS, CHUNK_TRIES, GAP_CHUNK_BASE, GAP_RESTAGED_WORDS, MOST_SCENES, type PromptCatalogue, SCENES_SCHEMA,
  SCENES_SCHEMA_NAME, alignScript, applyDirection, chunkSystem, chunkUser, coverScript, plainScenes, rationTitles, readChunkAnswer,
} from '../../../model/studio/stickman/planner';
import { MalformedPlanError, PlanReport, type Scene, readScene, readScenes } from '../../../model/studio/stickman/scene';
import type { TextAdapter } from '../../providers/adapters/common';
import { asStop, throwIfStopped } from '../script';

export type PlanLogLevel = 'info' | 'warn' | 'error';
export type PlanLogger = (entry: { level: PlanLogLevel; event: string; fields: Record<string, unknown> }) => void;

export interface PlanOptions {
  llm: Pick<TextAdapter, 'complete'>;
  /** The motion pack's actions, as the prompt lists them and the scenes are read against. */
  catalogue: PromptCatalogue;
  canDraw?: (name: string) => boolean;
  aspect?: string;
  language?: string;
  look?: string;
  pace?: string;
  /** A narration style's key; a list style makes the planner caption its points. */
  style?: string;
  director?: boolean;
  directorModel?: string;
  chunkModel?: string;
  fallbackModel?: string;
  signal?: AbortSignal;
  logger?: PlanLogger;
}

/** At most `most` jobs at once; the others wait their turn in order. */
export class CountingLimiter {
  private running = 0;
  private readonly waiting: (() => void)[] = [];

  constructor(readonly most: number) {}

  async run<T>(job: () => Promise<T>): Promise<T> {
    if (this.running >= this.most) await new Promise<void>((resolve) => this.waiting.push(resolve));
    else this.running++;
    try {
      return await job();
    } finally {
      const next = this.waiting.shift();
      if (next) next();
      else this.running--;
    }
  }
}

const reasonOf = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));
const log = (options: PlanOptions, level: PlanLogLevel, event: string, fields: Record<string, unknown>) => options.logger?.({ level, event, fields });
const keepText = (text: string) => text;
const styleNamed = (key: string | undefined) => (key && Object.hasOwn(SCRIPT_STYLES, key) ? SCRIPT_STYLES[key] : null);

/** The director's plan of the whole video, or null when it made none. */
export async function directVideo(script: string, options: PlanOptions): Promise<Direction | null> {
  const sentences = sentencesOf(script);
  if (sentences.length === 0) return null;
  const user = directorUser(sentences, { language: options.language, aspect: options.aspect, style: styleNamed(options.style), look: lookNamed(options.look), pace: paceNamed(options.pace) });
  let text: string;
  try {
    throwIfStopped(options.signal);
    const result = await options.llm.complete({
      system: DIRECTOR_SYSTEM, user, jsonSchema: DIRECTION_SCHEMA, schemaName: DIRECTION_SCHEMA_NAME, maxTokens: directorAnswerTokens(sentences.length),
      temperature: 0.7, effort: 'medium', stage: 'stickman.director', attempts: 1, salvage: keepText, model: options.directorModel, signal: options.signal,
    });
    throwIfStopped(options.signal);
    text = result.text;
  } catch (failure) {
    const stop = asStop(failure, options.signal);
    if (stop instanceof Error && stop.name === 'AbortError') throw stop;
    log(options, 'warn', 'STICKMAN_DIRECTOR_FAILED', { note: 'no direction; staging the script chunk by chunk', reason: reasonOf(failure) });
    return null;
  }
  const { direction, salvaged } = readDirection(text, sentences);
  if (direction === null) {
    log(options, 'warn', 'STICKMAN_DIRECTOR_UNUSABLE', { note: 'staging chunk by chunk', begins: text.slice(0, 200) });
    return null;
  }
  if (salvaged) log(options, 'warn', 'STICKMAN_DIRECTOR_SALVAGED', { note: 'the reply was cut off; kept the cast, places and finished shots', ...directionCounts(direction) });
  log(options, 'info', 'STICKMAN_DIRECTED', directionCounts(direction));
  return direction;
}

/** Failures that end the whole planning: no account access, no money, no key, or a stop. */
function endsPlanning(failure: unknown, signal: AbortSignal | undefined): unknown {
  const stop = asStop(failure, signal);
  if (stop instanceof Error && stop.name === 'AbortError') return stop;
  if (failure instanceof ProviderError && (failure.kind === 'auth' || failure.kind === 'billing' || failure.kind === 'no-key')) return failure;
  return null;
}

/** One chunk's scene values after up to three tries; none when every try failed or was unusable. */
export async function askChunk(system: string, chunk: Chunk, number: number, user: string, options: PlanOptions): Promise<PyValue[]> {
  const words = wordsIn(chunk.text, options.language);
  for (let attempt = 1; attempt <= CHUNK_TRIES; attempt++) {
    throwIfStopped(options.signal);
    let model = options.chunkModel;
    if (attempt === CHUNK_TRIES && options.fallbackModel && options.fallbackModel !== options.chunkModel) {
      model = options.fallbackModel;
      log(options, 'warn', 'STICKMAN_CHUNK_FALLBACK', { chunk: number, model });
    }
    let text: string;
    try {
      const result = await options.llm.complete({
        system, user, jsonSchema: SCENES_SCHEMA, schemaName: SCENES_SCHEMA_NAME, maxTokens: CHUNK_ANSWER_TOKENS, temperature: 0.6, effort: 'low',
        stage: 'stickman.chunks', attempts: 1, salvage: keepText, model, signal: options.signal,
      });
      throwIfStopped(options.signal);
      text = result.text;
    } catch (failure) {
      const fatal = endsPlanning(failure, options.signal);
      if (fatal) throw fatal;
      log(options, 'warn', 'STICKMAN_CHUNK_FAILED', { chunk: number, attempt, reason: reasonOf(failure) });
      continue;
    }
    const reading = readChunkAnswer(text, words);
    if ('scenes' in reading) {
      if (reading.salvaged) log(options, 'warn', 'STICKMAN_CHUNK_SALVAGED', { chunk: number, scenes: reading.scenes.length });
      return reading.scenes;
    }
    log(options, 'warn', 'STICKMAN_CHUNK_UNUSABLE', { chunk: number, attempt, reason: reading.reason, begins: text.slice(0, 240) });
  }
  log(options, 'error', 'STICKMAN_CHUNK_GAVE_UP', { chunk: number, tries: CHUNK_TRIES });
  return [];
}

/** Every job run through a limiter of three, results in the jobs' order; the first failure ends them all. */
async function inTurn<T, R>(items: readonly T[], job: (item: T, index: number, signal: AbortSignal) => Promise<R>, outer: AbortSignal | undefined): Promise<R[]> {
  const inner = new AbortController();
  const stop = () => inner.abort(outer?.reason);
  outer?.addEventListener('abort', stop);
  const limiter = new CountingLimiter(CHUNKS_AT_ONCE);
  try {
    return await Promise.all(items.map((item, i) => limiter.run(() => (inner.signal.aborted ? Promise.reject(inner.signal.reason) : job(item, i, inner.signal)))));
  } catch (failure) {
    inner.abort(failure);
    throw failure;
  } finally {
    outer?.removeEventListener('abort', stop);
  }
}

/** The scene values that read, the malformed ones dropped and counted, read together as one list. */
function readValues(values: PyValue[], options: PlanOptions, beatSeconds: number): { scenes: Scene[]; report: PlanReport } {
  const usable: PyValue[] = [];
  let malformed = 0;
  for (const value of values.slice(0, MOST_SCENES)) {
    try {
      readScene(value, 0, options.catalogue, { beatSeconds, canDraw: options.canDraw });
      usable.push(value);
    } catch (failure) {
      if (!(failure instanceof MalformedPlanError) && !(failure instanceof RangeError)) throw failure;
      malformed++;
    }
  }
  const read = readScenes(usable, options.catalogue, beatSeconds, options.canDraw);
  for (let i = 0; i < malformed; i++) read.report.dropScene('malformed');
  return read;
}

function merge(into: PlanReport, from: PlanReport): void {
  for (const name of from.actionsDropped) into.actionsDropped.add(name);
  for (const name of from.actionsStaged) into.actionsStaged.add(name);
  for (const name of from.propsToDraw) into.propsToDraw.add(name);
  for (const name of from.propsDropped) into.propsDropped.add(name);
  for (const [reason, n] of from.scenesDropped) into.scenesDropped.set(reason, (into.scenesDropped.get(reason) ?? 0) + n);
  into.defaultCharacters += from.defaultCharacters;
  into.gestured += from.gestured;
  into.plain += from.plain;
  into.beatsDropped += from.beatsDropped;
  into.clamped += from.clamped;
}

/** The script's Stickman scenes and the report of what planning changed. */
export async function planStickman(script: string, options: PlanOptions): Promise<[Scene[], PlanReport]> {
  const chunks = chunksOf(script, options.language);
  if (chunks.length === 0) return [[], new PlanReport()];
  const pace = paceNamed(options.pace);
  const look = lookNamed(options.look);
  // The narration is a numbered list when its style, else the look's script style, says so.
  const titledPoints = (styleNamed(options.style) ?? styleNamed(look.script_style))?.titled_points ?? false;
  const direction = options.director === false ? null : await directVideo(script, options);
  const system = chunkSystem({
    catalogue: options.catalogue, pace, aspect: options.aspect, titledPoints, look, language: options.language, directorBlock: direction ? directorBlock(direction) : null,
  });
  const ask = (chunk: Chunk, number: number, user: string, signal: AbortSignal) => askChunk(system, chunk, number, user, { ...options, signal });

  const answers = await inTurn(chunks, (chunk, k, signal) => ask(chunk, k, chunkUser(chunk, direction ? chunkDirection(direction, chunk) : null), signal), options.signal);
  throwIfStopped(options.signal);
  const read = readValues(answers.flat(), options, pace.beat_seconds);
  const report = read.report;
  let scenes = read.scenes;
  if (scenes.length === 0) {
    log(options, 'error', 'STICKMAN_PLAN_EMPTY', { note: 'the planner returned no usable scene; staging the narration plainly' });
    scenes = plainScenes(script, { language: options.language, catalogue: options.catalogue, beatSeconds: pace.beat_seconds, report });
  }

  const cover = { language: options.language, catalogue: options.catalogue, maxSceneWords: pace.max_scene_words, beatSeconds: pace.beat_seconds, report };
  const gaps = alignScript(scenes, script, options.language).gaps;
  const asked = gaps.map((gap, g) => ({ gap, g })).filter(({ gap }) => gap.words >= GAP_RESTAGED_WORDS);
  const gapChunks = asked.flatMap(({ gap, g }) => chunksOf(gap.text, options.language).map((chunk, k) => ({ g, chunk, number: GAP_CHUNK_BASE + 10 * g + k })));
  const gapAnswers = await inTurn(gapChunks, ({ chunk, number }, _, signal) => ask(chunk, number, chunkUser(chunk, null), signal), options.signal);
  const planned = new Map<number, Scene[]>();
  for (const { gap, g } of asked) {
    const values = gapChunks.flatMap((c, i) => (c.g === g ? gapAnswers[i] : []));
    const read = readValues(values, options, pace.beat_seconds);
    merge(report, read.report);
    if (read.scenes.length) planned.set(g, coverScript(read.scenes, gap.text, cover)[0]);
  }

  throwIfStopped(options.signal);
  const [covered, statistics] = coverScript(scenes, script, { ...cover, plannedGaps: planned });
  report.cover = statistics;
  if (direction) applyDirection(covered, direction);
  rationTitles(covered, titledPoints, report);
  return [covered, report];
}
