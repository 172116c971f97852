// Bringing a subtitle file in as captions and saving the sequence's captions as one: the two native
// file commands, and the actions the captions panel and the export dialog call.

import { failureSentence } from '../../model/captions/captionClips';
import {
  captionsFileText, importFailure, importedCaptions, readFailure, saveFailure, savedMessage, type OpenedFile,
} from '../../model/captions/subtitleFiles';
import type { SubtitleFormat } from '../../model/captions/subtitles';
import type { Sequence } from '../../model/document/project';
import type { BuildContext, Built, Edit } from '../../model/timeline/builders';
import type { SubtitleKind } from '../ipc/commands';
import { ipc } from '../ipc/client';
import type { CommandCaller } from '../project/projectHost';

export interface SubtitleFiles {
  /** The chosen file's name and text, or null when the dialog was cancelled. */
  open(): Promise<OpenedFile | null>;
  /** The saved file's path, or null when the dialog was cancelled; `title` names the dialog ("Save captions" unless given). */
  save(name: string, kind: SubtitleKind, text: string, title?: string): Promise<string | null>;
}

export function createSubtitleFiles(caller: Pick<CommandCaller, 'invoke'> = ipc()): SubtitleFiles {
  return {
    open: () => caller.invoke('subtitles_open'),
    save: (name, kind, text, title) => caller.invoke('subtitles_save', title === undefined ? { name, kind, text } : { name, kind, text, title }),
  };
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** What an import needs of the timeline's actions: its build context and its way of running an edit. */
export interface EditRunner {
  context(): BuildContext | null;
  run(built: Built): boolean;
}

/**
 * "Import SRT or VTT": the file's cues as one caption clip, selected. Answers the status line's text,
 * or null when the user cancelled.
 */
export async function importSubtitleFile(files: SubtitleFiles, actions: EditRunner): Promise<string | null> {
  let opened: OpenedFile | null;
  try {
    opened = await files.open();
  } catch (error) {
    return readFailure(errorText(error));
  }
  if (opened === null) return null;
  const ctx = actions.context();
  if (ctx === null) return failureSentence('open a project to import captions into');
  let imported: { edit: Edit; message: string };
  try {
    imported = importedCaptions(ctx, opened);
  } catch (error) {
    return importFailure(opened.fileName, error);
  }
  if (!actions.run(imported.edit)) return importFailure(opened.fileName, 'the timeline did not take the captions');
  return imported.message;
}

/** "Save as SRT" and "Save as VTT": answers the result line, or null when the user cancelled. */
export async function saveCaptionsFile(files: SubtitleFiles, name: string, sequence: Sequence, format: SubtitleFormat): Promise<string | null> {
  try {
    const path = await files.save(name, format, captionsFileText(sequence, format));
    return path === null ? null : savedMessage(path);
  } catch (error) {
    return saveFailure(errorText(error));
  }
}
