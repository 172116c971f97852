// The Sound effects tab's favourites and recent effects, one store for the page.
import { SOUNDS_KEY, isSoundEffectKey } from '../../model/sound/soundShelves';
import { FavouritesStore } from '../../services/favouritesStore';

let store: FavouritesStore | null = null;

export function soundFavourites(): FavouritesStore {
  store ??= new FavouritesStore(SOUNDS_KEY, isSoundEffectKey, typeof localStorage === 'undefined' ? null : localStorage);
  return store;
}
