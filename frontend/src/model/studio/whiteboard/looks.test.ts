import { describe, expect, it } from 'vitest';
import { boardBackground } from './boardBackground';
import { BOARD_STYLE_KEYS, colourOf, drawingStyle, fillColour, hex, HANDWRITINGS, isMid, materialsPalette, mix } from './boardStyles';
import { castLine, castName, castOf, PRESETS, poseSways, readCastName, ROLES, withFacing, withMood } from './cast';
import { GALLERY_ORDER, lookByKey, lookCast, lookDirection, LOOKS, looksInMenuOrder } from './looks';
import { paceOf, planTransitions, TRANSITION_NAMES } from './paces';

describe('board styles and colours', () => {
  it('refuses a custom ink or accent without enough contrast', () => {
    expect(drawingStyle('whiteboard', { ink_color: '#FFFFFF' }).ink).toEqual([23, 26, 33]);
    expect(drawingStyle('whiteboard', { ink_color: '#0000AA' }).ink).toEqual([0, 0, 170]);
    expect(drawingStyle('whiteboard', { accent_color: '#F4F4F4' }).accent).toEqual([200, 30, 45]);
    expect(drawingStyle('whiteboard', { accent_color: 'ff8800' }).accent).toEqual([255, 136, 0]);
  });

  it('falls back for unknown keys and keeps valid options', () => {
    const s = drawingStyle('no-such-board', { pen_style: 'crayon', fill_mode: 'neon', handwriting: 'casual', language: 'fr' });
    expect(s).toMatchObject({ bg: [250, 250, 248], pen: 'marker', fill_mode: 'vivid', hand_family: 'Caveat', language: 'fr', width_mult: 1 });
    expect(drawingStyle('blackboard', { pen_style: 'pencil' })).toMatchObject({ pen: 'pencil', width_mult: 0.6, decor: 'none' });
  });

  it('reads colour and fill values', () => {
    const vivid = drawingStyle('whiteboard');
    expect(colourOf(' Accent ', vivid, 'ink')).toEqual(vivid.accent);
    expect(colourOf('#102030', vivid, 'ink')).toEqual([16, 32, 48]);
    expect(colourOf('blue-ish', vivid, 'accent')).toEqual(vivid.accent);
    expect(hex(fillColour('series:7', vivid) as never)).toBe('#F5B77E');
    expect(fillColour('tint:0', vivid)).toEqual(mix([0x8d, 0xb3, 0xe2], [250, 250, 248], 0.5));
    expect(hex(fillColour('series:0', drawingStyle('slate')) as never)).toBe('#3E6FA8');
    expect(fillColour('nothing', vivid)).toBeNull();
    // Accent mode: shade 0.56 of the accent over the background.
    expect(fillColour('series:0', drawingStyle('whiteboard', { fill_mode: 'accent' }))).toEqual(mix([250, 250, 248], [200, 30, 45], 0.56));
  });

  it('kraft is a mid board; the whiteboard is not', () => {
    expect(isMid(drawingStyle('kraft').bg)).toBe(true);
    expect(isMid(drawingStyle('whiteboard').bg)).toBe(false);
  });

  it('materials come from the tables, or from the accent in accent mode', () => {
    expect(hex(materialsPalette(drawingStyle('whiteboard')).skin)).toBe('#E8B98F');
    expect(hex(materialsPalette(drawingStyle('navy')).skin)).toBe('#EFC49F');
    const accent = drawingStyle('whiteboard', { fill_mode: 'accent' });
    expect(materialsPalette(accent).skin).toEqual(mix(accent.bg, accent.accent, 0.16));
  });
});

describe('board background', () => {
  it.each(BOARD_STYLE_KEYS)('%s: starts from its colour, is deterministic and decorated', (key) => {
    const style = drawingStyle(key);
    const a = boardBackground(style, 96, 54);
    expect(a.data.length).toBe(96 * 54 * 3);
    const copy = a.data.slice();
    boardBackground(drawingStyle('whiteboard'), 10, 10);
    expect(boardBackground(style, 96, 54).data).toEqual(copy);
    // A pixel near the centre, off any line, stays within a few levels of the surface colour (grain and paper noise only).
    const centre = (29 * 96 + 50) * 3;
    for (let c = 0; c < 3; c++) expect(Math.abs(copy[centre + c] - style.bg[c])).toBeLessThan(key === 'kraft' || key === 'glassboard' ? 40 : 12);
  });

  it('grid lines are drawn every 16 pixels on a small board', () => {
    const img = boardBackground(drawingStyle('gridpaper'), 64, 64);
    const at = (x: number, y: number) => img.data[(y * 64 + x) * 3 + 2];
    expect(at(16, 8)).toBeLessThan(at(8, 8) - 5);
  });

  it('a size that cannot be made is empty', () => {
    expect(boardBackground(drawingStyle('whiteboard'), 20000, 20000).width).toBe(0);
    expect(boardBackground(drawingStyle('whiteboard'), 0, 0).data.length).toBe(0);
  });
});

