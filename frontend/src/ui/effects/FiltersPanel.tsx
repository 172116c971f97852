// The Filters tab: "No filter" and the offered colour filters shelf by shelf, as cards with favourites
// and a search. A clip wears one filter: choosing one replaces the clip's filter or puts one in place.
import { useMemo, useState } from 'react';
import { filterOf, TOOK_FILTER_OFF, withFilter, withoutFilter } from '../../model/render/filters/chooseFilter';
import { FILTER_SHELVES } from '../../model/render/filters/colourFilters';
import { effectTargets, FILTER_CARDS, matchesSearch, type FilterCard } from '../../model/render/picks';
import { FavouritesStore } from '../../services/favouritesStore';
import { useProject } from '../../services/editor';
import type { DrawerLook } from '../../services/render/effectsDrawer';
import { useTimelineEdits, useTimelineView } from '../editor/TimelineView';
import { PickerCard } from './PickerCard';
import { PickerLayout } from './PickerLayout';
import { editTargets } from './pickerEdits';
import { useDrawer, useFavourites } from './useDrawer';
import './pickers.css';

const LOOK_OF: ReadonlyMap<string, DrawerLook> = new Map(FILTER_CARDS.map((c) => [c.key, { effects: c.effects }]));
const PLAIN: DrawerLook = { effects: [] };
const known = new Set(FILTER_CARDS.map((c) => c.key));
export const filterFavourites = new FavouritesStore('durira:filters', (id) => known.has(id));
const NO_FILTER = 'none';
const SHELF_NAMES = FILTER_SHELVES.map((s) => s.name);

export function FiltersPanel() {
  const drawer = useDrawer();
  const favourites = useFavourites(filterFavourites);
  const edits = useTimelineEdits();
  const selection = useTimelineView((v) => v.selection);
  const playhead = useTimelineView((v) => v.playhead);
  const worn = useProject((s) => {
    const target = s === null ? undefined : effectTargets(s.sequence, selection, playhead)[0];
    return target === undefined ? undefined : filterOf(target.effects);
  });
  const [query, setQuery] = useState('');
  const [shelf, setShelf] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  const shown = useMemo(() => FILTER_CARDS.filter((c) => (shelf === null || c.shelf === shelf) && matchesSearch(`${c.name} ${c.words}`, query)), [shelf, query]);
  const choose = (card: FilterCard) => {
    setNotice(editTargets(edits, selection, playhead, `Put on ${card.name}`, (effects) => withFilter(effects, card.key)));
    filterFavourites.used(card.key);
  };
  const takeOff = () => setNotice(editTargets(edits, selection, playhead, TOOK_FILTER_OFF, withoutFilter, true));
  const card = (c: FilterCard) => (
    <PickerCard
      key={c.key} id={c.key} name={c.name} look={LOOK_OF.get(c.key)!} moves={false} drawer={drawer} chosen={worn === c.key}
      favourite={favourites.favourites.includes(c.key)} onChoose={() => choose(c)} onFavourite={() => filterFavourites.toggleFavourite(c.key)}
    />
  );
  const cardsOf = (keys: readonly string[]) => keys.map((k) => FILTER_CARDS.find((c) => c.key === k)!).filter((c) => shown.includes(c));
  const sections = [
    { name: 'Favourites', cards: cardsOf(favourites.favourites).map(card) },
    { name: 'Used lately', cards: cardsOf(favourites.recent).map(card) },
    ...FILTER_SHELVES.map((s) => ({ name: s.name, cards: shown.filter((c) => c.shelf === s.name).map(card) })),
  ];
  return (
    <PickerLayout
      label="Filters" searchLabel="Search filters" query={query} onQuery={setQuery}
      groups={SHELF_NAMES} group={shelf} onGroup={setShelf} notice={notice} sections={sections}
      lead={<PickerCard id={NO_FILTER} name="No filter" look={PLAIN} moves={false} drawer={drawer} chosen={worn === null} favourite={false} onChoose={takeOff} />}
    />
  );
}
