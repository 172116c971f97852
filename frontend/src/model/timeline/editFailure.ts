// The sentence the timeline's status line shows for an edit the history refused.

import { CommandError } from '../edit/commandError';

const SENTENCES: readonly [readonly string[], string][] = [
  [['cannot follow'], 'The sound linked to a clip that would move has no room to follow it. Make room, or delete without closing the gap.'],
  [['overlap'], 'There is no room there: clips on a track cannot overlap.'],
  [['locked'], 'That track is locked. Unlock it to edit it.'],
  [['shorter than one frame'], 'A clip cannot be shorter than one frame.'],
  [['before its source', 'past its source', 'source'], "The clip's media does not go any further."],
  [['before the sequence'], 'Clips cannot start before the sequence does.'],
  [['shows itself'], 'A compound clip cannot go inside itself.'],
  [['lies among them'], 'Another clip on that track lies between the ones chosen: choose it too, or move it out of the way.'],
];

export const DID_NOT_WORK = 'That edit did not work: ';

/** A refused edit as a sentence: a known reason in plain words, else the reason itself. */
export function editFailure(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  for (const [parts, sentence] of SENTENCES) if (parts.some((p) => text.includes(p))) return sentence;
  if (error instanceof CommandError) return DID_NOT_WORK + error.reason;
  // A command error passed on as its text, "{type}: {reason}", loses its type the same way.
  const reason = /^[a-z][A-Za-z]*: /.exec(text);
  return DID_NOT_WORK + (reason === null ? text : text.slice(reason[0].length));
}
