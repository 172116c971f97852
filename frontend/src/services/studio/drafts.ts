// A studio's draft as it is kept in the project: {"version": 1, "draft": {...}} in JSON's compact form,
// read back over the studio's default draft, and written 300 ms after the last change.

import type { StudioHost } from './host';

export const DRAFT_VERSION = 1;
export const DRAFT_DELAY_MS = 300;

type Draft = Record<string, unknown>;

/** The stored text of a draft. */
export function draftText(draft: object): string {
  return JSON.stringify({ version: DRAFT_VERSION, draft });
}

/** The default draft overlaid with the stored draft's keys; anything unreadable gives the default draft. */
export function draftFromText<D extends object>(text: string | null, defaults: D, check: (draft: D) => D = (d) => d): D {
  if (text === null) return defaults;
  let state: unknown;
  try {
    state = JSON.parse(text);
  } catch {
    return defaults;
  }
  if (typeof state !== 'object' || state === null || Array.isArray(state)) return defaults;
  const { version, draft } = state as { version?: unknown; draft?: unknown };
  if (version !== DRAFT_VERSION || typeof draft !== 'object' || draft === null || Array.isArray(draft)) return defaults;
  return check({ ...defaults, ...(draft as Draft) } as D);
}

/** Reads a studio's draft; a failed read leaves the default draft. */
export async function loadDraft<D extends object>(host: Pick<StudioHost, 'readState'>, studio: string, defaults: D, check?: (draft: D) => D): Promise<D> {
  try {
    return draftFromText(await host.readState(studio), defaults, check);
  } catch {
    return defaults;
  }
}

/** Writes a studio's draft a while after its last change; failed writes are dropped. */
export class DraftKeeper {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private pending: object | null = null;

  constructor(
    private readonly host: Pick<StudioHost, 'writeState'>,
    private readonly studio: string,
    private readonly delayMs = DRAFT_DELAY_MS,
  ) {}

  /** The draft changed: it is written once no change has come for the delay. */
  changed(draft: object): void {
    this.pending = draft;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.flush(), this.delayMs);
  }

  /** Writes a waiting draft now. */
  flush(): Promise<void> {
    clearTimeout(this.timer);
    this.timer = undefined;
    const draft = this.pending;
    this.pending = null;
    if (draft === null) return Promise.resolve();
    return this.host.writeState(draftText(draft), this.studio).then(() => undefined, () => undefined);
  }

  /** A new draft: a waiting write is dropped and the stored draft deleted. */
  discard(): Promise<void> {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.pending = null;
    return this.host.writeState(null, this.studio).then(() => undefined, () => undefined);
  }

  /** Drops a waiting write. */
  dispose(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.pending = null;
  }
}
