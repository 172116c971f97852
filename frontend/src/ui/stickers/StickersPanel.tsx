// The Stickers tab: emoji and icons on shelves, with search, favourites, recent use, skin tones and the
// icon colour; a card's click adds its sticker at the playhead, a card dragged to a lane adds it there.
import { Star } from 'lucide';
import { useEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import {
  isIconColour, isIconId, readStickerChoices, searchStickers, shelfStickers, SKIN_TONES, STICKER_CHOICES_KEY, stickerPayload,
  storedStickers, withTone, type StickerChoices, type StickerEntry, type StickerIndex,
} from '../../model/stickers/stickers';
import { useProject } from '../../services/editor';
import { chosenIcon } from '../../services/stickers/addSticker';
import { stickerPacks } from '../../services/stickers/stickerPacks';
import { Button, IconButton, Input } from '../kit';
import { registerDrop, STICKER_TYPE } from '../editor/drops';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { useStore } from 'zustand';
import { addStickerAt, dropStickerCard, recolourChosen, stickerFavourites } from './stickerActions';

registerDrop(STICKER_TYPE, (card, { trackId, frame, view, edits }) => void dropStickerCard(card, trackId ?? '', frame, view, edits));

const PAGE = 120;
const SHELF_CHOICES = ['Favourites', 'Recent'] as const;
const EMPTY = { Favourites: 'Star a sticker to keep it here.', Recent: 'The stickers you use will show here.', search: 'No sticker matches that.' };

// The index is built once the page is idle after start, so the tab opens without waiting for it.
if (typeof requestIdleCallback === 'function') requestIdleCallback(() => void stickerPacks.index().catch(() => undefined));

/** One observer for every card: a card draws its picture once it comes within 300 pixels of the view. */
const nearWatchers = new Map<Element, () => void>();
let nearObserver: IntersectionObserver | null = null;

function watchNear(card: Element, onNear: () => void): () => void {
  if (typeof IntersectionObserver === 'undefined') {
    onNear();
    return () => undefined;
  }
  nearObserver ??= new IntersectionObserver((seen) => {
    for (const entry of seen) {
      if (!entry.isIntersecting) continue;
      nearWatchers.get(entry.target)?.();
      nearWatchers.delete(entry.target);
      nearObserver?.unobserve(entry.target);
    }
  }, { rootMargin: '300px' });
  nearWatchers.set(card, onNear);
  nearObserver.observe(card);
  return () => {
    nearWatchers.delete(card);
    nearObserver?.unobserve(card);
  };
}

const storage = () => (typeof localStorage === 'undefined' ? null : localStorage);

function storedChoices(): StickerChoices {
  try {
    return readStickerChoices(storage()?.getItem(STICKER_CHOICES_KEY) ?? null);
  } catch {
    return readStickerChoices(null);
  }
}

function keepChoices(choices: StickerChoices): void {
  try {
    storage()?.setItem(STICKER_CHOICES_KEY, JSON.stringify(choices));
  } catch {
    // a failing write is ignored
  }
}

export function StickersPanel() {
  const [index, setIndex] = useState<StickerIndex | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    stickerPacks.index().then(setIndex, (error: unknown) => setFailure(error instanceof Error ? error.message : String(error)));
    return () => stickerPacks.dropShelves();
  }, []);
  if (failure !== null) return <p className="library-empty" role="alert">The stickers could not be loaded: {failure}.</p>;
  if (index === null) return <p className="library-empty">Loading the stickers…</p>;
  return <StickerShelves index={index} />;
}

