// The Effects tab: the offered single effects, then the looks, by category, as animated cards with
// favourites and a search; choosing one appends it to the chosen clips (or the clip under the playhead).
import { useMemo, useState } from 'react';
import { EFFECT_PICKS, matchesSearch, PICKER_CATEGORIES, withPick, type Pick } from '../../model/render/picks';
import { FavouritesStore } from '../../services/favouritesStore';
import type { DrawerLook } from '../../services/render/effectsDrawer';
import { Chip, ChipRow, Input } from '../kit';
import { useTimelineEdits, useTimelineView } from '../timeline/TimelineView';
import { PickerCard } from './PickerCard';
import { editTargets } from './pickerEdits';
import { useDrawer, useFavourites } from './useDrawer';
import './pickers.css';

const LOOK_OF: ReadonlyMap<string, DrawerLook> = new Map(EFFECT_PICKS.map((p) => [p.key, { effects: p.effects }]));
const known = new Set(EFFECT_PICKS.map((p) => p.key));
export const effectFavourites = new FavouritesStore('durira:effects', (id) => known.has(id));

export function EffectsPanel() {
  const drawer = useDrawer();
  const favourites = useFavourites(effectFavourites);
  const edits = useTimelineEdits();
  const selection = useTimelineView((v) => v.selection);
  const playhead = useTimelineView((v) => v.playhead);
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  const shown = useMemo(() => EFFECT_PICKS.filter((p) => (category === null || p.category === category) && matchesSearch(`${p.name} ${p.words}`, query)), [category, query]);
  const choose = (pick: Pick) => {
    setNotice(editTargets(edits, selection, playhead, `Add ${pick.name}`, (effects) => withPick(effects, pick)));
    effectFavourites.used(pick.key);
  };
  const card = (pick: Pick) => (
    <PickerCard
      key={pick.key} id={pick.key} name={pick.name} look={LOOK_OF.get(pick.key)!} moves={pick.moves} drawer={drawer}
      favourite={favourites.favourites.includes(pick.key)} onChoose={() => choose(pick)} onFavourite={() => effectFavourites.toggleFavourite(pick.key)}
    />
  );
  const picksOf = (keys: readonly string[]) => keys.map((k) => EFFECT_PICKS.find((p) => p.key === k)!).filter((p) => shown.includes(p));
  const sections = [
    { name: 'Favourites', picks: picksOf(favourites.favourites) },
    { name: 'Used lately', picks: picksOf(favourites.recent) },
    ...PICKER_CATEGORIES.map((name) => ({ name, picks: shown.filter((p) => p.category === name) })),
  ].filter((s) => s.picks.length > 0);

  return (
    <div className="picker-panel" aria-label="Effects">
      <Input type="search" placeholder="Search effects and looks" aria-label="Search effects and looks" value={query} onChange={(e) => setQuery(e.target.value)} />
      <ChipRow legend="Effect categories">
        <Chip selected={category === null} onClick={() => setCategory(null)}>All</Chip>
        {PICKER_CATEGORIES.map((c) => <Chip key={c} selected={category === c} onClick={() => setCategory(c)}>{c}</Chip>)}
      </ChipRow>
      {notice !== null && <p className="picker-notice" role="status">{notice}</p>}
      {sections.length === 0 && <p className="picker-notice">Nothing matches “{query}”.</p>}
      {sections.map((s) => (
        <section key={s.name} className="picker-section" aria-label={s.name}>
          <h4 className="picker-heading">{s.name}</h4>
          <div className="picker-grid">{s.picks.map(card)}</div>
        </section>
      ))}
    </div>
  );
}
