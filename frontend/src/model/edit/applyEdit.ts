// Applying an edit command to a document: the project-level commands, the checks every sequence
// command passes (picture starts, locked tracks), validation, and the inverse that undoes it.

import type { ProjectDocument, Sequence, Track } from '../document/project';
import { validateProject } from '../document/validate';
import { applyCompoundCommand } from './compoundCommands';
import {
  SEQUENCE_COMMAND_TYPES, type CompoundCommand, type EditCommand, type RestoreCommand, type SequenceCommand, type SetSequenceFormatCommand,
} from './commands';
import { CommandError, Refusal, refuseLocked } from './commandError';
import { applySequenceCommand } from './sequenceCommands';

export interface AppliedEdit {
  readonly project: ProjectDocument;
  readonly inverse: RestoreCommand;
}

export const INVALID_RESULT = 'the result would not be a valid project:';

const COMPOUND_TYPES: ReadonlySet<string> = new Set(['makeCompound', 'breakApart', 'makeUnique']);

/** The document after the command, without validation or inverse: what a preview shows. */
export function applyCommand(document: ProjectDocument, command: EditCommand): ProjectDocument {
  try {
    return applyUnchecked(document, command);
  } catch (error) {
    if (error instanceof Refusal) throw new CommandError(command.type, error.message);
    throw error;
  }
}

function applyUnchecked(document: ProjectDocument, command: EditCommand): ProjectDocument {
  switch (command.type) {
    case 'restore': return restore(document, command);
    case 'batch': return batch(document, command.commands);
    case 'addMedia':
      if (document.media.some((m) => m.id === command.media.id)) throw new Refusal(`media "${command.media.id}" already exists`);
      return { ...document, media: [...document.media, command.media] };
    case 'removeMedia': {
      const id = command.mediaId;
      const used = document.sequences.some((s) => s.tracks.some((t) => t.clips.some((c) => c.kind === 'media' && c.mediaId === id)));
      if (used) throw new Refusal(`media "${id}" is still on the timeline`);
      if (!document.media.some((m) => m.id === id)) throw new Refusal(`no media "${id}"`);
      return { ...document, media: document.media.filter((m) => m.id !== id) };
    }
    case 'setSequenceFormat': return setSequenceFormat(document, command);
    default: {
      const type: unknown = (command as { type?: unknown }).type;
      if (typeof type !== 'string' || !SEQUENCE_COMMAND_TYPES.has(type)) throw new Error(`unknown edit command type "${String(type)}"`);
      return inSequence(document, command);
    }
  }
}

function restore(document: ProjectDocument, command: RestoreCommand): ProjectDocument {
  const table = new Map<string, Sequence>();
  for (const s of document.sequences) table.set(s.id, s);
  for (const s of command.sequences) table.set(s.id, s);
  const order = command.order ?? document.sequences.map((s) => s.id);
  const sequences = order.map((id) => {
    const found = table.get(id);
    if (found === undefined) throw new Refusal(`no sequence "${id}" to put back`);
    return found;
  });
  return { ...document, media: command.media ?? document.media, sequences };
}

function batch(document: ProjectDocument, commands: readonly EditCommand[]): ProjectDocument {
  if (commands.length === 0) throw new Refusal('needs at least one command');
  let result = document;
  commands.forEach((inner, i) => {
    try {
      result = applyCommand(result, inner);
    } catch (error) {
      if (error instanceof CommandError) throw new Refusal(`command ${i + 1} of ${commands.length} failed: ${error.message}`);
      throw error;
    }
  });
  return result;
}

function findSequence(document: ProjectDocument, id: string): Sequence {
  const found = document.sequences.find((s) => s.id === id);
  if (found === undefined) throw new Refusal(`no sequence "${id}"`);
  return found;
}

function setSequenceFormat(document: ProjectDocument, command: SetSequenceFormatCommand): ProjectDocument {
  const named = findSequence(document, command.sequenceId);
  if (named.compound) throw new Refusal("a compound clip's sequence takes the main sequence's format");
  const withNamed = inSequence(document, command);
  const { aspect, width, height, colourSpace } = command;
  return {
    ...withNamed,
    sequences: withNamed.sequences.map((s) =>
      s.compound ? { ...s, aspect, width, height, colourSpace: colourSpace ?? s.colourSpace } : s),
  };
}

function inSequence(document: ProjectDocument, command: SequenceCommand | CompoundCommand | SetSequenceFormatCommand): ProjectDocument {
  const sequence = findSequence(document, command.sequenceId);
  let result: ProjectDocument;
  if (COMPOUND_TYPES.has(command.type)) {
    result = applyCompoundCommand(document, sequence, command as CompoundCommand);
  } else {
    const next = applySequenceCommand(sequence, command as SequenceCommand | SetSequenceFormatCommand);
    result = next === sequence ? document : { ...document, sequences: document.sequences.map((s) => (s === sequence ? next : s)) };
  }
  const after = result.sequences.find((s) => s.id === sequence.id);
  if (after === undefined || after === sequence) return result;
  const checked = checkedSequence(result, sequence, after);
  return checked === after ? result : { ...result, sequences: result.sequences.map((s) => (s === after ? checked : s)) };
}

/** Pictures clamped to a source start of 0; tracks locked before the command kept as they were. */
function checkedSequence(document: ProjectDocument, before: Sequence, after: Sequence): Sequence {
  const images = new Set(document.media.filter((m) => m.kind === 'image').map((m) => m.id));
  let changed = false;
  const tracks = after.tracks.map((track): Track => {
    if (!track.clips.some((c) => c.kind === 'media' && c.sourceIn < 0 && images.has(c.mediaId))) return track;
    changed = true;
    return {
      ...track,
      clips: track.clips.map((c) => (c.kind === 'media' && c.sourceIn < 0 && images.has(c.mediaId) ? { ...c, sourceIn: 0 } : c)),
    };
  });
  for (const old of before.tracks) {
    if (!old.locked) continue;
    const now = tracks.find((t) => t.id === old.id);
    if (now === undefined) continue;
    const same = now.clips.length === old.clips.length && now.clips.every((c, i) => c === old.clips[i]);
    if (!same) refuseLocked(old);
  }
  return changed ? { ...after, tracks } : after;
}

/** Applies and validates a command, giving the new document and the command that undoes it. */
export function applyEdit(document: ProjectDocument, command: EditCommand): AppliedEdit {
  const project = applyCommand(document, command);
  const problems = validateProject(project);
  if (problems.length > 0) {
    throw new CommandError(command.type, `${INVALID_RESULT}${problems.map((p) => `\n- ${p}`).join('')}`);
  }
  const kept = new Set(project.sequences);
  const oldIds = document.sequences.map((s) => s.id);
  const newIds = project.sequences.map((s) => s.id);
  const reordered = oldIds.length !== newIds.length || oldIds.some((id, i) => id !== newIds[i]);
  const inverse: RestoreCommand = {
    type: 'restore',
    sequences: document.sequences.filter((s) => !kept.has(s)),
    media: project.media === document.media ? null : document.media,
    ...(reordered ? { order: oldIds } : {}),
  };
  return { project, inverse };
}
