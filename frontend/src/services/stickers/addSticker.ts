// Adding a sticker: its SVG drawn once into a 2160 × 2160 PNG, kept as made media in the project and placed
// as a picture clip at a fifth of its size; recolouring redraws a kept icon and points its clip at the new file.

import { displayName } from '../../model/media/cacheRules';
import type { MediaClip, MediaRef, Track } from '../../model/document/project';
import type { EditCommand } from '../../model/edit';
import { placeStickerCommand, RECOLOUR_ICON_LABEL } from '../../model/stickers/placeSticker';
import {
  isIconId, readIconFileName, sizedStickerSvg, stickerFileName, STICKER_SIZE, type StickerEntry,
} from '../../model/stickers/stickers';
import { keepMadeBytes } from '../media/madeMedia';
import type { EditorProject } from '../project/editorProject';
import { newId } from '../project/ids';
import { stickerPacks, type StickerPacks } from './stickerPacks';

export const NO_CANVAS = 'there is no canvas to draw the sticker on';
export const NOT_KEPT = 'its picture could not be kept in the project';

/** Draws SVG text into a PNG of `size` × `size` pixels. */
export async function drawSvgPng(svg: string, size: number): Promise<Uint8Array> {
  const image = new Image(size, size);
  image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  await image.decode();
  const canvas = typeof OffscreenCanvas === 'undefined' ? null : new OffscreenCanvas(size, size);
  const context = canvas?.getContext('2d') ?? null;
  if (canvas === null || context === null) throw new Error(NO_CANVAS);
  context.drawImage(image, 0, 0, size, size);
  const blob = await canvas.convertToBlob({ type: 'image/png' });
  return new Uint8Array(await blob.arrayBuffer());
}

/** The sticker kept as project media: drawn from its pack picture, icons in `colour`. */
export async function keepStickerPicture(session: EditorProject, sticker: StickerEntry, colour: string, packs: StickerPacks = stickerPacks): Promise<MediaRef> {
  const icon = isIconId(sticker.id);
  const svg = sizedStickerSvg(await packs.picture(sticker), STICKER_SIZE, icon ? colour : null);
  const png = await drawSvgPng(svg, STICKER_SIZE);
  const media = await keepMadeBytes(session, stickerFileName(sticker, colour), png);
  if (media === null) throw new Error(NOT_KEPT);
  return media;
}

export interface StickerAdding {
  readonly frame: number;
  readonly trackId?: string | null;
  readonly colour: string;
  readonly execute: (command: EditCommand) => boolean;
}

/** The new clip's id, or null when the edit was refused. */
export async function addSticker(session: EditorProject, sticker: StickerEntry, adding: StickerAdding, packs: StickerPacks = stickerPacks): Promise<string | null> {
  const media = await keepStickerPicture(session, sticker, adding.colour, packs);
  const placed = placeStickerCommand({ sequence: session.sequence, media, frame: adding.frame, trackId: adding.trackId, newId });
  return adding.execute(placed.command) ? placed.clipId : null;
}

/** The coloured icon a clip shows, with its track's lock, or null when the clip is not one. */
export function chosenIcon(session: EditorProject, clipId: string): { name: string; colour: string; track: Track; clip: MediaClip } | null {
  for (const track of session.sequence.tracks) {
    const clip = track.clips.find((c) => c.id === clipId);
    if (clip === undefined) continue;
    if (clip.kind !== 'media') return null;
    const media = session.project.media.find((m) => m.id === clip.mediaId);
    const icon = media === undefined ? null : readIconFileName(displayName(media.path));
    return icon === null ? null : { ...icon, track, clip };
  }
  return null;
}

/** Redraws the chosen icon in `colour` and points its clip at the new file; whether a change was made. */
export async function recolourIcon(
  session: EditorProject, clipId: string, colour: string, icons: readonly StickerEntry[], execute: (command: EditCommand) => boolean, packs: StickerPacks = stickerPacks,
): Promise<boolean> {
  const chosen = chosenIcon(session, clipId);
  const wanted = colour.toLowerCase();
  if (chosen === null || chosen.track.locked || chosen.colour === wanted) return false;
  const sticker = icons.find((s) => isIconId(s.id) && s.name === chosen.name);
  if (sticker === undefined) return false;
  const media = await keepStickerPicture(session, sticker, wanted, packs);
  if (media.id === chosen.clip.mediaId) return false;
  const sequenceId = session.sequence.id;
  const command: EditCommand = {
    type: 'batch',
    label: RECOLOUR_ICON_LABEL,
    commands: [
      { type: 'deleteClips', sequenceId, clipIds: [clipId] },
      { type: 'insertClip', sequenceId, trackId: chosen.track.id, clip: { ...chosen.clip, mediaId: media.id } },
    ],
  };
  return execute(command);
}
