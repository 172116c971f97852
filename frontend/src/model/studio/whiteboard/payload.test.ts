import { describe, expect, it } from 'vitest';
import { boardFrameAt, boardText, readBoardPayload, BOARD_SCHEMA } from './payload';
import { Pcg64Random } from './random';

const look = {
  width: 1920, height: 1080, fps: 30, seed: 7, style: 'whiteboard', ink_color: null, accent_color: '#cc3300', pen_style: null,
  hand_style: null, skin_tone: 'light', sleeve: 'navy', left_handed: false, fill_mode: 'vivid', transition: ['erase'], camera: 'auto',
  pace: 'balanced', entrance: 'smooth', handwriting: null, language: 'en', font_path: null, total_seconds: null, durations: [4, 4, 4, 4, 4, 4],
};

const payload = (over: Record<string, unknown> = {}, lookOver: Record<string, unknown> = {}, rngOver: Record<string, unknown> = {}) => ({
  schema: BOARD_SCHEMA, look: { ...look, ...lookOver }, first_scene: 0, end_scene: 4,
  scenes: [[{ type: 'title', text: 'Hello' }], [], [], []], rng: { ...Pcg64Random.seeded(7).save(), ...rngOver }, ...over,
});

describe('board payload', () => {
  it('reads a sound payload into a normalised copy', () => {
    const read = readBoardPayload({ ...payload(), extra: 1 })!;
    expect(read).not.toBeNull();
    expect(Object.keys(read.look)).toEqual(Object.keys(look));
    expect(read.rng).toEqual(Pcg64Random.seeded(7).save());
    expect(readBoardPayload(payload({ first_scene: 4, end_scene: 6, scenes: [[], []] }))).not.toBeNull();
    const portrait = payload({ first_scene: 1, end_scene: 2, scenes: [[]] }, { width: 1080, height: 1920 });
    expect(readBoardPayload(portrait)).not.toBeNull();
  });

  it('refuses every payload out of shape', () => {
    const two32 = 2 ** 32;
    const cases: [string, unknown][] = [
      ['not an object', [payload()]],
      ['another schema', payload({ schema: 'durira.whiteboard.board/2' })],
      ['2,001 durations', payload({}, { durations: new Array(2001).fill(1) })],
      ['no durations', payload({}, { durations: [] })],
      ['fps 0', payload({}, { fps: 0 })],
      ['fps 121', payload({}, { fps: 121 })],
      ['fps 29.5', payload({}, { fps: 29.5 })],
      ['camera on', payload({}, { camera: 'on' })],
      ['a missing look key', payload({}, { language: undefined })],
      ['an infinite total', payload({}, { total_seconds: Infinity })],
      ['an even inc', payload({}, {}, { inc: '2' })],
      ['a state with a leading zero', payload({}, {}, { state: '0123' })],
      ['a state of 2^128', payload({}, {}, { state: (1n << 128n).toString() })],
      ['a spare of 2^32', payload({}, {}, { spare: two32 })],
      ['five scenes on one board', payload({ end_scene: 5, scenes: [[], [], [], [], []] })],
      ['a board starting inside a sheet', payload({ first_scene: 2, end_scene: 4, scenes: [[], []] })],
      ['scenes not matching the range', payload({ scenes: [[], []] })],
      ['an end past the video', payload({ first_scene: 4, end_scene: 7, scenes: [[], [], []] })],
      ['a scene of 401 entries', payload({ scenes: [new Array(401).fill({}), [], [], []] })],
      ['scenes over 2,000,000 characters', payload({ scenes: [[{ type: 'text', text: 'x'.repeat(2_000_001) }], [], [], []] })],
    ];
    for (const [name, value] of cases) expect(readBoardPayload(value), name).toBeNull();
  });

  it('gives the frame at a clip time within the board', () => {
    const board = { frames: 90 };
    expect([-3, 0, 0.5, 1 / 3, 2.9999, 3, 100].map((t) => boardFrameAt(board, 30, t))).toEqual([0, 0, 15, 10, 89, 89, 89]);
  });

  it('collects what the scenes say, not what they name', () => {
    const text = boardText([[{ type: 'text', text: 'Ünïcode', color: 'accent' }, { type: 'compare', before: { icon: 'cat', label: 'Before' }, after: { icon: 'dog', label: 'After' } }]]);
    expect(text).toBe('Ünïcode Before After');
  });
});
