// "Add to timeline": the story built as one batch and executed, its music ducked under the voice inside
// that same undo step, and the sentence the studio shows afterwards.

import type { EditCommand } from '../../../model/edit/commands';
import type { MediaClip } from '../../../model/document/project';
import { durationText } from '../../../model/sound/recording';
import { duckCommand } from '../../../model/sound/soundToolEdits';
import type { StoryDraft } from '../../../model/studio/story/draft';
import type { EditorProject } from '../../project/editorProject';
import { newId } from '../../project/ids';
import { soundTools as defaultSoundTools, type SoundToolsService } from '../../sound/soundTools';
import type { StudioHost } from '../host';
import { addStory } from './build';

export const STORY_PREFIX = 'story-';
export const NOT_ADDED = 'The timeline refused the story, so nothing was added.';

export function storyAdded(seconds: number, scenes: number, borrowing: number): string {
  const borrowed = borrowing > 0 ? `, ${borrowing} of them showing a neighbour's footage` : '';
  return `Added a ${durationText(seconds)} story of ${scenes} scenes${borrowed}.`;
}

export interface AddRequest {
  host: StudioHost;
  project: EditorProject;
  draft: StoryDraft;
  playhead: number;
  /** Executes a command on the open project's history; false when it was refused. */
  execute: (command: EditCommand) => boolean;
  onScene?: (done: number, of: number) => void;
  onDucking?: () => void;
  soundTools?: Pick<SoundToolsService, 'ducking'>;
  signal?: AbortSignal;
}

const clipOf = (project: EditorProject, id: string): MediaClip | null => {
  for (const track of project.sequence.tracks) {
    const clip = track.clips.find((c) => c.id === id);
    if (clip !== undefined && 'mediaId' in clip) return clip as MediaClip;
  }
  return null;
};

/** Adds the draft's story; the words of the status line. A failure before the batch leaves the timeline as it was. */
export async function addStoryStep(request: AddRequest): Promise<string> {
  const { host, project, draft, execute, signal } = request;
  const sequence = project.sequence;
  const built = await addStory({
    host, project, draft, sequence, playhead: request.playhead, prefix: `${STORY_PREFIX}${newId()}`,
    progress: (done, of) => request.onScene?.(done, of), signal,
  });
  signal?.throwIfAborted();
  if (!execute(built.command)) throw new Error(NOT_ADDED);
  if (built.musicClipIds.length > 0) {
    request.onDucking?.();
    const tools = request.soundTools ?? defaultSoundTools;
    const ducks: EditCommand[] = [];
    for (const id of built.musicClipIds) {
      const clip = clipOf(project, id);
      if (clip === null) continue;
      const points = await tools.ducking(project, id).catch(() => []);
      if (points.length > 0) ducks.push(...(duckCommand(sequence.id, clip, points) as Extract<EditCommand, { type: 'batch' }>).commands);
    }
    // The ducking joins the story's own step, so one undo still takes the whole story away.
    if (ducks.length > 0 && project.history.undo()) {
      const whole = built.command;
      if (!execute({ ...whole, commands: [...whole.commands, ...ducks] })) execute(whole);
    }
  }
  return storyAdded(built.seconds, built.scenes, built.borrowing);
}