function StickerShelves({ index }: { index: StickerIndex }) {
  const session = useProject((s) => s);
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const selection = useStore(view, (s) => s.selection);
  const favourites = stickerFavourites();
  const stored = useStore(favourites.state);
  const [shelf, setShelf] = useState<string>(index.shelves[0].id);
  const [query, setQuery] = useState('');
  const [choices, setChoices] = useState(storedChoices);
  const [colourText, setColourText] = useState(choices.colour);
  const [status, setStatus] = useState<string | null>(null);
  const [limit, setLimit] = useState(PAGE);

  const choose = (next: StickerChoices) => {
    setChoices(next);
    keepChoices(next);
  };

  const shown = useMemo(() => {
    if (query.trim() !== '') return searchStickers(query, index.stickers);
    if (shelf === 'Favourites') return withTone(storedStickers(stored.favourites, index.stickers), choices.tone, index.stickers);
    if (shelf === 'Recent') return withTone(storedStickers(stored.recent, index.stickers), choices.tone, index.stickers);
    return shelfStickers(shelf as StickerEntry['shelf'], choices.tone, index.stickers);
  }, [index, query, shelf, stored, choices.tone]);
  useEffect(() => setLimit(PAGE), [query, shelf]);

  const toned = useMemo(() => new Set(index.stickers.flatMap((s) => (s.base !== undefined && s.base !== s.id ? [s.base] : []))), [index]);
  const chosenClip = selection.size === 1 ? [...selection][0] : null;
  const chosen = session !== null && chosenClip !== null ? chosenIcon(session, chosenClip) : null;
  const showTones = choices.tone !== 0 || shown.some((s) => toned.has(s.id) || (s.base !== undefined && toned.has(s.base)));
  const showColour = shelf === 'icons' || shown.some((s) => isIconId(s.id)) || chosen !== null;
  const colourValid = isIconColour(colourText);

  const say = (text: string) => setStatus(text === '' ? null : text);
  const add = (sticker: StickerEntry) =>
    void addStickerAt(sticker, { frame: view.getState().playhead, trackId: null, colour: choices.colour }, view, edits, say);

  const onColour = (text: string) => {
    setColourText(text);
    if (isIconColour(text)) choose({ ...choices, colour: text.toLowerCase() });
  };

  const emptyText = query.trim() !== '' ? EMPTY.search : shelf === 'Favourites' || shelf === 'Recent' ? EMPTY[shelf] : EMPTY.search;
  const remaining = shown.length - limit;

  return (
    <div className="catalogue-panel stickers-panel">
      <Input aria-label="Search stickers" type="search" placeholder="Search: heart, star, 👋" value={query} onChange={(e) => setQuery(e.currentTarget.value)} />
      <div className="library-shelves" role="group" aria-label="Sticker shelves">
        {[...SHELF_CHOICES.map((id) => ({ id, name: id })), ...index.shelves].map(({ id, name }) => (
          <Button key={id} size="sm" variant={id === shelf ? 'primary' : 'ghost'} aria-pressed={id === shelf} onClick={() => setShelf(id)}>
            {name}
          </Button>
        ))}
      </div>
      {(showTones || showColour) && (
        <div className="sticker-choices">
          {showTones && (
            <label>
              Skin tone
              <select value={choices.tone} onChange={(e) => choose({ ...choices, tone: Number(e.currentTarget.value) })}>
                {SKIN_TONES.map((name, tone) => <option key={name} value={tone}>{name}</option>)}
              </select>
            </label>
          )}
          {showColour && (
            <label>
              Icon colour
              <Input aria-label="Icon colour" value={colourText} aria-invalid={!colourValid} onChange={(e) => onColour(e.currentTarget.value)} />
            </label>
          )}
          {chosen !== null && chosenClip !== null && (
            <Button size="sm" disabled={!colourValid} onClick={() => void recolourChosen(chosenClip, choices.colour, index.stickers, edits, say)}>
              Make the chosen {chosen.name} icon this colour
            </Button>
          )}
        </div>
      )}
      {status !== null && <p className="library-status" role="status">{status}</p>}
      {shown.length === 0
        ? <p className="library-empty">{emptyText}</p>
        : (
          <ul className="sticker-cards" aria-label="Stickers">
            {shown.slice(0, limit).map((sticker) => (
              <StickerCard key={sticker.id} sticker={sticker} colour={choices.colour} starred={stored.favourites.includes(sticker.id)}
                disabled={session === null} onAdd={add} onStar={(s) => favourites.toggleFavourite(s.id)} />
            ))}
          </ul>
        )}
      {remaining > 0 && <MoreButton count={Math.min(remaining, PAGE)} onMore={() => setLimit((n) => n + PAGE)} />}
    </div>
  );
}

/** Shows the next stickers when pressed or when it scrolls into view. */
function MoreButton({ count, onMore }: { count: number; onMore: () => void }) {
  const ref = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const button = ref.current;
    if (button === null || typeof IntersectionObserver === 'undefined') return;
    const watch = new IntersectionObserver((seen) => seen.some((s) => s.isIntersecting) && onMore());
    watch.observe(button);
    return () => watch.disconnect();
  }, [onMore]);
  return <Button ref={ref} size="sm" variant="ghost" onClick={onMore}>Show {count} more</Button>;
}

interface CardProps {
  readonly sticker: StickerEntry;
  readonly colour: string;
  readonly starred: boolean;
  readonly disabled: boolean;
  readonly onAdd: (sticker: StickerEntry) => void;
  readonly onStar: (sticker: StickerEntry) => void;
}

function StickerCard({ sticker, colour, starred, disabled, onAdd, onStar }: CardProps) {
  const ref = useRef<HTMLLIElement>(null);
  const [near, setNear] = useState(false);
  const [picture, setPicture] = useState<string | null>(null);
  const icon = isIconId(sticker.id);
  useEffect(() => {
    const card = ref.current;
    return card === null ? undefined : watchNear(card, () => setNear(true));
  }, []);
  useEffect(() => {
    if (!near) return;
    let live = true;
    stickerPacks.picture(sticker).then((svg) => live && setPicture(svg), () => undefined);
    return () => {
      live = false;
    };
  }, [near, sticker]);

  const drawn = picture === null ? null : `data:image/svg+xml;charset=utf-8,${encodeURIComponent(icon ? picture.replaceAll('currentColor', colour) : picture)}`;
  const onDragStart = (event: DragEvent) => {
    event.dataTransfer.setData(STICKER_TYPE, stickerPayload(sticker.id, colour));
    event.dataTransfer.effectAllowed = 'copy';
  };

  return (
    <li ref={ref} className="sticker-card" data-sticker={sticker.id}>
      <button type="button" className="sticker-card-button" aria-label={`Add ${sticker.name}`} title={sticker.name} disabled={disabled}
        draggable={!disabled} onDragStart={onDragStart} onClick={() => onAdd(sticker)}>
        {drawn === null ? <span className="sticker-picture" /> : <img className="sticker-picture" src={drawn} alt="" draggable={false} />}
      </button>
      <IconButton className="sticker-star" size="sm" icon={Star} label={starred ? `Unstar ${sticker.name}` : `Star ${sticker.name}`} aria-pressed={starred} onClick={() => onStar(sticker)} />
    </li>
  );
}
