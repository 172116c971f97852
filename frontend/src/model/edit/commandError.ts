// The refusal of an edit command: "{type}: {reason}", with the refused type kept in `command`.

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

/** Refuses a value that is not a whole number of at least `lowest`. */
export function wholeFrom(name: string, value: unknown, lowest: number): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < lowest) {
    refuse(`${name} should be a whole number from ${lowest}, got ${String(value)}`);
  }
  return value;
}
