// "Add to timeline" of the Stickman studio: the planned scenes timed to the take, drawn as one generator
// clip a scene, with the voice, the captions and a marker a scene, added as one undoable batch.

import type { Clip, MediaRef, Marker, Sequence, Track, TrackKind } from '../../../model/document/project';
import { newGeneratorClip, newMediaClip, newTrack } from '../../../model/document/project';
import type { EditCommand } from '../../../model/edit/commands';
import { pyFormatFixed, type PyValue } from '../../../model/py';
import { paceNamed } from '../../../model/studio/stickman/directorLooks';
import { MalformedPlanError, makePayloads, makeRenderPlan, readScene, type Scene } from '../../../model/studio/stickman/scene';
import { retimeScenes } from '../../../model/studio/stickman/staging';
import { draftLook, type StickmanDraft } from '../../../model/studio/stickman/studioDraft';
import { styledCaption, storyAspect, wordFrames, wordsWithin, type CaptionSettings } from '../../../model/studio/story/build';
import { sequenceShape } from '../../../model/studio/story/draft';
import { sceneTiming, TIMING_FPS } from '../../../model/studio/story/timing';
import { stickmanAssets, type StickmanAssets } from './assets';

export const ADD_STICKMAN_LABEL = 'Add a stickman video';
export const STICKMAN_PREFIX = 'stickman-';
export const TAKE_GONE = "the video's narration is not in the project: make it again";
export const NOTHING_DRAWABLE = 'none of the planned scenes can be drawn: plan them again';
export const SCENE_LOST = 'a scene was lost as the video was laid out: plan the scenes again';
export const STEP_STOPPED = 'The step was stopped.';
export const wrongStickmanRate = (fps: number) => `a stickman video is drawn at 30 frames a second, and this sequence runs at ${pyFormatFixed(fps, 2)}`;

export interface BuildStickmanRequest {
  /** The open project's media. */
  media: readonly MediaRef[];
  draft: StickmanDraft;
  sequence: Sequence;
  /** The playhead's frame. */
  playhead: number;
  /** "stickman-" and 32 hex digits: every id of the video begins with it. */
  prefix: string;
  signal?: AbortSignal;
  assets?: Pick<StickmanAssets, 'whenLoaded'>;
}

export interface BuiltStickman {
  command: Extract<EditCommand, { type: 'batch' }>;
  scenes: number;
  seconds: number;
}

const FRAME_EPSILON = 1e-6;

function track(id: string, kind: TrackKind, name: string, clips: Clip[]): Track {
  return { ...newTrack(id, kind, name), clips };
}

/** A scene record read for drawing, or null when it cannot be drawn. */
function drawable(record: unknown, index: number, catalogue: Parameters<typeof readScene>[2], canDraw: (name: string) => boolean): Scene | null {
  try {
    return readScene(structuredClone(record) as PyValue, index, catalogue, { canDraw });
  } catch (failure) {
    if (failure instanceof MalformedPlanError || failure instanceof RangeError) return null;
    throw failure;
  }
}

