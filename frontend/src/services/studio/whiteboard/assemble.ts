// A whiteboard video as timeline material: the render plan of the draft, its boards as generator clips, the
// narration, the captions and a marker a scene, all as one batch "Add a whiteboard video". Nothing reaches
// the timeline here: the studio executes the batch, so a failure or a stop leaves the timeline as it was.

import type { Aspect, Clip, MediaRef, Marker, Sequence, Track, TrackKind } from '../../../model/document/project';
import { newGeneratorClip, newMediaClip, newTrack } from '../../../model/document/project';
import type { EditCommand } from '../../../model/edit/commands';
import { pyFormatFixed, pyRound } from '../../../model/py';
import { styledCaption, wordFrames, wordsWithin, type CaptionSettings } from '../../../model/studio/story/build';
import { sequenceShape } from '../../../model/studio/story/draft';
import { sceneTiming, TIMING_FPS } from '../../../model/studio/story/timing';
import { boardsOfPlan, type RenderPlan } from '../../../model/studio/whiteboard/boards';
import { castOf } from '../../../model/studio/whiteboard/cast';
import type { LetteringKit } from '../../../model/studio/whiteboard/elements';
import { lookByKey, type Look } from '../../../model/studio/whiteboard/looks';
import { planTransitions } from '../../../model/studio/whiteboard/paces';
import { PLAN_SCHEMA } from '../../../model/studio/whiteboard/payload';
import type { PlannedScene } from '../../../model/studio/whiteboard/scenePlan';
import type { WhiteboardDraft } from '../../../model/studio/whiteboard/studioDraft';
import { documentFonts } from '../../fonts/registerFonts';
import { throwIfStopped } from '../script';
import { preloadBoardFonts, type FontLoad } from './boards';
import { canvasLetteringKit } from './letteringKit';

export const ADD_WHITEBOARD_LABEL = 'Add a whiteboard video';
export const WHITEBOARD_PREFIX = 'whiteboard-';
export const NARRATION_GONE = "the video's narration is not in the project: make it again";
export const NO_BOARD_SCENES = 'there are no scenes to draw: plan them again';
export const SCENE_LOST = 'a scene was lost as the video was laid out: plan the scenes again';
export const BAD_UUID = 'badly formed hexadecimal UUID string';
export const wrongRate = (fps: number) => `a whiteboard video is drawn at 30 frames a second, and this sequence runs at ${pyFormatFixed(fps, 2)}`;
export const wrongPlanRate = (fps: number) => `a whiteboard plan runs at ${fps} frames a second`;

const FRAME_EPSILON = 0.000001;
const SEED_MODULUS = 2n ** 31n;
const HEIGHTS: Readonly<Record<string, number>> = { '720p': 720, '1080p': 1080, '1440p': 1440, '4k': 2160 };

/** The project id read as a UUID, modulo 2^31. */
export function projectSeed(projectId: string): number {
  let hex = projectId.trim();
  if (hex.startsWith('urn:')) hex = hex.slice(4);
  if (hex.startsWith('uuid:')) hex = hex.slice(5);
  hex = hex.replace(/^\{|\}$/g, '').replaceAll('-', '');
  if (!/^[0-9a-fA-F]{32}$/.test(hex)) throw new Error(BAD_UUID);
  return Number(BigInt(`0x${hex}`) % SEED_MODULUS);
}

/** What the render plan takes of the project and the draft. */
export interface PlanSettings {
  readonly aspect: string;
  readonly resolution?: string;
  readonly projectId: string;
  readonly look: string;
  readonly hand: WhiteboardDraft['hand'];
  readonly skinTone: string;
  readonly leftHanded: boolean;
}

