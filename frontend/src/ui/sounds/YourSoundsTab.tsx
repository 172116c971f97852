// The project's sound files and the videos that have sound, each ready to go at the playhead.
import { Plus } from 'lucide';
import { useState, type DragEvent } from 'react';
import { displayName } from '../../model/media/cacheRules';
import type { MediaRef } from '../../model/document/project';
import { durationText } from '../../model/sound/recording';
import { editorStore, useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import { SOUND_TYPE } from '../editor/drops';
import { EmptyState, IconButton } from '../kit';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { placeSound } from './placeAtPlayhead';

const soundsOf = (session: EditorProject | null): MediaRef[] =>
  session === null ? [] : session.project.media.filter((m) => m.kind === 'audio' || (m.kind === 'video' && session.probe(m.id)?.hasAudio === true));

const listFacts = (session: EditorProject | null) =>
  soundsOf(session).map((m) => `${m.id}:${session?.ready(m)}`).join('|');

export function YourSoundsTab() {
  useProject(listFacts);
  const session = useProject((s) => s);
  const sounds = soundsOf(session);
  const edits = useTimelineEdits();
  const view = useTimelineViewStore();
  const [status, setStatus] = useState<string | null>(null);

  if (session === null || sounds.length === 0) {
    return <EmptyState title="No sounds yet" description="Sound files you import, and the sound of your videos, appear here." />;
  }
  const add = (media: MediaRef) => {
    const current = editorStore.getState().session;
    if (current === null) return;
    const name = displayName(media.path);
    const placed = placeSound(current, edits, media, view.getState().playhead);
    if (placed !== null) setStatus(`Added ${media.kind === 'video' ? `the sound of ${name}` : name} at ${placed.at}.`);
  };
  return (
    <div className="sounds-yours">
      {status !== null && <p className="sounds-status" role="status">{status}</p>}
      <ul className="sounds-list" aria-label="Your sounds">
        {sounds.map((media) => {
          const name = displayName(media.path);
          const ready = session.ready(media);
          const what = media.kind === 'video' ? 'Its sound' : 'Sound';
          const facts = media.durationSeconds === null ? what : `${what} · ${durationText(media.durationSeconds)}`;
          const onDragStart = (event: DragEvent) => {
            event.dataTransfer.setData(SOUND_TYPE, JSON.stringify({ media: media.id }));
            event.dataTransfer.effectAllowed = 'copy';
          };
          return (
            <li key={media.id} className="sounds-row" draggable={ready} onDragStart={ready ? onDragStart : undefined}>
              <span className="sounds-row-text">
                <span className="sounds-name">{name}</span>
                <span className="sounds-facts">{facts}</span>
              </span>
              <IconButton
                size="sm"
                icon={Plus}
                disabled={!ready}
                label={media.kind === 'video' ? `Use the sound of ${name}` : `Add ${name} at the playhead`}
                onClick={() => add(media)}
              />
            </li>
          );
        })}
      </ul>
    </div>
  );
}
