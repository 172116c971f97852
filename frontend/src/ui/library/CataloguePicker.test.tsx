// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { rootForEachTest } from '../testRoot';
import { CataloguePicker, type CatalogueCard } from './CataloguePicker';

const { render } = rootForEachTest();

const CARDS: CatalogueCard[] = [
  { key: 'a', name: 'Beach day', category: 'Travel', words: 'sand sun 3 clips' },
  { key: 'b', name: 'City lights', category: 'Travel', words: 'night 5 clips' },
  { key: 'c', name: 'Cake time', category: 'Birthday', words: 'party 4 clips', detail: '4 clips · 10 seconds' },
];

function type(input: HTMLInputElement, value: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function show(favourites: string[], recent: string[]) {
  const chosen: string[] = [];
  const toggled: string[] = [];
  render(
    <CataloguePicker
      noun="template"
      cards={CARDS}
      categories={['Travel', 'Birthday']}
      library={{ favourites, recent, toggleFavourite: (key) => toggled.push(key) }}
      preview={(card, playing) => <i data-preview={card.key} data-playing={playing ? 'yes' : 'no'} />}
      intro="Pick one."
      searchHint="Search: travel…"
      onChoose={(key) => chosen.push(key)}
    />,
  );
  return { chosen, toggled };
}

const shelf = (name: string) => [...document.querySelectorAll(`section[aria-label="${name}"] .catalogue-name`)].map((e) => e.textContent);

describe('the catalogue picker', () => {
  it('shows favourites and recent first, then a shelf a category; the search finds names, categories and words', () => {
    show(['c'], ['b', 'gone']);
    expect(shelf('Favourites')).toEqual(['Cake time']);
    expect(shelf('Recent')).toEqual(['City lights']);
    expect(shelf('Travel')).toEqual(['Beach day', 'City lights']);
    expect(shelf('Birthday')).toEqual(['Cake time']);
    const search = document.querySelector<HTMLInputElement>('input[aria-label="Search the templates"]')!;
    expect(search.placeholder).toBe('Search: travel…');
    type(search, 'travel 5 CLIPS');
    expect(shelf('Travel')).toEqual(['City lights']);
    expect(shelf('Recent')).toEqual(['City lights']);
    expect(shelf('Favourites')).toEqual([]);
    type(search, 'zzz');
    expect(document.body.textContent).toContain('No template matches that search.');
  });

  it('chooses a card, stars it, and plays its preview while hovered', () => {
    const { chosen, toggled } = show([], []);
    act(() => document.querySelector<HTMLElement>('button[aria-label="Cake time"]')!.click());
    act(() => document.querySelector<HTMLElement>('button[aria-label="Keep Beach day in the favourites"]')!.click());
    expect(chosen).toEqual(['c']);
    expect(toggled).toEqual(['a']);
    const card = document.querySelector('[data-preview="a"]')!.closest('li')!;
    expect(document.querySelector('[data-preview="a"]')!.getAttribute('data-playing')).toBe('no');
    act(() => {
      card.dispatchEvent(new PointerEvent('pointerover', { bubbles: true }));
      card.dispatchEvent(new PointerEvent('pointerenter', { bubbles: false }));
    });
    expect(document.querySelector('[data-preview="a"]')!.getAttribute('data-playing')).toBe('yes');
  });
});