/** The frame of a whiteboard video of `aspect` at `resolution`, both sides even. */
export function whiteboardSize(aspect: string, resolution?: string): { width: number; height: number } {
  const n = HEIGHTS[resolution ?? ''] ?? 1080;
  const even = (x: number) => (x % 2 === 0 ? x : x + 1);
  const long = even(pyRound((16 * n) / 9));
  if (aspect === '9:16') return { width: even(n), height: long };
  if (aspect === '1:1') return { width: even(n), height: even(n) };
  return { width: long, height: even(n) };
}

/** The render plan of the scenes, `totalSeconds` long. */
export function renderPlanOf(settings: PlanSettings, scenes: readonly Pick<PlannedScene, 'narration' | 'elements' | 'durationSeconds'>[], totalSeconds: number): RenderPlan {
  const look = lookByKey(settings.look);
  const { width, height } = whiteboardSize(settings.aspect, settings.resolution);
  return {
    schema: PLAN_SCHEMA, studio: 'whiteboard', width, height, fps: TIMING_FPS, seed: projectSeed(settings.projectId), style: 'whiteboard',
    ink_color: null, accent_color: null, pen_style: null, hand_style: settings.hand, skin_tone: settings.skinTone, sleeve: 'navy',
    left_handed: settings.leftHanded, fill_mode: 'vivid', transition: planTransitions('auto', look.transitions), camera: 'auto',
    pace: look.pace, entrance: look.entrance || 'draw', handwriting: look.handwriting || null, language: 'en', font_path: null,
    total_seconds: totalSeconds,
    scenes: scenes.map((s) => ({ duration_seconds: s.durationSeconds, elements: structuredClone(s.elements) as unknown[], narration: s.narration })),
  };
}

/** The cast the planner is given: the look's pairs over the roles, for the project's seed. */
export const castFor = (look: Look, projectId: string) => castOf(look.cast, projectSeed(projectId));

/** The caption settings of a whiteboard video: the switch and style, with the look's colours, place and size. */
export function whiteboardCaptions(on: boolean, style: string, look: Look): CaptionSettings {
  return {
    enabled: on, style, color: look.caption_color, highlightColor: look.caption_highlight_color, position: look.caption_position,
    fontSize: look.caption_font_size, ...(style === look.caption_style ? { font: look.caption_font } : {}),
  };
}

export interface BuildRequest {
  readonly project: { readonly project: { readonly media: readonly MediaRef[] } };
  readonly draft: Pick<WhiteboardDraft, 'aspect' | 'scenes' | 'take' | 'captions' | 'look' | 'hand' | 'skinTone' | 'leftHanded'>;
  readonly sequence: Sequence;
  readonly playhead: number;
  readonly projectId: string;
  /** "whiteboard-" and 32 random hexadecimal digits. */
  readonly prefix: string;
  readonly signal?: AbortSignal;
  readonly kit?: LetteringKit;
  readonly fonts?: FontLoad;
}

export interface BuiltWhiteboard {
  /** The batch "Add a whiteboard video", not yet executed. */
  readonly command: Extract<EditCommand, { type: 'batch' }>;
  readonly boards: number;
  readonly scenes: number;
  readonly seconds: number;
}

const trackOf = (id: string, kind: TrackKind, name: string, clips: Clip[]): Track => ({ ...newTrack(id, kind, name), clips });

