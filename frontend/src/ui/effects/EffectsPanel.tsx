// The Effects tab: the offered single effects, then the looks, by category, as animated cards with
// favourites and a search; choosing one appends it to the chosen clips (or the clip under the playhead).
import { useMemo, useState } from 'react';
import { EFFECT_PICKS, matchesSearch, PICKER_CATEGORIES, withPick, type Pick } from '../../model/render/picks';
import { FavouritesStore } from '../../services/favouritesStore';
import type { DrawerLook } from '../../services/render/effectsDrawer';
import { useTimelineEdits, useTimelineView } from '../editor/TimelineView';
import { PickerCard } from './PickerCard';
import { PickerLayout } from './PickerLayout';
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
    { name: 'Favourites', cards: picksOf(favourites.favourites).map(card) },
    { name: 'Used lately', cards: picksOf(favourites.recent).map(card) },
    ...PICKER_CATEGORIES.map((name) => ({ name, cards: shown.filter((p) => p.category === name).map(card) })),
  ];
  return (
    <PickerLayout
      label="Effects" searchLabel="Search effects and looks" query={query} onQuery={setQuery}
      groups={PICKER_CATEGORIES} group={category} onGroup={setCategory} notice={notice} sections={sections}
    />
  );
}
