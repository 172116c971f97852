import { describe, expect, it } from 'vitest';
import { ACTIONS } from './catalogue';
import { DEFAULT_LOOK, LOOKS, LOOK_CATEGORIES, PACES, SCRIPT_STYLES, languageName, lookNamed, paceNamed } from './directorLooks';
import { FIGURE_STYLES, PALETTES } from './looks';
import { BACKGROUNDS } from './scene';
import { isBaseStyle } from '../../captions/baseStyles';

describe('the looks', () => {
  it('holds the 37 looks, each within the vocabularies it names', () => {
    expect(LOOKS).toHaveLength(37);
    expect(new Set(LOOKS.map((l) => l.key)).size).toBe(37);
    const categories = new Set(LOOK_CATEGORIES.map((c) => c.key));
    for (const look of LOOKS) {
      expect(Object.keys(PALETTES), look.key).toContain(look.palette);
      expect(Object.keys(FIGURE_STYLES), look.key).toContain(look.figure_style);
      expect(Object.keys(SCRIPT_STYLES), look.key).toContain(look.script_style);
      expect(Object.keys(ACTIONS), look.key).toContain(look.hero_action);
      expect(Object.keys(PACES), look.key).toContain(look.pace);
      expect(isBaseStyle(look.caption_style), `${look.key} ${look.caption_style}`).toBe(true);
      expect(look.categories.every((c) => categories.has(c)), look.key).toBe(true);
      expect(look.backgrounds.every((b) => BACKGROUNDS.includes(b)), look.key).toBe(true);
      expect(look.example_topics.length, look.key).toBeGreaterThanOrEqual(6);
      expect(look.direction.length, look.key).toBeGreaterThan(40);
      expect(look.render_mode === 'illustrated', look.key).toBe(look.categories.includes('ai_art'));
    }
  });

  it.each([
    ['psych_paper', 'paper', 'ink', 'marker', '16:9', 480, 'balanced', 'idle', ['paper', 'room', 'street']],
    ['storytime', 'sketch', 'classic', 'ledgerpop', '9:16', 60, 'fast', 'walk', ['street', 'room', 'city', 'paper']],
    ['true_crime', 'noir', 'ink', 'cinematic', '16:9', 600, 'balanced', 'look_around', ['night', 'street', 'room', 'city']],
    ['painted_story', 'muted', 'rounded', 'cinematic', '16:9', 180, 'slow', 'walk', ['street', 'forest', 'city', 'beach', 'room']],
    ['chalk_lesson', 'chalkboard', 'classic', 'highlight', '16:9', 180, 'balanced', 'point', ['paper', 'room']],
    ['rise_and_grind', 'sunrise', 'silhouette', 'roarbold', '9:16', 45, 'fast', 'climb', ['mountains', 'cliff', 'hills', 'city']],
    ['comedy_pop', 'retro_pop', 'bold', 'comic_pow', '9:16', 30, 'fast', 'fall', ['room', 'street', 'paper']],
    ['midnight_classic', 'mono_dark', 'classic', 'ledgerpop', '9:16', 60, 'balanced', 'walk', []],
  ])('gives %s its row', (key, palette, figure_style, caption_style, suggested_aspect, suggested_duration, pace, hero_action, backgrounds) => {
    expect(lookNamed(key)).toMatchObject({ key, palette, figure_style, caption_style, suggested_aspect, suggested_duration, pace, hero_action, backgrounds });
  });

  it('falls back to the default look and pace, and names languages in English', () => {
    expect(lookNamed('nope').key).toBe(DEFAULT_LOOK);
    expect(lookNamed('psych_paper').direction.startsWith('Psychology explainer on cream paper.')).toBe(true);
    expect([paceNamed(' FAST ').key, paceNamed('unknown').key, paceNamed(null).key]).toEqual(['fast', 'balanced', 'balanced']);
    expect([languageName('zh'), languageName('pt-BR'), languageName('xx'), languageName(undefined)]).toEqual(['Chinese (Mandarin)', 'Portuguese', 'xx', 'English']);
  });
});