/** The batch that adds the draft's video to `sequence`; throws the sentence of what stopped it, before anything is added. */
export async function buildStickman(request: BuildStickmanRequest): Promise<BuiltStickman> {
  const { draft, sequence, prefix, signal } = request;
  const fps = sequence.fps.numerator / sequence.fps.denominator;
  if (fps !== TIMING_FPS) throw new Error(wrongStickmanRate(fps));
  const take = draft.take;
  const voice = take === null ? undefined : request.media.find((m) => m.id === take.mediaId);
  if (take === null || voice === undefined) throw new Error(TAKE_GONE);

  const { pack, icons } = await (request.assets ?? stickmanAssets()).whenLoaded();
  if (signal?.aborted) throw new DOMException(STEP_STOPPED, 'AbortError');
  const canDraw = (name: string) => icons.iconFor(name) !== null;

  const scenes = draft.scenes.map((record, i) => drawable(record, i, pack, canDraw)).filter((s): s is Scene => s !== null);
  if (scenes.length === 0) throw new Error(NOTHING_DRAWABLE);

  const timing = sceneTiming(scenes.map((s) => ({ narration: s.narration, durationSeconds: s.duration_seconds })), { durationSeconds: take.seconds, words: take.words });
  retimeScenes(scenes, timing.targets);

  const empty = sequence.tracks.every((t) => t.clips.length === 0);
  const shape = empty ? draft.aspect : sequenceShape(sequence.width, sequence.height);
  const look = draftLook(draft);
  const plan = makeRenderPlan(scenes, {
    figureStyle: draft.figureStyle ?? look.figure_style ?? 'ink', palette: draft.palette ?? look.palette ?? 'paper', aspectRatio: shape,
    resolution: '1080p', language: 'en', beatSeconds: paceNamed(look.pace).beat_seconds, captionsEnabled: draft.captions.on,
    captionPosition: 'bottom', captionFontSize: look.caption_font_size || 'lg',
  });
  const payloads = makePayloads(plan, pack, canDraw);
  if (payloads.length !== timing.frames.length) throw new Error(SCENE_LOST);

  const start = empty ? 0 : Math.max(0, Math.round(request.playhead));
  const at = (frame: number) => start + frame;
  const generators = payloads.map((payload, i) => newGeneratorClip({
    id: `${prefix}-scene-${i}`, start: at(timing.startFrames[i]), duration: timing.frames[i], scene: { studio: 'stickman', payload: structuredClone(payload) },
  }));
  const voiceFrames = Math.max(1, Math.min(timing.totalFrames, Math.floor(take.seconds * TIMING_FPS + FRAME_EPSILON)));
  const voiceClips = [newMediaClip({ id: `${prefix}-voice-0`, start, duration: voiceFrames, mediaId: voice.id, stream: 'audio' })];

  const captions: Clip[] = [];
  if (draft.captions.on) {
    const settings: CaptionSettings = {
      enabled: true, style: draft.captions.style, fontSize: look.caption_font_size,
      ...(draft.captions.style === look.caption_style ? { font: look.caption_font } : {}),
    };
    const words = wordFrames(take.words);
    scenes.forEach((scene, i) => {
      const from = timing.startFrames[i];
      const caption = styledCaption({
        id: `${prefix}-caption-${i}`, start: from, frames: timing.frames[i], text: scene.narration, words: wordsWithin(words, from, timing.frames[i]),
        settings, width: plan.width, height: plan.height,
      });
      if (caption !== null) captions.push({ ...caption, start: at(caption.start) });
    });
  }

  const tracks = [
    track(`${prefix}-captions`, 'caption', 'Captions', captions),
    track(`${prefix}-scenes`, 'generator', 'Stick figures', generators),
    track(`${prefix}-voice`, 'audio', 'Voice', voiceClips),
  ].filter((t) => t.clips.length > 0);
  const markers: Marker[] = timing.startFrames.map((frame, i) => ({
    id: `${prefix}-marker-${i}`, frame: at(frame), label: `Scene ${i + 1}`, colour: 'accent',
  }));

  const sequenceId = sequence.id;
  const commands: EditCommand[] = [
    ...(empty ? [{ type: 'setSequenceFormat', sequenceId, aspect: storyAspect(shape), width: plan.width, height: plan.height } as const] : []),
    ...tracks.map((t, index): EditCommand => ({ type: 'addTrack', sequenceId, track: { ...t, clips: [] }, index })),
    ...tracks.flatMap((t) => t.clips.map((clip): EditCommand => ({ type: 'insertClip', sequenceId, trackId: t.id, clip }))),
    ...markers.map((marker): EditCommand => ({ type: 'addMarker', sequenceId, clipId: null, marker })),
  ];
  return { command: { type: 'batch', label: ADD_STICKMAN_LABEL, commands }, scenes: payloads.length, seconds: take.seconds };
}
