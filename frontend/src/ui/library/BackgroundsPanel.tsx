// The Backgrounds tab: the ready-made backgrounds on their shelves, with search; a card's click adds
// its background from the playhead as a shape clip on a background track, in one undo step.
import { useState } from 'react';
import { BACKGROUND_SHELVES, addBackgroundClip, backgroundEntries, type BackgroundPreset } from '../../model/library/backgrounds';
import { useProject } from '../../services/project/editor';
import { newId } from '../../services/project/ids';
import { Button, Input } from '../kit';
import { useTimelineViewStore } from '../timeline/TimelineView';

const SHELVES = ['All', ...BACKGROUND_SHELVES];

/** The card's swatch: the palette's colours as a gradient, or the solid colour. */
const swatch = (preset: BackgroundPreset) => {
  const { base, one, two } = preset.params;
  return one === undefined ? base : `linear-gradient(135deg, ${base} 0%, ${one} 55%, ${two ?? one} 100%)`;
};

export function BackgroundsPanel() {
  const session = useProject((s) => s);
  const view = useTimelineViewStore();
  const [shelf, setShelf] = useState('All');
  const [query, setQuery] = useState('');
  const [status, setStatus] = useState<string | null>(null);
  const shown = backgroundEntries(shelf, query);

  const add = (preset: BackgroundPreset) => {
    if (session === null) return;
    const added = addBackgroundClip(session.sequence, preset, view.getState().playhead, newId);
    try {
      session.history.execute(added.command);
      setStatus(`Added ${preset.name} as a background.`);
    } catch {
      setStatus(null);
    }
  };

  return (
    <div className="catalogue-panel">
      <Input aria-label="Search backgrounds" placeholder="Search: gradient, stars, pastel…" value={query} onChange={(e) => setQuery(e.currentTarget.value)} />
      <div className="library-shelves" role="group" aria-label="Background shelves">
        {SHELVES.map((name) => (
          <Button key={name} size="sm" variant={name === shelf ? 'primary' : 'ghost'} aria-pressed={name === shelf} onClick={() => setShelf(name)}>
            {name}
          </Button>
        ))}
      </div>
      {status !== null && <p className="library-status" role="status">{status}</p>}
      {shown.length === 0
        ? <p className="library-empty">No background matches that.</p>
        : (
          <ul className="catalogue-cards" aria-label={`${shelf} backgrounds`}>
            {shown.map((preset) => (
              <li key={preset.key} data-background={preset.key}>
                <button type="button" className="transition-card-button" aria-label={`Add ${preset.name}`} disabled={session === null} onClick={() => add(preset)}>
                  <span className="background-swatch" style={{ background: swatch(preset) }} />
                  <span className="transition-card-name">{preset.name}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
    </div>
  );
}
