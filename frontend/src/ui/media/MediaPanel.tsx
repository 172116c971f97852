// The Media tab: every media file of the open project with its thumbnail, kind, length and size, its
// conversion or proxy state, and the Import button. Rows ready for editing can be dragged onto the
// timeline.
import { Film, Image, Music, Plus, type IconNode } from 'lucide';
import { useEffect, useState, useSyncExternalStore, type DragEvent } from 'react';
import type { Event } from '../../base/lifecycle';
import { displayName, mediaFacts, proxyStatus } from '../../model/media/cacheRules';
import type { MediaRef } from '../../model/document/project';
import { conversionStatus, type ConversionQueue } from '../../services/media/conversionQueue';
import type { ProxyMaker } from '../../services/media/proxyMaker';
import { conversions, editorStore, proxies, useEditor, useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import { Button, EmptyState, Icon, IconButton } from '../kit';
import { addMediaAt } from '../editor/addAtPlayhead';
import { MEDIA_TYPE, registerDrop } from '../editor/drops';
import { useTimelineEdits } from '../editor/TimelineView';

export const NOT_PROJECT_MEDIA = 'That is not media of this project, so nothing was added.';

/** A file's row dropped on a lane: its clips at that frame, on that track when they fit there. */
registerDrop(MEDIA_TYPE, (id, { trackId, frame, view, edits }) => {
  const session = editorStore.getState().session;
  const media = session?.project.media.find((m) => m.id === id.trim());
  if (session === null || media === undefined) view.getState().setStatus(NOT_PROJECT_MEDIA, 'refusal');
  else addMediaAt(session, media, frame, trackId, edits);
});

const KIND_ICONS: Record<MediaRef['kind'], IconNode> = { video: Film, audio: Music, image: Image };

interface PathStates<S> {
  readonly onChange: Event<void>;
  stateOf(path: string): S | undefined;
}

const never: Event<void> = () => () => {};

/** The path's state in the source, redrawn when it changes; each change makes a new state. */
function usePathState<S>(source: PathStates<S> | null, path: string): S | undefined {
  return useSyncExternalStore(source?.onChange ?? never, () => source?.stateOf(path));
}

/** What a row shows of the project, as one text, so that the list redraws when any of it changes. */
const rowFacts = (session: EditorProject | null) =>
  session === null
    ? ''
    : session.project.media.map((m) => `${m.id}:${session.thumbStamp(m.id)}:${session.ready(m)}:${session.probe(m.id) === undefined}`).join('|');

export function MediaPanel() {
  const busy = useEditor((s) => s.busy);
  const lastImport = useEditor((s) => s.lastImport);
  const importDialog = useEditor((s) => s.importDialog);
  const session = useProject((s) => s);
  useProject(rowFacts);
  const media = useProject((s) => s?.project.media ?? []);
  const queue = conversions.queue();
  const maker = proxies.current();

  const refused = lastImport.filter((o) => o.kind === 'refused');
  const importButton = (
    <Button onClick={() => void importDialog()} disabled={busy !== null}>
      Import
    </Button>
  );
  return (
    <div className="media-panel">
      <div className="media-import">
        {importButton}
        <p className="media-hint">Or drop files anywhere on the window.</p>
      </div>
      {busy?.startsWith('Importing') && (
        <p className="media-notice" role="status">
          {busy}…
        </p>
      )}
      {refused.length > 0 && (
        <ul className="media-refused" aria-label="Files not imported">
          {refused.map((o, i) => (
            <li key={i}>{`${o.name}: ${o.kind === 'refused' ? o.reason : ''}.`}</li>
          ))}
        </ul>
      )}
      {session === null || media.length === 0 ? (
        <EmptyState
          title="No media yet"
          description="Videos, sounds and pictures you import appear here, ready to drag onto the timeline."
          action={importButton}
        />
      ) : (
        <ul className="media-list" aria-label="Media">
          {media.map((m) => (
            <MediaRow key={m.id} media={m} session={session} queue={queue} maker={maker} stamp={session.thumbStamp(m.id)} />
          ))}
        </ul>
      )}
    </div>
  );
}

interface RowProps {
  readonly media: MediaRef;
  readonly session: EditorProject;
  readonly queue: ConversionQueue | null;
  readonly maker: ProxyMaker | null;
  readonly stamp: number;
}

function MediaRow({ media, session, queue, maker, stamp }: RowProps) {
  const thumbnail = useThumbnail(session, media, stamp);
  const ready = session.ready(media);
  const name = displayName(media.path);
  const conversion = usePathState(queue, media.path);
  const proxy = usePathState(maker, media.path);
  const failed = ready ? proxy?.kind === 'failed' : conversion?.kind === 'failed';
  const status = ready ? proxyStatus(proxy) : conversionStatus(conversion);
  const edits = useTimelineEdits();

  const onDragStart = (event: DragEvent<HTMLLIElement>) => {
    event.dataTransfer.setData(MEDIA_TYPE, media.id);
    event.dataTransfer.effectAllowed = 'copy';
  };
  return (
    <li className="media-row" data-media-id={media.id} draggable={ready} onDragStart={ready ? onDragStart : undefined}>
      <div className="media-picture">
        {thumbnail !== null ? <img src={thumbnail} alt="" /> : <Icon icon={KIND_ICONS[media.kind]} size={24} />}
      </div>
      <div className="media-text">
        <p className="media-name" title={name}>
          {name}
        </p>
        <p className="media-facts">{mediaFacts(media.kind, media.durationSeconds, session.probe(media.id))}</p>
        {status !== null && (
          <p className={failed ? 'media-status media-status-failed' : 'media-status'} title={failed ? status : undefined}>
            {status}
            {!ready && conversion?.kind === 'failed' && (
              <Button size="sm" variant="outline" onClick={() => queue?.retry(media.path)}>
                Try again
              </Button>
            )}
          </p>
        )}
      </div>
      <IconButton size="sm" label={`Add ${name} to the timeline`} icon={Plus} disabled={!ready} onClick={() => edits.addAtPlayhead(media)} />
    </li>
  );
}

/** An object URL of the stored thumbnail, asked again when the stamp changes, revoked when done. */
function useThumbnail(session: EditorProject, media: MediaRef, stamp: number): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    let gone = false;
    let shown: string | null = null;
    void session.thumbnailUrl(media).then((made) => {
      if (made === null) return;
      if (gone) URL.revokeObjectURL(made);
      else {
        shown = made;
        setUrl(made);
      }
    });
    return () => {
      gone = true;
      if (shown !== null) URL.revokeObjectURL(shown);
    };
  }, [session, media, stamp]);
  return url;
}
