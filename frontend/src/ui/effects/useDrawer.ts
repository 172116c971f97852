// One effects drawer per picker panel, opened with the panel and closed with it.
import { useEffect, useState } from 'react';
import { useStore } from 'zustand';
import { EffectsDrawer } from '../../services/render/effectsDrawer';
import type { FavouritesStore } from '../../services/favouritesStore';

export function useDrawer(): EffectsDrawer | null {
  const [drawer, setDrawer] = useState<EffectsDrawer | null>(null);
  useEffect(() => {
    let live = true;
    let opened: EffectsDrawer | null = null;
    EffectsDrawer.open().then((made) => {
      opened = made;
      if (live) setDrawer(made);
      else made.close();
    }, () => {});
    return () => {
      live = false;
      opened?.close();
    };
  }, []);
  return drawer;
}

/** Redraws with each change of the store's favourites. */
export function useFavourites(store: FavouritesStore) {
  return useStore(store.state);
}
