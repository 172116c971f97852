import { describe, expect, test } from 'vitest';
import { newCaptionClip, newSequence, newTrack } from '../document/project';
import { parseHexColour, readRecentColours, withOpacity, withRecentColour } from './recentColours';
import { changeLook, changeStyle } from './restyle';
import { OFFERED_CARDS, PICKER_SHELVES, STYLE_CARDS, filterCards, styleCard } from './styleCards';

describe('style cards', () => {
  test('every offered style is a card, in shelf order under All', () => {
    expect(OFFERED_CARDS).toHaveLength(135 + 1530 + 40);
    const all = filterCards('All', '', '');
    expect(all).toHaveLength(OFFERED_CARDS.length);
    const order = all.map((c) => PICKER_SHELVES.indexOf(c.shelf));
    expect(order).toEqual([...order].sort((a, b) => a - b));
    expect(PICKER_SHELVES.slice(0, 2)).toEqual(['All', 'Trending']);
    expect(PICKER_SHELVES.slice(-6)).toEqual(['Classic', 'Viral creators', 'Animated', 'Real Motion', 'Variants', 'Templates']);
  });

  test('cards sharing a name carry their shelf; a unique name does not', () => {
    const yellows = STYLE_CARDS.filter((c) => c.name === 'Yellow');
    expect(yellows.length).toBeGreaterThan(1);
    expect(yellows.every((c) => c.label === `Yellow (${c.shelf})`)).toBe(true);
    expect(styleCard('trend-clean').label).toBe('Clean');
  });

  test('the Kids niche lists only presets that carry kids', () => {
    const kids = filterCards('All', 'kids', '');
    expect(kids.length).toBe(199);
    expect(kids.every((c) => c.niches.includes('kids'))).toBe(true);
    expect(filterCards('All', 'podcast', '').some((c) => c.key === 'pod-teal')).toBe(true);
  });

  test('every word of the query must occur', () => {
    const found = filterCards('All', '', 'neon PINK');
    expect(found.length).toBeGreaterThan(0);
    expect(found.every((c) => `${c.name} ${c.shelf} ${c.words}`.toLowerCase().includes('pink'))).toBe(true);
    expect(filterCards('All', '', 'zzzz')).toEqual([]);
  });

  test('a retired style is never offered but still finds its card', () => {
    expect(OFFERED_CARDS.some((c) => c.key === 'mark-yellow' || c.key === 'highlight')).toBe(false);
    expect(styleCard('mark-yellow').name).toBe('Yellow');
    expect(styleCard('highlight').name).toBe('Highlight');
    expect(styleCard('gone-style').key).toBe('highlight');
  });
});

describe('colours', () => {
  test.each([['f0f', '#ff00ff'], ['#12AB34', '#12ab34'], ['12ab34cc', '#12ab34cc'], ['xyz', null], ['#1234', null]])('%s reads as %s', (text, colour) => {
    expect(parseHexColour(text)).toBe(colour);
  });

  test('recent colours: newest first, at most ten, bad entries dropped', () => {
    expect(readRecentColours('["#ffffff", 3, "red", "#00000080"]')).toEqual(['#ffffff', '#00000080']);
    expect(readRecentColours('{')).toEqual([]);
    const many = Array.from({ length: 12 }, (_, i) => `#0000${i.toString(16).padStart(2, '0')}`).reduce<string[]>(withRecentColour, []);
    expect(many).toHaveLength(10);
    expect(many[0]).toBe('#00000b');
    expect(withRecentColour(['#111111', '#222222'], '#222222')).toEqual(['#222222', '#111111']);
    expect(withOpacity('#ff0000', 50)).toBe('#ff000080');
    expect(withOpacity('#ff000080', 100)).toBe('#ff0000');
  });
});

describe('restyling', () => {
  const a = newCaptionClip({ id: 'a', start: 0, duration: 30, preset: 'trend-clean' });
  const b = newCaptionClip({ id: 'b', start: 30, duration: 30, preset: 'pop', style: { ...a.style, colour: '#ff0000' } });
  const sequence = newSequence('s', { tracks: [{ ...newTrack('t', 'caption'), clips: [a, b] }] });

  test('a style change clears overrides, leaving clips already on it untouched', () => {
    expect(changeStyle(sequence, 'a', false, 'trend-clean')).toBeNull();
    const both = changeStyle(sequence, 'a', true, 'pop');
    expect(both).toMatchObject({ type: 'batch', label: "Change captions' style" });
    expect(both!.type === 'batch' && both!.commands.length).toBe(2);
    expect(changeLook(sequence, 'b', false, { colour: '#ff0000' })).toBeNull();
    expect(changeLook(sequence, 'a', false, { highlight: '#00ff00' })).toMatchObject({ type: 'updateClip', clipId: 'a', changes: { style: { highlight: '#00ff00' } } });
  });
});