/** The draft's video as one batch for the sequence; throws the sentence of what stopped it. */
export async function buildWhiteboardVideo(request: BuildRequest): Promise<BuiltWhiteboard> {
  const { draft, sequence, prefix, signal } = request;
  throwIfStopped(signal);
  const fps = sequence.fps.numerator / sequence.fps.denominator;
  if (Math.abs(fps - TIMING_FPS) > 1e-9) throw new Error(wrongRate(fps));
  const take = draft.take;
  const media = take === null ? undefined : request.project.project.media.find((m) => m.id === take.mediaId);
  if (take === null || media === undefined) throw new Error(NARRATION_GONE);
  if (draft.scenes.length === 0) throw new Error(NO_BOARD_SCENES);

  const timing = sceneTiming(draft.scenes, { durationSeconds: take.seconds, words: take.words });
  const empty = sequence.tracks.every((t) => t.clips.length === 0);
  const aspect = empty ? draft.aspect : sequenceShape(sequence.width, sequence.height);
  const look = lookByKey(draft.look);
  const plan = renderPlanOf(
    { aspect, resolution: '1080p', projectId: request.projectId, look: draft.look, hand: draft.hand, skinTone: draft.skinTone, leftHanded: draft.leftHanded },
    draft.scenes.map((s, i) => ({ ...s, durationSeconds: timing.targets[i] })),
    timing.totalFrames / TIMING_FPS,
  );
  if (plan.fps !== TIMING_FPS) throw new Error(wrongPlanRate(plan.fps));
  throwIfStopped(signal);

  await preloadBoardFonts(plan, request.fonts ?? documentFonts.load);
  throwIfStopped(signal);
  const boards = boardsOfPlan(plan, request.kit ?? canvasLetteringKit());
  const covered = boards.reduce((n, b) => n + (b.payload.end_scene - b.payload.first_scene), 0);
  if (covered !== timing.frames.length) throw new Error(SCENE_LOST);
  throwIfStopped(signal);

  const start = empty ? 0 : Math.max(0, pyRound(request.playhead));
  const boardClips: Clip[] = boards.map((b, i) => newGeneratorClip({
    id: `${prefix}-board-${i}`, start: start + b.from, duration: b.to - b.from, scene: { studio: 'whiteboard', payload: structuredClone(b.payload) },
  }));
  const voiceFrames = Math.max(1, Math.min(timing.totalFrames, Math.floor(take.seconds * TIMING_FPS + FRAME_EPSILON)));
  const voiceClips: Clip[] = [newMediaClip({ id: `${prefix}-voice-0`, start, duration: voiceFrames, mediaId: media.id, stream: 'audio' })];
  const captionClips: Clip[] = [];
  if (draft.captions.on) {
    const settings = whiteboardCaptions(true, draft.captions.style, look);
    const size = whiteboardSize(aspect, '1080p');
    const words = wordFrames(take.words);
    draft.scenes.forEach((scene, i) => {
      const caption = styledCaption({
        id: `${prefix}-caption-${i}`, start: timing.startFrames[i], frames: timing.frames[i], text: scene.narration,
        words: wordsWithin(words, timing.startFrames[i], timing.frames[i]), settings, width: size.width, height: size.height,
      });
      if (caption !== null) captionClips.push({ ...caption, start: caption.start + start });
    });
  }
  const tracks = [
    trackOf(`${prefix}-captions`, 'caption', 'Captions', captionClips),
    trackOf(`${prefix}-boards`, 'generator', 'Whiteboard', boardClips),
    trackOf(`${prefix}-voice`, 'audio', 'Voice', voiceClips),
  ].filter((t) => t.clips.length > 0);
  const markers: Marker[] = draft.scenes.map((_, i) => ({
    id: `${prefix}-marker-${i}`, frame: start + timing.startFrames[i], label: `Scene ${i + 1}`, colour: 'accent',
  }));

  const sequenceId = sequence.id;
  const { width, height } = whiteboardSize(aspect, '1080p');
  const commands: EditCommand[] = [
    ...(empty ? [{ type: 'setSequenceFormat', sequenceId, aspect: aspect as Aspect, width, height } as const] : []),
    ...tracks.map((t, index): EditCommand => ({ type: 'addTrack', sequenceId, track: { ...t, clips: [] }, index })),
    ...tracks.flatMap((t) => t.clips.map((clip): EditCommand => ({ type: 'insertClip', sequenceId, trackId: t.id, clip }))),
    ...markers.map((marker): EditCommand => ({ type: 'addMarker', sequenceId, clipId: null, marker })),
  ];
  throwIfStopped(signal);
  return { command: { type: 'batch', label: ADD_WHITEBOARD_LABEL, commands }, boards: boards.length, scenes: draft.scenes.length, seconds: take.seconds };
}
