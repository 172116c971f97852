// The sticker panel's and the timeline's way to add a sticker or recolour an icon: one at a time, with the
// panel's messages, the recent list and the new clip selected.

import { timecode } from '../../model/timeline/timecode';
import type { TimelineViewStore } from '../../model/timeline/viewState';
import { isStickerId, readStickerPayload, STICKER_FAVOURITES_KEY, type StickerEntry } from '../../model/stickers/stickers';
import { FavouritesStore } from '../../services/favouritesStore';
import { editorStore } from '../../services/editor';
import { addSticker, chosenIcon, recolourIcon } from '../../services/stickers/addSticker';
import { stickerPacks } from '../../services/stickers/stickerPacks';
import type { TimelineEdits } from '../editor/TimelineView';

export const STICKER_TEXTS = {
  adding: (name: string) => `Adding ${name}…`,
  added: (name: string, at: string) => `Added ${name} at ${at}.`,
  notAdded: (name: string, error: string) => `${name} could not be added: ${error}.`,
  remaking: (name: string) => `Making the ${name} icon again…`,
  recoloured: (name: string, colour: string) => `The ${name} icon is now ${colour}.`,
  notRemade: (name: string, error: string) => `The ${name} icon could not be made again: ${error}.`,
  locked: (name: string) => `The chosen ${name} icon is on a locked track: unlock it to change its colour.`,
};

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

let favourites: FavouritesStore | null = null;

/** Favourite and recent stickers, shared by the panel and drops. */
export function stickerFavourites(): FavouritesStore {
  favourites ??= new FavouritesStore(STICKER_FAVOURITES_KEY, isStickerId, typeof localStorage === 'undefined' ? null : localStorage);
  return favourites;
}

let working = false;

/** Runs one add or recolour; a second one asked for meanwhile is refused. */
async function once<T>(work: () => Promise<T>): Promise<T | null> {
  if (working) return null;
  working = true;
  try {
    return await work();
  } finally {
    working = false;
  }
}

export interface StickerPlace {
  readonly frame: number;
  readonly trackId: string | null;
  readonly colour: string;
}

/** Adds the sticker, telling its progress through `say`; the new clip id or null. */
export function addStickerAt(sticker: StickerEntry, place: StickerPlace, view: TimelineViewStore, edits: TimelineEdits, say: (text: string) => void): Promise<string | null> {
  return once(async () => {
    const session = editorStore.getState().session;
    if (session === null) return null;
    say(STICKER_TEXTS.adding(sticker.name));
    try {
      const clipId = await addSticker(session, sticker, { ...place, execute: (command) => edits.execute(command) });
      if (clipId === null) return null;
      stickerFavourites().used(sticker.id);
      view.getState().select([clipId]);
      const sequence = session.sequence;
      say(STICKER_TEXTS.added(sticker.name, timecode(Math.max(0, Math.round(place.frame)), sequence.fps.numerator / sequence.fps.denominator)));
      return clipId;
    } catch (error) {
      say(STICKER_TEXTS.notAdded(sticker.name, message(error)));
      return null;
    }
  });
}

/** Redraws the chosen coloured icon in `colour`; whether a change was made. */
export function recolourChosen(clipId: string, colour: string, icons: readonly StickerEntry[], edits: TimelineEdits, say: (text: string) => void): Promise<boolean | null> {
  return once(async () => {
    const session = editorStore.getState().session;
    const chosen = session === null ? null : chosenIcon(session, clipId);
    if (session === null || chosen === null) return false;
    if (chosen.track.locked) {
      say(STICKER_TEXTS.locked(chosen.name));
      return false;
    }
    say(STICKER_TEXTS.remaking(chosen.name));
    try {
      const changed = await recolourIcon(session, clipId, colour, icons, (command) => edits.execute(command));
      say(changed ? STICKER_TEXTS.recoloured(chosen.name, colour.toLowerCase()) : '');
      return changed;
    } catch (error) {
      say(STICKER_TEXTS.notRemade(chosen.name, message(error)));
      return false;
    }
  });
}

/** A sticker card dropped on a lane: ignored unless its id and colour follow the rules and the sticker exists. */
export async function dropStickerCard(card: string, trackId: string, frame: number, view: TimelineViewStore, edits: TimelineEdits): Promise<void> {
  const payload = readStickerPayload(card);
  if (payload === null) return;
  const index = await stickerPacks.index().catch(() => null);
  const sticker = index?.stickers.find((s) => s.id === payload.id);
  if (sticker === undefined) return;
  const say = (text: string) => view.getState().setStatus(text === '' ? null : text, 'note');
  await addStickerAt(sticker, { frame, trackId: trackId === '' ? null : trackId, colour: payload.colour }, view, edits, say);
}
