// Sound effects on shelves, with search, favourites and recent use: each card previews its effect and adds
// it at the playhead as a WAV kept in the project.
import { Plus, Star } from 'lucide';
import { useEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import { PEAK_COUNT, type SoundEffect } from '../../model/sound/soundEffects';
import { SHELF_CHOICES, emptyShelfText, shownEffects, type ShelfChoice } from '../../model/sound/soundShelves';
import { soundFavourites } from './soundFavourites';
import { keepMadeWav } from '../../services/media/madeMedia';
import { soundEffectSamples } from '../../services/sound/soundEffectSynth';
import { editorStore, useProject } from '../../services/editor';
import { SOUND_TYPE } from '../editor/drops';
import { IconButton } from '../kit';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { placeSound } from './placeAtPlayhead';
import { EffectPreview } from './effectPreview';

export function SoundEffectsTab() {
  const [favourites] = useState(soundFavourites);
  const [choices, setChoices] = useState(favourites.current);
  const [shelf, setShelf] = useState<ShelfChoice>('All');
  const [query, setQuery] = useState('');
  const [status, setStatus] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [playing, setPlaying] = useState<string | null>(null);
  const [preview] = useState(() => new EffectPreview(setPlaying));
  useEffect(() => () => preview.stop(), [preview]);
  const open = useProject((s) => s !== null);
  const edits = useTimelineEdits();
  const view = useTimelineViewStore();
  const shown = useMemo(() => shownEffects(shelf, query, choices), [shelf, query, choices]);

  const add = async (effect: SoundEffect) => {
    const session = editorStore.getState().session;
    if (session === null) return;
    setAdding(true);
    setStatus(`Adding ${effect.name}…`);
    try {
      const { left, right, rate } = await soundEffectSamples(effect.key);
      const media = await keepMadeWav(session, `${effect.name}.wav`, [left, right], rate, 16);
      if (media === null) {
        setStatus(`${effect.name} could not be added.`);
        return;
      }
      const placed = placeSound(session, edits, media, view.getState().playhead);
      if (placed === null) {
        setStatus(null);
        return;
      }
      favourites.used(effect.key);
      setChoices(favourites.current);
      setStatus(`Added ${effect.name} at ${placed.at}.`);
    } catch (error) {
      setStatus(`${effect.name} could not be added: ${error instanceof Error ? error.message : String(error)}.`);
    } finally {
      setAdding(false);
    }
  };

  const star = (effect: SoundEffect) => {
    favourites.toggleFavourite(effect.key);
    setChoices(favourites.current);
  };

  return (
    <div className="sounds-effects">
      <label className="sounds-search">
        Search sound effects
        <input type="search" value={query} placeholder="Search: whoosh, pop, applause" onChange={(e) => setQuery(e.target.value)} />
      </label>
      <fieldset className="sounds-shelves">
        <legend>Sound effect shelves</legend>
        {SHELF_CHOICES.map((choice) => (
          <button key={choice} type="button" aria-pressed={shelf === choice} onClick={() => setShelf(choice)}>
            {choice === 'Favourites' ? `Favourites (${choices.favourites.length})` : choice}
          </button>
        ))}
      </fieldset>
      {status !== null && <p className="sounds-status" role="status">{status}</p>}
      {shown.length === 0 ? (
        <p className="sounds-empty">{emptyShelfText(shelf, query)}</p>
      ) : (
        <ul className="sounds-cards" aria-label={`${shelf} sound effects`}>
          {shown.map((effect) => (
            <li key={effect.key} className="sounds-card" draggable onDragStart={(e) => dragEffect(e, effect)}>
              <button type="button" className="sounds-hear" aria-pressed={playing === effect.key} onClick={() => void preview.toggle(effect.key)}>
                <Waveform effectKey={effect.key} />
                <span className="sounds-name"><span className="visually-hidden">Hear </span>{effect.name}</span>
                <span className="sounds-length">{`${effect.seconds.toFixed(1)} s`}</span>
              </button>
              <IconButton size="sm" icon={Plus} label={`Add ${effect.name} at the playhead`} disabled={adding || !open} onClick={() => void add(effect)} />
              <IconButton
                size="sm"
                icon={Star}
                label={favourites.isFavourite(effect.key) ? `Take ${effect.name} from favourites` : `Keep ${effect.name} in favourites`}
                onClick={() => star(effect)}
              />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function dragEffect(event: DragEvent, effect: SoundEffect): void {
  event.dataTransfer.setData(SOUND_TYPE, JSON.stringify({ effect: effect.key }));
  event.dataTransfer.effectAllowed = 'copy';
}

/** The effect's 48 peaks as vertical lines, asked for once the card comes within 200 px of the view. */
function Waveform({ effectKey }: { effectKey: string }) {
  const box = useRef<SVGSVGElement>(null);
  const [peaks, setPeaks] = useState<number[] | null>(null);
  useEffect(() => {
    const element = box.current;
    if (element === null || typeof IntersectionObserver === 'undefined') return;
    let gone = false;
    const observer = new IntersectionObserver((entries) => {
      if (!entries.some((e) => e.isIntersecting)) return;
      observer.disconnect();
      soundEffectSamples(effectKey).then((s) => !gone && setPeaks(s.peaks), () => undefined);
    }, { rootMargin: '200px' });
    observer.observe(element);
    return () => {
      gone = true;
      observer.disconnect();
    };
  }, [effectKey]);
  const lines = peaks ?? new Array<number>(PEAK_COUNT).fill(0);
  return (
    <svg ref={box} className="sounds-wave" viewBox="0 0 48 24" width="48" height="24" aria-hidden="true">
      {lines.map((peak, i) => {
        const h = Math.max(0.5, peak * 11);
        return <line key={i} x1={i + 0.5} x2={i + 0.5} y1={12 - h} y2={12 + h} />;
      })}
    </svg>
  );
}
