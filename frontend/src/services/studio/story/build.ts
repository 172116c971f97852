// "Add to timeline" in the page: each scene's pictures or footage found (downloading chosen clips), the
// sound design made, and the story built as one batch for the open sequence. Nothing reaches the timeline
// here: the studio executes the batch, so a failure or a stop before it leaves the timeline as it was.

import type { MediaRef, Sequence } from '../../../model/document/project';
import type { EditCommand } from '../../../model/edit/commands';
import { pyFormatFixed } from '../../../model/py';
import { spokenSeconds } from '../../../model/studio/script';
import {
  ADD_STORY_LABEL, buildStory, captionSettings, sequenceShape, type BuildMedia, type StoryScene,
} from '../../../model/studio/story/build';
import { storyLook, storyLookByKey, type Pacing } from '../../../model/studio/story/looks';
import type { SceneDraft } from '../../../model/studio/story/scenes';
import { soundDesign, SOUND_DESIGN_RATE } from '../../../model/studio/story/soundDesign';
import type { SceneFootage } from '../../../model/studio/story/stock';
import { sceneTiming } from '../../../model/studio/story/timing';
import type { Take } from '../../../model/studio/take';
import type { ImportedFile } from '../../ipc/commands';
import { keepMadeWav, type MadeMediaProject } from '../../media/madeMedia';
import type { StudioHost } from '../host';
import { fetchChosen } from './stock';

export const SOUND_DESIGN_NAME = 'Story sound design.wav';
export const VOICE_GONE = "the story's voice is not in the project: make it again";
export const SOUND_DESIGN_NOT_KEPT = 'the sound design could not be kept in the project';

export const wrongRate = (fps: number) => `a story is cut at 30 frames a second, and this sequence runs at ${pyFormatFixed(fps, 2)}`;

/** A scene of the draft: the director's scene, its footage and its painted pictures. */
export interface StoryDraftScene extends SceneDraft, SceneFootage {
  /** Media ids of the pictures painted so far. */
  pictures: string[];
}

/** What adding a story reads of the Story studio's draft. */
export interface StoryBuildDraft {
  script: string;
  seconds: number;
  aspect: string;
  scenes: readonly StoryDraftScene[];
  take: Take | null;
  captions: { on: boolean; style: string };
  musicId: string | null;
  look: string | null;
  pacing: Pacing;
  soundEffects: boolean;
}

/** What adding a story needs of the open project. */
export interface StoryProject extends MadeMediaProject<MediaRef> {
  readonly project: { readonly media: readonly MediaRef[] };
  probe(mediaId: string): { readonly width: number | null; readonly height: number | null } | undefined;
}

export interface AddStoryRequest {
  host: Pick<StudioHost, 'fetchClip'>;
  project: StoryProject;
  draft: StoryBuildDraft;
  sequence: Sequence;
  /** The playhead frame of the sequence; a story on a timeline that holds clips starts there. */
  playhead: number;
  /** "story-" and a new id. */
  prefix: string;
  /** Called after each scene's footage is found, with the scenes done and their count. */
  progress?: (done: number, of: number) => void;
  signal?: AbortSignal;
}

export interface AddedStory {
  /** The batch "Add a story", not yet executed. */
  command: Extract<EditCommand, { type: 'batch' }>;
  scenes: number;
  /** Scenes that show a neighbour's footage. */
  borrowing: number;
  /** The take's length. */
  seconds: number;
  /** The music clips, for ducking under the voice once the batch is in. */
  musicClipIds: string[];
}

const isEmpty = (sequence: Sequence) => sequence.tracks.every((t) => t.clips.length === 0);

