import { describe, expect, it } from 'vitest';
import { COLOURS_KEY, recentColoursIn } from './recentColours';

describe('recent colours in a store', () => {
  it('keeps the chosen colour first under its key, and reads unreadable text as none', () => {
    const kept = new Map<string, string>([[COLOURS_KEY, 'not a list']]);
    const colours = recentColoursIn({ read: (key) => kept.get(key) ?? null, write: (key, value) => kept.set(key, value) });
    expect(colours.get()).toEqual([]);
    colours.use('#FF0000');
    colours.use('#00ff00');
    colours.use('#ff0000');
    expect(colours.get()).toEqual(['#ff0000', '#00ff00']);
    expect(JSON.parse(kept.get(COLOURS_KEY)!)).toEqual(['#ff0000', '#00ff00']);
  });
});
