// Stock videos: a subject or a search over the connected Pexels and Pixabay accounts, their results
// merged in the open sequence's shape, and a chosen clip downloaded into the project and put at the
// playhead beneath every picture, filling the frame, in one undo step.
import { memo, useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { PROVIDERS } from '../../model/providers/catalogue';
import {
  LOOKING, NO_FILE, NO_LIBRARY, NO_MATCH, PER_PAGE, MIN_SECONDS, STOPPED, SUBJECTS, addStockCommand, credit, mergeResults, notAdded,
  searchFailed, seconds, shapeOf, stockFileName, type Shape,
} from '../../model/stock/stockPanel';
import { timecode } from '../../model/timeline/timecode';
import { useProject } from '../../services/editor';
import { openLink } from '../../services/providers/links';
import type { StockAdapter, StockClip } from '../../services/providers/media/stock';
import { newId } from '../../services/project/ids';
import { useStudioHost } from '../../services/studio/host';
import { AccountsScreen } from '../accounts/AccountsScreen';
import { Button, Chip, Input } from '../kit';
import { useTimelineViewStore } from '../editor/TimelineView';
import { Thumbnails, thumbKey } from './thumbnails';
import './stockPanel.css';

export const PROVIDER_SITES: Readonly<Record<string, string>> = { pexels: 'https://www.pexels.com/', pixabay: 'https://pixabay.com/' };
const UNDOWNLOADABLE = 'it could not be downloaded';
const UNIMPORTABLE = 'it could not be brought into the project';

type Search = { state: 'searching' } | { state: 'done'; clips: StockClip[]; problems: string[] } | { state: 'failed'; message: string };

const messageOf = (failure: unknown): string => (failure instanceof Error ? failure.message : typeof failure === 'string' ? failure : String(failure));
const titleOf = (adapter: StockAdapter) => adapter.descriptor.title;

/** A provider's failure as "{title}: {message}", its own id taken off the message's front. */
function problem(adapter: StockAdapter, failure: unknown): string {
  const text = messageOf(failure);
  const prefix = `${adapter.descriptor.id}: `;
  return `${titleOf(adapter)}: ${text.startsWith(prefix) ? text.slice(prefix.length) : text}`;
}

/**
 * Every adapter's search at once; their lists merged (each at most as long as asked for). `onList` hears
 * each list as it comes, before the others.
 */
export async function searchAll(
  adapters: readonly StockAdapter[], query: string, shape: Shape, signal: AbortSignal, onList: (clips: StockClip[]) => void = () => {},
): Promise<Search> {
  const settled = await Promise.allSettled(adapters.map(async (a) => {
    const clips = await a.search({ query, orientation: shape, minDuration: MIN_SECONDS, perPage: PER_PAGE, signal });
    if (Array.isArray(clips) && !signal.aborted) onList(clips);
    return clips;
  }));
  const problems: string[] = [];
  const lists: StockClip[][] = [];
  settled.forEach((outcome, at) => {
    if (outcome.status === 'fulfilled' && Array.isArray(outcome.value)) lists.push(outcome.value.slice(0, PER_PAGE));
    else problems.push(problem(adapters[at], outcome.status === 'rejected' ? outcome.reason : 'the answer held no clips'));
  });
  if (lists.length === 0 && problems.length > 0) return { state: 'failed', message: searchFailed(problems) };
  return { state: 'done', clips: mergeResults(lists), problems };
}

interface Download {
  readonly credit: string;
  readonly percent: number | null;
}

export function StockPanel() {
  const host = useStudioHost();
  const session = useProject((s) => s);
  const sequence = useProject((s) => s?.sequence ?? null);
  const view = useTimelineViewStore();
  const shape = shapeOf(sequence);
  const [adapters, setAdapters] = useState<StockAdapter[] | null>(null);
  const [accountsOpen, setAccountsOpen] = useState(false);
  const [subject, setSubject] = useState<string | null>(SUBJECTS[0].name);
  const [query, setQuery] = useState(SUBJECTS[0].query);
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState<Search>({ state: 'searching' });
  // The rows of the last results: kept, hidden, while the next search runs, then filled in place.
  const [rows, setRows] = useState<{ clips: StockClip[]; thumbs: Thumbnails } | null>(null);
  const [download, setDownload] = useState<Download | null>(null);
  const [note, setNote] = useState<{ text: string; failed: boolean } | null>(null);
  const stopper = useRef<AbortController | null>(null);

  const lookUp = useCallback(() => {
    let live = true;
    setAdapters(null);
    host.stock().then((found) => live && setAdapters(found), () => live && setAdapters([]));
    return () => void (live = false);
  }, [host]);
  useEffect(lookUp, [lookUp]);

  useEffect(() => {
    if (adapters === null || adapters.length === 0) return;
    const controller = new AbortController();
    // Each library's first shown thumbnail is asked as soon as its list comes, the rest in the merged order.
    const pictures = new Thumbnails((address, signal) => host.thumb(address, signal));
    setSearch({ state: 'searching' });
    void searchAll(adapters, query, shape, controller.signal, (list) => pictures.ask(mergeResults([list]).slice(0, 1))).then((found) => {
      if (controller.signal.aborted) return;
      if (found.state === 'done') {
        pictures.ask(found.clips);
        setRows({ clips: found.clips, thumbs: pictures });
      }
      setSearch(found);
    });
    return () => {
      controller.abort();
      pictures.dispose();
    };
  }, [host, adapters, query, shape]);

  const add = async (clip: StockClip) => {
    if (session === null || download !== null) return;
    const who = credit(clip);
    const address = clip.hdUrl || clip.previewUrl;
    if (!address) return setNote({ text: notAdded(NO_FILE), failed: true });
    const controller = new AbortController();
    stopper.current = controller;
    setNote(null);
    setDownload({ credit: who, percent: null });
    try {
      const file = await host.fetchClip(address, stockFileName(clip), (held, total) => {
        if (!controller.signal.aborted) setDownload({ credit: who, percent: total !== null && total > 0 ? Math.min(100, Math.floor((held / total) * 100)) : null });
      }, controller.signal);
      if (controller.signal.aborted) throw controller.signal.reason;
      if (file.error !== null || file.path === null) throw new Error(file.error ?? UNDOWNLOADABLE);
      const [outcome] = await session.addImported([file]);
      if (outcome === undefined || (outcome.kind !== 'added' && outcome.kind !== 'already')) {
        throw new Error(outcome?.kind === 'refused' && outcome.reason ? outcome.reason : UNIMPORTABLE);
      }
      const media = outcome.media;
      const probe = session.probe(media.id);
      const picture = probe?.width && probe.height ? { width: probe.width, height: probe.height } : clip.width > 0 && clip.height > 0 ? clip : null;
      const frame = view.getState().playhead;
      const added = addStockCommand(session.sequence, media, frame, picture, who, newId);
      if (!session.history.execute(added.command)) throw new Error(UNIMPORTABLE);
      view.getState().select([added.clipId]);
      const rate = session.sequence.fps.numerator / session.sequence.fps.denominator;
      setNote({ text: `Added ${seconds(clip)} by ${who} at ${timecode(Math.max(0, Math.round(frame)), rate)}, beneath every picture.`, failed: false });
    } catch (failure) {
      setNote(controller.signal.aborted ? { text: STOPPED, failed: false } : { text: notAdded(messageOf(failure)), failed: true });
    } finally {
      stopper.current = null;
      setDownload(null);
    }
  };

  // The rows keep one handler, so that a row redraws only when its own props change.
  const adding = useRef(add);
  adding.current = add;
  const onAdd = useCallback((clip: StockClip) => void adding.current(clip), []);

  const runTyped = () => {
    const text = typed.trim();
    if (text === '') return;
    setSubject(null);
    setQuery(text);
  };

  const accounts = <AccountsScreen open={accountsOpen} onOpenChange={(open) => {
    setAccountsOpen(open);
    if (!open) lookUp();
  }} />;

  if (adapters === null) return <div className="stock-panel"><p className="stock-note" role="status">{LOOKING}</p>{accounts}</div>;
  if (adapters.length === 0) {
    return (
      <div className="stock-panel">
        <p className="stock-note">{NO_LIBRARY}</p>
        <Button onClick={() => setAccountsOpen(true)}>Connect accounts…</Button>
        {accounts}
      </div>
    );
  }

  const providers = adapters.map((a) => PROVIDERS.find((p) => p.id === a.descriptor.id) ?? a.descriptor);
  return (
    <div className="stock-panel">
      <form className="stock-search" onSubmit={(event) => { event.preventDefault(); runTyped(); }}>
        <Input aria-label="Search stock videos" placeholder="Search: ocean, bokeh, city…" value={typed} onChange={(event) => setTyped(event.currentTarget.value)} />
        <Button type="submit" disabled={typed.trim() === ''}>Search</Button>
      </form>
      <div className="stock-subjects" role="group" aria-label="Subjects">
        {SUBJECTS.map((s) => (
          <Chip key={s.name} selected={subject === s.name} onClick={() => { setSubject(s.name); setQuery(s.query); }}>{s.name}</Chip>
        ))}
      </div>
      {download !== null && (
        <div className="stock-download" role="status">
          <span>{`Downloading ${download.credit}: ${download.percent === null ? '…' : `${download.percent}%`}`}</span>
          <Button variant="secondary" size="sm" onClick={() => stopper.current?.abort()}>Stop</Button>
        </div>
      )}
      {note !== null && <p className={note.failed ? 'stock-note stock-failed' : 'stock-note'} role={note.failed ? 'alert' : 'status'}>{note.text}</p>}
      {search.state === 'searching' && <p className="stock-note" role="status">Searching…</p>}
      {search.state === 'failed' && <p className="stock-note stock-failed" role="alert">{search.message}</p>}
      {search.state === 'done' && search.problems.length > 0 && (
        <ul className="stock-problems" aria-label="Problems">{search.problems.map((p) => <li key={p}>{p}</li>)}</ul>
      )}
      {search.state === 'done' && search.clips.length === 0 && <p className="stock-note">{NO_MATCH}</p>}
      {rows !== null && rows.clips.length > 0 && (
        <ul className="stock-results" aria-label="Stock videos" hidden={search.state !== 'done'}>
          {rows.clips.map((clip, at) => (
            // By place, so that the next results change the rows rather than make new ones.
            <StockRow key={at} clip={clip} thumbs={rows.thumbs} disabled={download !== null || session === null} onAdd={onAdd} />
          ))}
        </ul>
      )}
      <p className="stock-footer">
        Videos from{' '}
        {providers.map((p, i) => (
          <span key={p.id}>
            {i > 0 && (i === providers.length - 1 ? ' and ' : ', ')}
            <a href={PROVIDER_SITES[p.id]} onClick={(event) => { event.preventDefault(); void openLink(PROVIDER_SITES[p.id]).catch(() => {}); }}>{p.title}</a>
          </span>
        ))}
        , each downloaded into this project when chosen. Each clip on the timeline keeps its maker's name.
      </p>
      {accounts}
    </div>
  );
}

/** One result: its thumbnail once it came, its length and its credit. */
const StockRow = memo(function StockRow({ clip, thumbs, disabled, onAdd }: {
  clip: StockClip; thumbs: Thumbnails; disabled: boolean; onAdd: (clip: StockClip) => void;
}) {
  const key = thumbKey(clip);
  const thumb = useSyncExternalStore(useCallback((listener) => thumbs.subscribe(key, listener), [thumbs, key]), () => thumbs.get(key));
  const who = credit(clip);
  return (
    <li>
      <button type="button" className="stock-clip" aria-label={`Add ${seconds(clip)} by ${who}`} disabled={disabled} onClick={() => onAdd(clip)}>
        <span className="stock-thumb">{thumb !== undefined && <img src={thumb} alt="" data-clip={key} />}</span>
        <span className="stock-duration tabular">{seconds(clip)}</span>
        <span className="stock-credit">{who}</span>
      </button>
    </li>
  );
});
