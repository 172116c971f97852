// The page's one text looks store over local storage, and the panel's texts.
import { textLooksStore } from '../../model/titles/looksStore';

const storage = () => {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
};

export const textLooks = textLooksStore(storage());

export const TEXT_PANEL_TEXTS = {
  intro: 'Adds a text at the playhead, or drag one onto the timeline. Type its words in the inspector.',
  search: 'Search text looks',
  placeholder: 'Search: neon, title, sale…',
  shelves: 'Text shelves',
  more: (left: number) => `Show more (${left} left)`,
  add: (label: string) => `Add ${label} text`,
  starOn: (label: string) => `${label}: a favourite`,
  starOff: (label: string) => `${label}: add to favourites`,
  starOnTitle: 'Take it out of your favourites',
  starOffTitle: 'Keep it in your favourites',
  deleteLabel: (label: string) => `Delete ${label} from your templates`,
  deleteTitle: 'Delete it from your templates',
  notTextLook: 'That is not a text look this version knows, so nothing was added.',
  question: (label: string) => `Delete “${label}” from your templates?`,
  empty: {
    Favourites: 'Star a look to keep it here.',
    Recent: 'The looks you use will show here.',
    'My templates': 'Save a text\'s look from the inspector to keep it here.',
  } as Record<string, string>,
  emptyShelf: 'No text look here.',
  noMatch: 'No text look matches that.',
};

export const PAGE = 72;
