import { describe, expect, it } from 'vitest';
import { DEFAULT_TEXT_STYLE } from '../document/project';
import { textAnimationByKey } from '../catalogues/textAnimations';
import { animationCardClip, animationName, animationSections, cardSample } from './animationCards';

describe('text animation choices', () => {
  it('offers the text kinds by category, then the whole-clip moves that are no text kind', () => {
    const titles = animationSections('in').map((s) => s.title);
    const firstWhole = titles.findIndex((t) => t.startsWith('Whole text: '));
    expect(titles.slice(0, firstWhole)).toEqual(['Fade', 'Slide', 'Scale', 'Turn', 'Type', 'Blur and light', 'Motion', 'Reveal'].filter((t) => titles.includes(t)));
    expect(titles.slice(firstWhole)).toEqual(['Whole text: Fade', 'Whole text: Slide', 'Whole text: Zoom', 'Whole text: Turn', 'Whole text: Bounce', 'Whole text: Motion', 'Whole text: Wipe']);
    const whole = animationSections('in').filter((s) => s.title.startsWith('Whole text: ')).flatMap((s) => s.kinds);
    // "fade" and "pop" are text kinds too: the text kind stands for them.
    expect(whole.map((k) => k.key)).not.toContain('fade');
    expect(whole.map((k) => k.key)).toContain('wipe-open');
    expect(whole.every((k) => textAnimationByKey(k.key) === null)).toBe(true);
  });

  it('offers only loops throughout, under their own whole-text section', () => {
    const loop = animationSections('loop');
    expect(loop.some((s) => s.title === 'Whole text: Loop')).toBe(true);
    expect(animationSections('in').some((s) => s.title === 'Whole text: Loop')).toBe(false);
    expect(loop.find((s) => s.title === 'Whole text: Loop')!.kinds.map((k) => k.key)).toContain('sway');
  });

  it('names kinds of both catalogues', () => {
    expect(animationName('wipe-open')).toBe('Open from the middle');
    expect(animationName('typewriter')).toBe('Typewriter');
    expect(animationName('gone')).toBe('gone');
  });

  it.each([
    ['Hello big world\nsecond line', 'Hello big'],
    ['\n  Extraordinarily long words', 'Extraordinar'],
    ['   ', 'Abc'],
    ['👩‍👩‍👧‍👦👩‍👩‍👧‍👦 family', '👩‍👩‍👧‍👦👩‍👩‍👧‍👦 family'],
  ])('samples %j as %j', (text, sample) => {
    expect(cardSample(text)).toBe(sample);
  });

  it.each([
    ['in', 0.5, 15, 27, 8],
    ['out', 0.5, 15, 27, 19],
    ['loop', 1.5, 45, 90, 14],
  ] as const)('a %s card of %s s lasts %i frames in a clip of %i, resting at %i', (phase, seconds, d, length, rest) => {
    const clip = animationCardClip(DEFAULT_TEXT_STYLE, 'Abc', phase, { key: 'k', name: 'K', seconds });
    expect(clip.animations[phase]).toEqual({ type: 'k', duration: d, params: {} });
    expect(clip.duration).toBe(length);
    expect(clip.rest).toBe(rest);
  });
});
