// What the lanes accept from the panels' drags: a transition, a text preset, a sound card, a sticker
// card, or a media id, each placed at the frame under the pointer on that lane.
import type { DragEvent, RefObject } from 'react';
import type { Sequence } from '../../model/document/project';
import { xFrame } from '../../model/timeline/scale';
import { editorStore } from '../../services/editor';
import { addMediaAt } from './addAtPlayhead';
import type { TrackRow } from './Timeline';
import { useTimelineActions } from './timelineActions';
import { useTimelineEdits, useTimelineViewStore } from './TimelineView';

export const MEDIA_TYPE = 'application/x-durira-media';
export const TRANSITION_TYPE = 'application/x-durira-transition';
export const TEXT_TYPE = 'application/x-durira-text';
export const SOUND_TYPE = 'application/x-durira-sound';
export const STICKER_TYPE = 'application/x-durira-sticker';
export const DROP_TYPES = [MEDIA_TYPE, TRANSITION_TYPE, TEXT_TYPE, SOUND_TYPE, STICKER_TYPE];

export const DROP_REFUSALS = {
  transitionOffClip: 'Drop a transition on a clip: it goes on the edge nearest where it lands.',
  notMedia: 'That is not media of this project, so nothing was added.',
  notTextLook: 'That is not a text look this version knows, so nothing was added.',
  transitions: 'Transitions cannot be dropped on the timeline in this version of Durira.',
  texts: 'Texts cannot be dropped on the timeline in this version of Durira.',
  sounds: 'Sounds from the library cannot be placed in this version of Durira.',
  stickers: 'Stickers cannot be placed in this version of Durira.',
};

interface DropOptions {
  readonly sequence: Sequence;
  readonly rows: readonly TrackRow[];
  readonly lanes: RefObject<HTMLDivElement | null>;
}

const accepted = (event: DragEvent) => DROP_TYPES.some((type) => event.dataTransfer.types.includes(type));

export function useDrops({ sequence, rows, lanes }: DropOptions) {
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const actions = useTimelineActions();

  const onDragOver = (event: DragEvent<HTMLDivElement>) => {
    if (!accepted(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  };

  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    if (!accepted(event)) return;
    event.preventDefault();
    const box = lanes.current!.getBoundingClientRect();
    const y = event.clientY - box.top;
    const index = rows.findIndex((row) => y >= row.top && y < row.top + row.height);
    const track = sequence.tracks[index < 0 ? sequence.tracks.length - 1 : index];
    const frame = xFrame(event.clientX - box.left, view.getState().zoom);
    const data = event.dataTransfer;
    const v = view.getState();
    const trackId = track?.id ?? null;
    const transition = data.getData(TRANSITION_TYPE).trim();
    if (data.types.includes(TRANSITION_TYPE)) {
      const onClip = track?.clips.some((c) => c.start <= frame && frame < c.start + c.duration) ?? false;
      if (!onClip || transition === '') v.setStatus(DROP_REFUSALS.transitionOffClip, 'refusal');
      else if (actions.dropTransition === undefined) v.setStatus(DROP_REFUSALS.transitions, 'refusal');
      else actions.dropTransition(transition, trackId!, frame);
      return;
    }
    if (data.types.includes(TEXT_TYPE)) {
      const preset = data.getData(TEXT_TYPE).trim();
      if (actions.dropText === undefined || preset === '') v.setStatus(DROP_REFUSALS.texts, 'refusal');
      else actions.dropText(preset, trackId ?? '', frame);
      return;
    }
    if (data.types.includes(SOUND_TYPE)) {
      if (actions.dropSound === undefined) v.setStatus(DROP_REFUSALS.sounds, 'refusal');
      else actions.dropSound(data.getData(SOUND_TYPE), trackId ?? '', frame);
      return;
    }
    if (data.types.includes(STICKER_TYPE)) {
      if (actions.dropSticker === undefined) v.setStatus(DROP_REFUSALS.stickers, 'refusal');
      else actions.dropSticker(data.getData(STICKER_TYPE), trackId ?? '', frame);
      return;
    }
    const session = editorStore.getState().session;
    const media = session?.project.media.find((m) => m.id === data.getData(MEDIA_TYPE).trim());
    if (session === null || media === undefined) {
      v.setStatus(DROP_REFUSALS.notMedia, 'refusal');
      return;
    }
    if (session.ready(media)) addMediaAt(session, media, frame, trackId, edits);
  };

  return { onDragOver, onDrop };
}