describe('paces, transitions and looks', () => {
  it('paces fall back to balanced', () => {
    expect(paceOf('fast').penSpeed).toBe(1.25);
    expect(paceOf('warp')).toBe(paceOf('balanced'));
  });

  it('a render plan takes the project transition, else the look list filtered, else erase', () => {
    expect(planTransitions('iris', ['pan'])).toEqual(['iris']);
    expect(planTransitions('auto', ['pan', 'melt', 'cover'])).toEqual(['pan', 'cover']);
    expect(planTransitions(undefined, ['melt'])).toEqual(['erase']);
  });

  it('the catalogue keeps to its rules', () => {
    expect(LOOKS).toHaveLength(55);
    expect(new Set(LOOKS.map((l) => l.key)).size).toBe(55);
    expect(new Set(GALLERY_ORDER)).toEqual(new Set(LOOKS.map((l) => l.key)));
    for (const l of LOOKS) {
      expect(['slow', 'balanced', 'fast']).toContain(l.pace);
      expect(['draw', 'smooth', 'crisp', 'lively', 'playful']).toContain(l.entrance);
      expect(l.transitions.length).toBeGreaterThanOrEqual(2);
      expect(l.transitions.length).toBeLessThanOrEqual(4);
      for (const t of l.transitions) expect(TRANSITION_NAMES).toContain(t);
      expect(Object.keys(HANDWRITINGS)).toContain(l.handwriting);
      expect(l.cast.length).toBeLessThanOrEqual(5);
      for (const [role, preset] of l.cast) {
        expect(ROLES).toContain(role);
        expect(Object.keys(PRESETS)).toContain(preset);
      }
      expect(l.example_topics.length).toBeGreaterThan(0);
    }
    expect(looksInMenuOrder()[3].key).toBe('did_you_know');
  });

  it('looks by key, with their direction and cast', () => {
    expect(lookByKey('saas').tagline).toBe("Your product, told from the customer's side, in brand blue");
    expect(lookByKey('nope').key).toBe('classic');
    expect(lookDirection('classic')).toMatch(/^STYLE DIRECTION for this channel: CLASSIC EXPLAINER\. Classic explainer rhythm/);
    expect(lookDirection('nope')).toBe('');
    expect(Object.fromEntries(Object.entries(lookCast('saas')).map(([r, p]) => [r, p.key]))).toEqual({ host: 'woman_pro', customer: 'man', boss: 'man_suit' });
    expect(lookCast('nope')).toEqual({});
  });
});

describe('cast names and roles', () => {
  it('reads and completes figure names', () => {
    expect(readCastName('cast:doctor')).toEqual(['doctor', 'stand', 'neutral', 'right']);
    expect(readCastName(' CAST:woman.wave.joy.left ')).toEqual(['woman', 'wave', 'joy', 'left']);
    expect(readCastName('cast:nobody.wave')).toBeNull();
    expect(readCastName('robot')).toBeNull();
    expect(castName('nobody', 'fly')).toBe('cast:man.stand.neutral.right');
    expect(withMood('cast:chef.point', 'happy')).toBe('cast:chef.point.happy.right');
    expect(withFacing('cast:chef.point.sad', 'left', 'wave')).toBe('cast:chef.wave.sad.left');
    expect(withMood('rocket', 'happy')).toBe('rocket');
  });

  it('odd seeds swap the host, the friend and the partner; look pairs replace roles', () => {
    const keys = (c: Record<string, { key: string }>) => Object.fromEntries(Object.entries(c).map(([r, p]) => [r, p.key]));
    expect(keys(castOf([], 3))).toMatchObject({ host: 'man', friend: 'woman', partner: 'african_woman' });
    expect(keys(castOf([], 4))).toMatchObject({ host: 'woman', friend: 'man', partner: 'man_beard' });
    expect(keys(castOf([['host', 'chef'], ['villain', 'man'], ['kid', 'ghost']], 4))).toMatchObject({ host: 'chef', kid: 'boy' });
    expect(castLine({ friend: PRESETS.man, host: PRESETS.woman_pro })).toBe('host = businesswoman; friend = man');
  });

  it('poses sway when an amplitude is above 0.1', () => {
    expect(poseSways('wave')).toBe(true);
    expect(poseSways('clap')).toBe(false);
    expect(poseSways('sit')).toBe(false);
  });
});
