// The lanes' side of the panels' drags: a drag of a registered type is taken, and its drop runs the
// panel's handler at the frame under the pointer on that lane's track.
import { useMemo, type DragEvent, type RefObject } from 'react';
import type { Sequence } from '../../model/document/project';
import { xFrame } from '../../model/timeline/scale';
import { editorStore } from '../../services/editor';
import { createTimelineActions } from '../editor/actions';
import { dropHandlerFor } from '../editor/drops';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import type { TrackRow } from './timelineLayout';

interface DropOptions {
  readonly sequence: Sequence;
  readonly rows: readonly TrackRow[];
  readonly lanes: RefObject<HTMLDivElement | null>;
}

const session = () => editorStore.getState().session;

export function useDrops({ sequence, rows, lanes }: DropOptions) {
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const actions = useMemo(() => createTimelineActions({ view, session }), [view]);

  const onDragOver = (event: DragEvent<HTMLDivElement>) => {
    if (dropHandlerFor(event.dataTransfer.types) === null) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  };

  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    const taken = dropHandlerFor(event.dataTransfer.types);
    if (taken === null) return;
    event.preventDefault();
    const box = lanes.current!.getBoundingClientRect();
    const y = event.clientY - box.top;
    const index = rows.findIndex((row) => y >= row.top && y < row.top + row.height);
    const track = sequence.tracks[index < 0 ? sequence.tracks.length - 1 : index];
    const frame = xFrame(event.clientX - box.left, view.getState().zoom);
    taken.handler(event.dataTransfer.getData(taken.type), { trackId: track?.id ?? null, frame, view, edits, actions });
  };

  return { onDragOver, onDrop };
}
