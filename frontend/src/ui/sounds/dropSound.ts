// A sound card dropped on a lane: an effect is kept as a WAV first; then the clip goes at the drop frame,
// preferring the drop's track, and becomes the selection.
import { soundEffect } from '../../model/sound/soundEffects';
import { readSoundPayload } from '../../model/sound/soundShelves';
import type { TimelineViewStore } from '../../model/timeline/viewState';
import { keepMadeWav } from '../../services/media/madeMedia';
import { editorStore } from '../../services/editor';
import { soundEffectSamples } from '../../services/sound/soundEffectSynth';
import type { TimelineEdits } from '../editor/TimelineView';
import { placeSound } from './placeAtPlayhead';
import { soundFavourites } from './soundFavourites';

export async function dropSoundCard(card: string, trackId: string, frame: number, view: TimelineViewStore, edits: TimelineEdits): Promise<void> {
  const payload = readSoundPayload(card);
  const session = editorStore.getState().session;
  if (payload === null || session === null) return;
  const status = view.getState();
  if ('media' in payload) {
    const media = session.project.media.find((m) => m.id === payload.media);
    if (media === undefined || !session.ready(media)) return;
    const placed = placeSound(session, edits, media, frame, { trackId });
    if (placed !== null) status.select([placed.clipId]);
    return;
  }
  const effect = soundEffect(payload.effect);
  if (effect === undefined) return;
  status.setStatus(`Adding ${effect.name}…`, 'note');
  try {
    const { left, right, rate } = await soundEffectSamples(effect.key);
    const media = await keepMadeWav(session, `${effect.name}.wav`, [left, right], rate, 16);
    if (media === null) {
      view.getState().setStatus(`${effect.name} could not be added.`, 'refusal');
      return;
    }
    const placed = placeSound(session, edits, media, frame, { trackId });
    if (placed === null) return;
    soundFavourites().used(effect.key);
    view.getState().setStatus(null);
    view.getState().select([placed.clipId]);
  } catch (error) {
    view.getState().setStatus(`${effect.name} could not be added: ${error instanceof Error ? error.message : String(error)}.`, 'refusal');
  }
}