/** Every story scene's media and the story built as one batch; throws the sentence of what stopped it. */
export async function addStory(request: AddStoryRequest): Promise<AddedStory> {
  const { host, project, draft, sequence, signal } = request;
  const fps = sequence.fps.numerator / sequence.fps.denominator;
  if (Math.abs(fps - 30) > 1e-9) throw new Error(wrongRate(fps));
  const take = draft.take;
  const byId = (id: string) => project.project.media.find((m) => m.id === id) ?? null;
  const voice = take === null ? null : byId(take.mediaId);
  if (take === null || voice === null) throw new Error(VOICE_GONE);
  const sized = (m: MediaRef): BuildMedia => {
    const probe = project.probe(m.id);
    return { ...m, width: probe?.width ?? null, height: probe?.height ?? null };
  };

  const lookRow = storyLookByKey(draft.look);
  const look = lookRow === null ? null : storyLook(lookRow.key, draft.pacing, draft.soundEffects, spokenSeconds(draft.script) || draft.seconds);

  const media = new Map<number, BuildMedia[]>();
  const fetched = new Map<string, MediaRef>();
  const footage = {
    media: byId,
    async importFetched(file: ImportedFile) {
      const [outcome] = await project.addImported([file]);
      return outcome && (outcome.kind === 'added' || outcome.kind === 'already') ? outcome.media : null;
    },
  };
  let borrowing = 0;
  for (const [done, scene] of draft.scenes.entries()) {
    signal?.throwIfAborted();
    const pictures = scene.pictures.map(byId).filter((m): m is MediaRef => m !== null && m.kind === 'image');
    let shown: MediaRef[] = pictures;
    if (shown.length === 0) {
      const chosen = await fetchChosen(host, footage, scene, fetched, signal);
      shown = chosen !== null && (chosen.kind === 'video' || chosen.kind === 'image') ? [chosen] : [];
    }
    if (shown.length === 0) borrowing += 1;
    else media.set(scene.sceneIndex, shown.map(sized));
    request.progress?.(done + 1, draft.scenes.length);
  }
  signal?.throwIfAborted();

  const empty = isEmpty(sequence);
  const shape = empty ? draft.aspect : sequenceShape(sequence.width, sequence.height);
  const narration = { media: sized(voice), durationSeconds: take.seconds, words: take.words };

  let sound: BuildMedia | null = null;
  if (look?.sfx) {
    const { cues } = sceneTiming(draft.scenes, narration);
    const samples = soundDesign(Math.ceil(take.seconds * SOUND_DESIGN_RATE), SOUND_DESIGN_RATE, cues, look.sfx);
    const kept = await keepMadeWav(project, SOUND_DESIGN_NAME, [samples], SOUND_DESIGN_RATE, 16);
    if (kept === null) throw new Error(SOUND_DESIGN_NOT_KEPT);
    sound = sized(kept);
    signal?.throwIfAborted();
  }
  const musicMedia = draft.musicId === null ? null : byId(draft.musicId);
  const music = musicMedia !== null && musicMedia.kind === 'audio' ? sized(musicMedia) : null;

  const scenes: StoryScene[] = draft.scenes.map((s) => ({
    sceneIndex: s.sceneIndex, narration: s.narration, durationSeconds: s.durationSeconds, visualPrompt: s.visualPrompt,
    searchQueries: s.searchQueries, mood: s.mood, candidates: s.candidates,
  }));
  const built = buildStory(
    { scenes, aspectRatio: shape, resolution: '1080p', look, captions: captionSettings(draft.captions.on, draft.captions.style, lookRow) },
    { media, music, soundDesign: sound },
    narration,
    { prefix: request.prefix, sequenceId: sequence.id, startFrame: empty ? 0 : Math.max(0, Math.trunc(request.playhead)), keepFormat: !empty },
  );
  const present = new Set(project.project.media.map((m) => m.id));
  const commands = built.commands.filter((c) => c.type !== 'addMedia' || !present.has(c.media.id));
  const musicTrack = built.tracks.find((t) => t.id === `${request.prefix}-music`);
  return {
    command: { type: 'batch', label: ADD_STORY_LABEL, commands },
    scenes: draft.scenes.length,
    borrowing,
    seconds: take.seconds,
    musicClipIds: musicTrack?.clips.map((c) => c.id) ?? [],
  };
}
