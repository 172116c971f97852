// The Transitions tab: the shader transitions as animated cards on shelves, with search, favourites
// and recent. A card's click puts its transition on the target clip's nearest edge, or across the cut
// there; a card can also be dragged onto a clip's edge on the timeline.
import { Shuffle, Star } from 'lucide';
import { useEffect, useRef, useState, type DragEvent } from 'react';
import { useStore } from 'zustand';
import type { TransitionPreset } from '../../model/catalogues/transitions';
import { SHELVES, emptyShelfText, randomEntry, shelfEntries, transitionTarget } from '../../model/library/transitionShelves';
import { commandOf, isRefused } from '../../model/timeline/builders';
import { timecode } from '../../model/timeline/timecode';
import { addTransitionAt } from '../../model/timeline/transitionBuilders';
import { transitionMarks } from '../../services/library/transitionMarks';
import { editorStore, useProject } from '../../services/editor';
import { newId } from '../../services/project/ids';
import { CARD_HEIGHT, CARD_WIDTH, openTransitionsDrawer, type TransitionsDrawer } from '../../services/render/transitionsDrawer';
import { Button, Icon, Input, useDrawWhenNear } from '../kit';
import { registerDrop, TRANSITION_TYPE } from '../editor/drops';
import { useTimelineViewStore } from '../editor/TimelineView';

export const NO_TRANSITION_TARGET = 'Select a clip, or put the playhead on one, to put a transition on it.';
const INTRO = 'Goes on the selected clip\'s edge nearest the playhead: on the cut, when another clip touches it there. Drag one onto a clip\'s edge instead, if you like. Its length and settings are in the inspector.';
export const TRANSITION_OFF_CLIP = 'Drop a transition on a clip: it goes on the edge nearest where it lands.';

/** A transition dropped on a lane goes on the edge of the clip under the pointer nearest the drop. */
registerDrop(TRANSITION_TYPE, (data, { trackId, frame, view, actions }) => {
  const type = data.trim();
  const track = editorStore.getState().session?.sequence.tracks.find((t) => t.id === trackId);
  const clip = track?.clips.find((c) => c.start <= frame && frame < c.start + c.duration);
  if (clip === undefined || type === '') view.getState().setStatus(TRANSITION_OFF_CLIP, 'refusal');
  else if (actions.transition(clip.id, type, frame)) transitionMarks.used(type);
});

const STRIP_RATE_MS = 1000 / 12;
const SHOWN_FRAME = 6;

/** The tab's one drawer, opened while the tab is shown; one that resolves after the tab went is closed. */
function useDrawer(): TransitionsDrawer | null {
  const [drawer, setDrawer] = useState<TransitionsDrawer | null>(null);
  useEffect(() => {
    let gone = false;
    let opened: TransitionsDrawer | null = null;
    openTransitionsDrawer().then((d) => {
      if (gone) d.close();
      else {
        opened = d;
        setDrawer(d);
      }
    }, () => {});
    return () => {
      gone = true;
      opened?.close();
    };
  }, []);
  return drawer;
}

/** The nearest ancestor that scrolls: the margin counts from its visible area, not the window's. */
const reducedMotion = () => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;

function drawBitmap(canvas: HTMLCanvasElement | null, bitmap: ImageBitmap | undefined): void {
  const g = canvas?.getContext('2d');
  if (g === null || g === undefined || bitmap === undefined) return;
  try {
    g.drawImage(bitmap, 0, 0, CARD_WIDTH, CARD_HEIGHT);
  } catch {
    // A strip dropped from the drawer's keep has closed bitmaps; the canvas stays as it was.
  }
}

