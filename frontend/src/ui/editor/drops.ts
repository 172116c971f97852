// The drags the panels start and the timeline's lanes take: one data type per kind of card, and the
// drop registry, where each panel says, for its own type, what a drop of its card at a lane's frame does.
import type { TimelineViewStore } from '../../model/timeline/viewState';
import type { TimelineActionSet } from './actions';
import type { TimelineEdits } from './TimelineView';

export const MEDIA_TYPE = 'application/x-durira-media';
export const TRANSITION_TYPE = 'application/x-durira-transition';
export const TEXT_TYPE = 'application/x-durira-text';
export const SOUND_TYPE = 'application/x-durira-sound';
export const STICKER_TYPE = 'application/x-durira-sticker';

/** Where a card was dropped, and what the handler may run its edit through. */
export interface DropPlace {
  /** The track of the lane under the pointer, else the last track; null when the sequence has none. */
  readonly trackId: string | null;
  /** The sequence frame under the pointer. */
  readonly frame: number;
  readonly view: TimelineViewStore;
  readonly edits: TimelineEdits;
  readonly actions: TimelineActionSet;
}

/** Runs the drop of one card; `data` is what the drag carried under the handler's type. */
export type DropHandler = (data: string, at: DropPlace) => void;

const handlers = new Map<string, DropHandler>();

/** Makes the lanes take drags of `type`; a later handler for the same type replaces the earlier one. */
export function registerDrop(type: string, handler: DropHandler): () => void {
  handlers.set(type, handler);
  return () => {
    if (handlers.get(type) === handler) handlers.delete(type);
  };
}

/** The types the lanes take, in the order they were registered. */
export function dropTypes(): readonly string[] {
  return [...handlers.keys()];
}

/** The handler for the first registered type among a drag's types, or null when none is taken. */
export function dropHandlerFor(types: readonly string[]): { readonly type: string; readonly handler: DropHandler } | null {
  for (const [type, handler] of handlers) if (types.includes(type)) return { type, handler };
  return null;
}
