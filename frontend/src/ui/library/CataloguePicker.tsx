// The shared picker of a catalogue: an introduction, a search over the cards' names, categories and
// words, the favourites and recent shelves, then a shelf a category, each card with its moving preview
// (drawn while the card is hovered) and a favourite star.

import { Star } from 'lucide';
import { useState, type ReactNode } from 'react';
import { IconButton, Input } from '../kit';
import './catalogue.css';

export interface CatalogueCard {
  readonly key: string;
  readonly name: string;
  readonly category: string;
  /** Further words the search finds the card by. */
  readonly words: string;
  /** A line under the name. */
  readonly detail?: string;
}

export interface CatalogueLibrary {
  readonly favourites: readonly string[];
  readonly recent: readonly string[];
  toggleFavourite(key: string): void;
}

export interface CataloguePickerProps {
  /** What one card is, e.g. "template". */
  readonly noun: string;
  readonly cards: readonly CatalogueCard[];
  readonly categories: readonly string[];
  readonly library: CatalogueLibrary;
  /** The card's moving preview: its still, playing while `playing`. */
  preview(card: CatalogueCard, playing: boolean): ReactNode;
  readonly intro: string;
  readonly searchHint: string;
  /** A line under the search, e.g. the outcome of the last choice. */
  readonly message?: string | null;
  onChoose(key: string): void;
}

const searchText = (card: CatalogueCard) => `${card.name} ${card.category} ${card.words}`.toLowerCase();

export function CataloguePicker({ noun, cards, categories, library, preview, intro, searchHint, message = null, onChoose }: CataloguePickerProps) {
  const [search, setSearch] = useState('');
  const [hovered, setHovered] = useState<string | null>(null);
  const words = search.toLowerCase().split(/\s+/).filter(Boolean);
  const matches = (card: CatalogueCard) => {
    const text = searchText(card);
    return words.every((w) => text.includes(w));
  };
  const byKey = new Map(cards.map((card) => [card.key, card]));
  const listed = (keys: readonly string[]) => keys.flatMap((key) => {
    const card = byKey.get(key);
    return card !== undefined && matches(card) ? [card] : [];
  });
  const shown = cards.filter(matches);
  const tile = (card: CatalogueCard) => {
    const favourite = library.favourites.includes(card.key);
    return (
      <li key={card.key} className="catalogue-card" onPointerEnter={() => setHovered(card.key)} onPointerLeave={() => setHovered(null)}>
        <button type="button" className="catalogue-choose" onClick={() => onChoose(card.key)} aria-label={card.name}>
          {preview(card, hovered === card.key)}
          <span className="catalogue-name">{card.name}</span>
          {card.detail !== undefined && <span className="catalogue-detail">{card.detail}</span>}
        </button>
        <IconButton
          size="sm"
          icon={Star}
          label={favourite ? `Take ${card.name} out of the favourites` : `Keep ${card.name} in the favourites`}
          aria-pressed={favourite}
          onClick={() => library.toggleFavourite(card.key)}
        />
      </li>
    );
  };
  const shelf = (name: string, list: readonly CatalogueCard[]) => list.length === 0 ? null : (
    <section key={name} className="catalogue-shelf" aria-label={name}>
      <h4>{name}</h4>
      <ul>{list.map(tile)}</ul>
    </section>
  );
  return (
    <>
      <p className="catalogue-intro">{intro}</p>
      <Input type="search" aria-label={`Search the ${noun}s`} placeholder={searchHint} value={search} onChange={(e) => setSearch(e.target.value)} />
      {message !== null && <p className="catalogue-message" role="status">{message}</p>}
      {shelf('Favourites', listed(library.favourites))}
      {shelf('Recent', listed(library.recent))}
      {categories.map((name) => shelf(name, shown.filter((card) => card.category === name)))}
      {shown.length === 0 && <p>{`No ${noun} matches that search.`}</p>}
    </>
  );
}
