import { describe, expect, it } from 'vitest';
import { newMediaClip, newSequence, newTrack } from '../document/project';
import { TRANSITION_CATEGORIES, TRANSITION_PRESETS } from '../catalogues/transitions';
import { SHELVES, emptyShelfText, markUsed, randomEntry, readMarks, shelfEntries, toggleFavourite, transitionTarget } from './transitionShelves';

const none = { favourites: [], recent: [] };

describe('transition shelves', () => {
  it('lists All, Favourites, Recent and then every category, and each category shelf holds its category', () => {
    expect(SHELVES.slice(0, 3)).toEqual(['All', 'Favourites', 'Recent']);
    expect(SHELVES.slice(3)).toEqual(TRANSITION_CATEGORIES.map((c) => c.name));
    expect(shelfEntries('All', '', none)).toHaveLength(TRANSITION_PRESETS.length);
    const total = SHELVES.slice(3).reduce((n, shelf) => n + shelfEntries(shelf, '', none).length, 0);
    expect(total).toBe(TRANSITION_PRESETS.length);
  });

  it('matches every word of a search in the name, category or family name', () => {
    const found = shelfEntries('All', '  Wipe   SOFT ', none);
    expect(found.length).toBeGreaterThan(0);
    for (const p of found) expect(`${p.name} ${p.category}`.toLowerCase()).toMatch(/wipe/);
    expect(found.every((p) => /soft/i.test(p.name))).toBe(true);
    expect(shelfEntries('All', 'no-such-word', none)).toEqual([]);
  });

  it('reads stored marks, keeping known keys once each and dropping the rest', () => {
    const key = TRANSITION_PRESETS[0].key;
    expect(readMarks(JSON.stringify({ favourites: [key, 'gone', key, 7, 'dissolve'], recent: 'x' }))).toEqual({ favourites: [key, 'dissolve'], recent: [] });
    expect(readMarks('{not json')).toEqual(none);
    expect(readMarks(null)).toEqual(none);
    expect(readMarks(JSON.stringify({ recent: TRANSITION_PRESETS.slice(0, 20).map((p) => p.key) })).recent).toHaveLength(12);
  });

  it('toggles favourites and moves a used key to the front of recent, 12 at most', () => {
    const [a, b] = TRANSITION_PRESETS.map((p) => p.key);
    expect(toggleFavourite(toggleFavourite(none, a), b).favourites).toEqual([a, b]);
    expect(toggleFavourite({ favourites: [a, b], recent: [] }, a).favourites).toEqual([b]);
    let marks = none as ReturnType<typeof readMarks>;
    for (const p of TRANSITION_PRESETS.slice(0, 14)) marks = markUsed(marks, p.key);
    marks = markUsed(marks, TRANSITION_PRESETS[5].key);
    expect(marks.recent).toHaveLength(12);
    expect(marks.recent[0]).toBe(TRANSITION_PRESETS[5].key);
    expect(shelfEntries('Recent', '', marks).map((p) => p.key)).toEqual(marks.recent);
  });

  it('says why a shelf is empty, and Random picks from the whole catalogue when nothing shows', () => {
    expect(emptyShelfText('Favourites', '')).toBe('Star a transition to keep it here.');
    expect(emptyShelfText('Recent', ' ')).toBe('The transitions you use will show here.');
    expect(emptyShelfText('Favourites', 'wipe')).toBe('No transition matches that.');
    expect(randomEntry([], () => 0.999999)).toBe(TRANSITION_PRESETS.at(-1));
    const shown = shelfEntries('Wipes', '', none);
    expect(randomEntry(shown, () => 0)).toBe(shown[0]);
  });

  it('targets a selected picture clip before a sound clip, else the first picture clip under the playhead', () => {
    const picture = newMediaClip({ id: 'v', mediaId: 'm', start: 0, duration: 30 });
    const later = newMediaClip({ id: 'w', mediaId: 'm', start: 30, duration: 30 });
    const sound = newMediaClip({ id: 'a', mediaId: 'm', start: 0, duration: 30, stream: 'audio' });
    const sequence = newSequence('s', {
      tracks: [{ ...newTrack('t1', 'video'), clips: [picture, later] }, { ...newTrack('t2', 'audio'), clips: [sound] }],
    });
    expect(transitionTarget(sequence, new Set(['a', 'w']), 10)?.id).toBe('w');
    expect(transitionTarget(sequence, new Set(['v', 'w']), 40)?.id).toBe('w');
    expect(transitionTarget(sequence, new Set(), 12)?.id).toBe('v');
    expect(transitionTarget(sequence, new Set(), 99)).toBeNull();
  });
});
