// The refusal of an edit command: "{type}: {reason}", with the refused type kept in `command`.

import type { Track } from '../document/project';

export class CommandError extends Error {
  readonly command: string;
  readonly reason: string;

  constructor(command: string, reason: string) {
    super(`${command}: ${reason}`);
    this.name = 'CommandError';
    this.command = command;
    this.reason = reason;
  }
}

/** A refusal raised inside a command's rules; the command layer adds the type. */
export class Refusal extends Error {
  constructor(reason: string) {
    super(reason);
    this.name = 'Refusal';
  }
}

export function refuse(reason: string): never {
  throw new Refusal(reason);
}

/** Refuses an edit of a locked track, named by its name or, when it has none, its id. */
export function refuseLocked(track: Pick<Track, 'id' | 'name'>): never {
  refuse(`track "${track.name === '' ? track.id : track.name}" is locked`);
}

/** Refuses a value that is not a whole number of at least `lowest`. */
export function wholeFrom(name: string, value: unknown, lowest: number): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < lowest) {
    refuse(`${name} should be a whole number from ${lowest}, got ${String(value)}`);
  }
  return value;
}
