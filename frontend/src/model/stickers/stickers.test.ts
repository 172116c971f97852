import { describe, expect, it } from 'vitest';
import { newMediaClip, newSequence, newTrack, type MediaRef, type Track } from '../document/project';
import { placeStickerCommand } from './placeSticker';
import {
  readIconFileName, readStickerChoices, readStickerPayload, searchStickers, shelfStickers, sizedStickerSvg, stickerFileName, storedStickers, type StickerEntry,
} from './stickers';

const e = (id: string, name: string, words: string[], more: Partial<StickerEntry> = {}): StickerEntry => ({ id, name, shelf: 'people', words, ...more });

// A slice of the real index, in its order.
const STICKERS: StickerEntry[] = [
  e('1F44B', 'waving hand', ['waving', 'hand', 'bye', 'hello', 'wave'], { emoji: '👋' }),
  e('1F44B-1F3FB', 'waving hand: light skin tone', ['waving', 'hand', 'light'], { emoji: '👋🏻', tone: 1, base: '1F44B' }),
  e('1F44B-1F3FD', 'waving hand: medium skin tone', ['waving', 'hand', 'medium'], { emoji: '👋🏽', tone: 3, base: '1F44B' }),
  e('1F91D', 'handshake', ['handshake', 'agreement'], { emoji: '🤝' }),
  e('1F91D-1F3FB-200D-1F91D-1F3FC', 'handshake: light skin tone, medium-light skin tone', ['handshake'], { emoji: '🫱🏻‍🫲🏼', tone: '1,2', base: '1F91D' }),
  e('1F9D1', 'person', ['person', 'adult'], { emoji: '🧑' }),
  e('1F3F4', 'black flag', ['black', 'flag', 'waving'], { emoji: '🏴', shelf: 'flags' }),
  e('1F3F3', 'white flag', ['white', 'flag', 'waving'], { emoji: '🏳', shelf: 'flags' }),
  e('lucide:hand', 'hand', ['hand'], { shelf: 'icons' }),
  e('lucide:hand-metal', 'hand metal', ['hand', 'metal'], { shelf: 'icons' }),
  e('lucide:metal-hand', 'metal hand', ['metal', 'hand'], { shelf: 'icons' }),
];

const ids = (list: StickerEntry[]) => list.map((s) => s.id);

describe('sticker search', () => {
  it.each<[string, string, string[]]>([
    ['the emoji finds only its own sticker, not the tone variants', ' 👋 ', ['1F44B']],
    ['a tone variant is found by its own emoji', '👋🏽', ['1F44B-1F3FD']],
    ['a word ranks names that start with it first, then tags, in index order', 'waving', ['1F44B', '1F3F4', '1F3F3']],
    ['names starting with the word come before names holding it, each in index order', 'hand', ['1F91D', 'lucide:hand', 'lucide:hand-metal', '1F44B', 'lucide:metal-hand']],
    ['words are prefixes and all must match', 'han met', ['lucide:hand-metal', 'lucide:metal-hand']],
    ['case and surrounding punctuation are ignored', '"Metal," HAND!', ['lucide:metal-hand', 'lucide:hand-metal']],
    ['pair-toned stickers are never found by words', 'handshake', ['1F91D']],
    ['a blank query finds nothing', '   ', []],
    ['an unknown word finds nothing', 'zebra', []],
  ])('%s', (_, query, expected) => {
    expect(ids(searchStickers(query, STICKERS))).toEqual(expected);
  });
});

describe('shelf listing', () => {
  it('lists untoned stickers, swapped for the chosen tone where a variant exists', () => {
    expect(ids(shelfStickers('people', 0, STICKERS))).toEqual(['1F44B', '1F91D', '1F9D1']);
    expect(ids(shelfStickers('people', 3, STICKERS))).toEqual(['1F44B-1F3FD', '1F91D', '1F9D1']);
  });

  it('lists stored ids that exist, in stored order', () => {
    expect(ids(storedStickers(['1F3F3', 'lucide:gone', '1F44B'], STICKERS))).toEqual(['1F3F3', '1F44B']);
  });
});