function TransitionCard({ preset, drawer, favourite, onChoose }: { preset: TransitionPreset; drawer: TransitionsDrawer | null; favourite: boolean; onChoose: () => void }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const near = useDrawWhenNear(canvas);
  const [playing, setPlaying] = useState(false);

  useEffect(() => {
    if (!near || drawer === null) return;
    drawer.still(preset.key).then((bitmap) => {
      drawBitmap(canvas.current, bitmap);
      bitmap.close();
    }, () => {});
  }, [near, drawer, preset.key]);

  useEffect(() => {
    const element = canvas.current;
    if (!playing || drawer === null || reducedMotion()) return;
    let frames: ImageBitmap[] = [];
    let k = 0;
    drawer.strip(preset.key).then((list) => {
      frames = list;
    }, () => {});
    const timer = setInterval(() => {
      if (frames.length === 0) return;
      drawBitmap(element, frames[k % frames.length]);
      k += 1;
    }, STRIP_RATE_MS);
    return () => {
      clearInterval(timer);
      drawBitmap(element, frames[SHOWN_FRAME]);
    };
  }, [playing, drawer, preset.key]);

  const onDragStart = (event: DragEvent<HTMLButtonElement>) => {
    event.dataTransfer.setData(TRANSITION_TYPE, preset.key);
    event.dataTransfer.effectAllowed = 'copy';
  };
  const starLabel = favourite ? `${preset.name}: a favourite` : `${preset.name}: add to favourites`;
  return (
    <li className="transition-card" data-transition={preset.key}>
      <button
        type="button"
        className="transition-card-button"
        aria-label={`Add ${preset.name}`}
        draggable
        onDragStart={onDragStart}
        onClick={onChoose}
        onPointerEnter={() => setPlaying(true)}
        onPointerLeave={() => setPlaying(false)}
        onFocus={() => setPlaying(true)}
        onBlur={() => setPlaying(false)}
      >
        <canvas ref={canvas} width={CARD_WIDTH} height={CARD_HEIGHT} />
        <span className="transition-card-name">{preset.name}</span>
      </button>
      <button
        type="button"
        className="transition-card-star"
        aria-label={starLabel}
        aria-pressed={favourite}
        title={favourite ? 'Take it out of your favourites' : 'Keep it in your favourites'}
        onClick={() => transitionMarks.toggleFavourite(preset.key)}
      >
        <Icon icon={Star} size={14} />
      </button>
    </li>
  );
}

export function TransitionsPanel() {
  const session = useProject((s) => s);
  const view = useTimelineViewStore();
  const marks = useStore(transitionMarks.store());
  const drawer = useDrawer();
  const [shelf, setShelf] = useState('All');
  const [query, setQuery] = useState('');
  const [status, setStatus] = useState<string | null>(null);
  const shown = shelfEntries(shelf, query, marks);

  const choose = (preset: TransitionPreset) => {
    if (session === null) return;
    const sequence = session.sequence;
    const { selection, playhead } = view.getState();
    const target = transitionTarget(sequence, selection, playhead);
    if (target === null) {
      setStatus(NO_TRANSITION_TARGET);
      return;
    }
    const rate = sequence.fps.numerator / sequence.fps.denominator;
    const built = addTransitionAt({ project: session.project, sequence, selection, playhead, newId, time: (f) => timecode(f, rate) }, target.id, preset.key, playhead);
    if (isRefused(built)) {
      setStatus(built.refusal);
      return;
    }
    try {
      session.history.execute(commandOf(built)!);
    } catch {
      setStatus(null);
      return;
    }
    transitionMarks.used(preset.key);
    setStatus(built.message ?? null);
  };

  return (
    <div className="transitions-panel">
      <p className="library-intro">{INTRO}</p>
      <div className="transitions-search">
        <Input aria-label="Search transitions" placeholder="Search: wipe, heart, glitch…" value={query} onChange={(e) => setQuery(e.currentTarget.value)} />
        <Button variant="secondary" aria-label="Put a random transition on the clip" disabled={session === null} onClick={() => choose(randomEntry(shown))}>
          <Icon icon={Shuffle} size={14} />
          Random
        </Button>
      </div>
      <div className="library-shelves" role="group" aria-label="Transition shelves">
        {SHELVES.map((name) => (
          <Button key={name} size="sm" variant={name === shelf ? 'primary' : 'ghost'} aria-pressed={name === shelf} onClick={() => setShelf(name)}>
            {name === 'Favourites' ? `${name} (${marks.favourites.length})` : name}
          </Button>
        ))}
      </div>
      {status !== null && <p className="library-status" role="status">{status}</p>}
      {shown.length === 0
        ? <p className="library-empty">{emptyShelfText(shelf, query)}</p>
        : (
          <ul className="transition-cards" aria-label={`${shelf} transitions`}>
            {shown.map((preset) => (
              <TransitionCard key={preset.key} preset={preset} drawer={drawer} favourite={marks.favourites.includes(preset.key)} onChoose={() => choose(preset)} />
            ))}
          </ul>
        )}
    </div>
  );
}
