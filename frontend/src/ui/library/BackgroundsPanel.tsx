// The Backgrounds tab: the ready-made backgrounds on their shelves as picker cards (each preset's effects
// drawn on a grey rectangle), with favourites, the ones used lately and a search; a card's click adds its
// background from the playhead as a shape clip on a background track, in one undo step.
import { useMemo, useState } from 'react';
import { BACKGROUND_SHELVES, addBackgroundClip, backgroundEntries, backgroundPreset, presetEffects, type BackgroundPreset } from '../../model/library/backgrounds';
import { FavouritesStore } from '../../services/favouritesStore';
import { useProject } from '../../services/editor';
import { newId } from '../../services/project/ids';
import type { DrawerLook } from '../../services/render/effectsDrawer';
import { PickerCard } from '../effects/PickerCard';
import { PickerLayout } from '../effects/PickerLayout';
import { useDrawer, useFavourites } from '../effects/useDrawer';
import { useTimelineViewStore } from '../editor/TimelineView';
import '../effects/pickers.css';

export const backgroundFavourites = new FavouritesStore('durira:backgrounds', (key) => backgroundPreset(key) !== null);

const looks = new Map<string, DrawerLook>();
const lookOf = (preset: BackgroundPreset): DrawerLook => {
  let look = looks.get(preset.key);
  if (look === undefined) {
    look = { effects: presetEffects(preset), canvas: true };
    looks.set(preset.key, look);
  }
  return look;
};

export function BackgroundsPanel() {
  const session = useProject((s) => s);
  const view = useTimelineViewStore();
  const drawer = useDrawer();
  const favourites = useFavourites(backgroundFavourites);
  const [shelf, setShelf] = useState<string | null>(null);
  const [query, setQuery] = useState('');
  const [notice, setNotice] = useState<string | null>(null);
  const shown = useMemo(() => backgroundEntries(shelf ?? 'All', query), [shelf, query]);

  const add = (preset: BackgroundPreset) => {
    if (session === null) return;
    const added = addBackgroundClip(session.sequence, preset, view.getState().playhead, newId);
    try {
      session.history.execute(added.command);
      backgroundFavourites.used(preset.key);
      setNotice(`Added ${preset.name} as a background.`);
    } catch {
      setNotice(null);
    }
  };
  const card = (preset: BackgroundPreset) => (
    <PickerCard
      key={preset.key} id={preset.key} name={preset.name} look={lookOf(preset)} moves={preset.moves} drawer={drawer}
      favourite={favourites.favourites.includes(preset.key)} onChoose={() => add(preset)} onFavourite={() => backgroundFavourites.toggleFavourite(preset.key)}
    />
  );
  const presetsOf = (keys: readonly string[]) => keys.flatMap((k) => shown.filter((p) => p.key === k));
  const sections = [
    { name: 'Favourites', cards: presetsOf(favourites.favourites).map(card) },
    { name: 'Used lately', cards: presetsOf(favourites.recent).map(card) },
    ...BACKGROUND_SHELVES.map((name) => ({ name, cards: shown.filter((p) => p.shelf === name).map(card) })),
  ];
  return (
    <PickerLayout
      label="Backgrounds" searchLabel="Search backgrounds" query={query} onQuery={setQuery}
      groups={BACKGROUND_SHELVES} group={shelf} onGroup={setShelf} notice={session === null ? null : notice} sections={sections}
    />
  );
}