describe('drag payloads and choices', () => {
  it.each<[string, string, { id: string; colour: string } | null]>([
    ['an emoji in white', '{"id":"1F44B-1F3FB","colour":"#ffffff"}', { id: '1F44B-1F3FB', colour: '#ffffff' }],
    ['an icon with an alpha colour, lower-cased', '{"id":"lucide:a-arrow-down","colour":"#FF000080"}', { id: 'lucide:a-arrow-down', colour: '#ff000080' }],
    ['an icon id with an upper-case letter', '{"id":"lucide:Hand","colour":"#ffffff"}', null],
    ['a colour given as a word', '{"id":"lucide:hand","colour":"red"}', null],
    ['lower-case hex in an emoji id', '{"id":"1f44b","colour":"#ffffff"}', null],
    ['a one-digit code point', '{"id":"1","colour":"#ffffff"}', null],
    ['a missing colour', '{"id":"1F44B"}', null],
    ['not JSON', 'lucide:hand', null],
    ['an array', '["1F44B","#ffffff"]', null],
  ])('%s', (_, text, expected) => {
    expect(readStickerPayload(text)).toEqual(expected);
  });

  it.each<[string, string | null, { colour: string; tone: number }]>([
    ['nothing stored', null, { colour: '#ffffff', tone: 0 }],
    ['a stored colour and tone', '{"colour":"#AABBCC","tone":4}', { colour: '#aabbcc', tone: 4 }],
    ['an out-of-range tone and a bad colour', '{"colour":"blue","tone":6}', { colour: '#ffffff', tone: 0 }],
    ['unreadable text', '{', { colour: '#ffffff', tone: 0 }],
  ])('choices: %s', (_, text, expected) => {
    expect(readStickerChoices(text)).toEqual(expected);
  });

  it('names a coloured icon file so the recolour rule reads it back, alpha included', () => {
    const name = stickerFileName({ id: 'lucide:hand-metal', name: 'hand metal' }, '#FF000080');
    expect(name).toBe('hand metal icon #ff000080.png');
    expect(readIconFileName(name)).toEqual({ name: 'hand metal', colour: '#ff000080' });
    expect(stickerFileName({ id: '1F44B', name: 'waving hand' }, '#ffffff')).toBe('waving hand.png');
    expect(readIconFileName('waving hand.png')).toBeNull();
  });
});

describe('placing a sticker', () => {
  const media: MediaRef = { id: 'm1', path: 'media/waving hand.png', kind: 'image', durationSeconds: null };
  const clipAt = (id: string, start: number) => newMediaClip({ id, start, duration: 300, mediaId: 'x' });
  const track = (id: string, kind: Track['kind'], more: Partial<Track> = {}): Track => ({ ...newTrack(id, kind, id), ...more });
  let n = 0;
  const newId = () => `new${++n}`;
  const place = (tracks: Track[], trackId: string | null, frame = 10) =>
    placeStickerCommand({ sequence: newSequence('s', { tracks }), media, frame, trackId, newId });

  it('puts a scaled clip on the given free track, one step', () => {
    const placed = place([track('v1', 'video'), track('v2', 'video')], 'v2');
    expect(placed.trackId).toBe('v2');
    expect(placed.command).toMatchObject({ type: 'batch', label: 'Add a sticker', commands: [{ type: 'insertClip', trackId: 'v2', clip: { start: 10, mediaId: 'm1', stream: 'video', values: { scale: [0.2, 0.2] } } }] });
  });

  it.each<[string, Track[], string | null, string | null]>([
    ['a locked given track falls back to the first free picture track', [track('v1', 'video'), track('v2', 'video', { locked: true })], 'v2', 'v1'],
    ['hidden tracks are passed over', [track('v1', 'video', { hidden: true }), track('v2', 'video')], null, 'v2'],
    ['the walk stops at the first occupied picture track', [track('v1', 'video', { clips: [clipAt('c', 0)] }), track('v2', 'video')], null, null],
    ['a generator track on top that is free is passed over', [track('g1', 'generator'), track('v1', 'video')], 'a1', 'v1'],
  ])('%s', (_, tracks, given, expected) => {
    const placed = place(tracks, given);
    if (expected !== null) expect(placed.trackId).toBe(expected);
    else expect(tracks.map((t) => t.id)).not.toContain(placed.trackId);
  });

  it('makes a new video track above all pictures when the top one is occupied', () => {
    const tracks = [track('t1', 'text'), track('Video 1', 'video', { clips: [clipAt('c', 0)] }), track('a1', 'audio')];
    const placed = place(tracks, null, -5);
    expect(placed.command).toMatchObject({
      commands: [{ type: 'addTrack', index: 1, track: { kind: 'video', name: 'Video 2' } }, { type: 'insertClip', trackId: placed.trackId, clip: { start: 0 } }],
    });
  });
});

describe('sizing a sticker picture', () => {
  const icon = '<svg xmlns="http://www.w3.org/2000/svg" width="24" height=\'24\' viewBox="0 0 24 24" stroke="currentColor"><path stroke="currentColor" d="M1 1"/></svg>';

  it('replaces the opening tag size and colours an icon', () => {
    expect(sizedStickerSvg(icon, 2160, '#FF000080')).toBe(
      '<svg width="2160" height="2160" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" stroke="#ff000080"><path stroke="#ff000080" d="M1 1"/></svg>',
    );
    expect(sizedStickerSvg('<svg viewBox="0 0 72 72"><rect width="5" height="5"/></svg>', 2160, null)).toBe('<svg width="2160" height="2160" viewBox="0 0 72 72"><rect width="5" height="5"/></svg>');
  });

  it.each<[number, string | null, string]>([
    [0, null, 'a sticker cannot be 0 pixels'],
    [10.5, null, 'a sticker cannot be 10.5 pixels'],
    [2160, 'red', 'red is not a colour an icon can be drawn in'],
  ])('refuses size %s with colour %s', (size, colour, message) => {
    expect(() => sizedStickerSvg(icon, size, colour)).toThrow(message);
  });
});
