import { describe, expect, test } from 'vitest';

import { safeFileName } from '../../media/safeFileName';
import { allotPictures, choosePrompts, distinctPrompts, paintCandidates, paintPrompt, paintSize, pictureFileName, wantedPictures } from './pictures';

const scene = (picturePrompts: string[], visualPrompt = '', narration = 'one two three') => ({ picturePrompts, visualPrompt, narration });

describe('choosing pictures', () => {
  test('distinct prompts: blanks collapsed, repeats by case and trailing stops dropped; else the visual or the first 30 words', () => {
    expect(distinctPrompts(scene(['A  red door.', 'a red door', ' ', 'A red door...', 'Blue sky']))).toEqual(['A red door.', 'Blue sky']);
    expect(distinctPrompts(scene([], ' the  visual '))).toEqual(['the visual']);
    const narration = Array.from({ length: 40 }, (_, i) => `w${i}`).join(' ');
    expect(distinctPrompts(scene([], '', narration))).toEqual([narration.split(' ').slice(0, 30).join(' ')]);
  });

  test('a scene gets no more than its prompts; the rest goes to scenes with prompts to spare, largest wanted first', () => {
    expect(allotPictures([5, 3, 2], [2, 9, 9])).toEqual([2, 5, 3]);
    expect(allotPictures([4, 4], [1, 2])).toEqual([1, 2]);
    expect(allotPictures([1, 1, 3], [1, 1, 3])).toEqual([1, 1, 3]);
  });

  test('pictures wanted follow the words, at least one word a scene', () => {
    expect(wantedPictures([{ narration: 'a b c d e f' }, { narration: '' }, { narration: 'a b' }], 9)).toEqual([6, 1, 2]);
  });

  test('prompts are chosen evenly', () => {
    expect(choosePrompts(['a', 'b', 'c', 'd', 'e', 'f'], 3)).toEqual(['a', 'c', 'e']);
    expect(choosePrompts(['a', 'b', 'c', 'd', 'e'], 2)).toEqual(['a', 'c']);
    expect(choosePrompts(['a', 'b'], 4)).toEqual(['a', 'b']);
  });
});

describe('painting', () => {
  test.each([
    ['9:16', 960, 1680], ['16:9', 1680, 960], ['1:1', 1264, 1264], ['4:5', 1072, 1344], ['21:9', 960, 1680],
  ])('%s is painted at %s × %s', (shape, width, height) => expect(paintSize(shape)).toEqual({ width, height }));

  test('the prompt sent: trailing stops off, blanks collapsed, the art style after, at most 1000 characters', () => {
    expect(paintPrompt('  A  lighthouse at dusk... ', 'oil painting, warm light')).toBe('A lighthouse at dusk. oil painting, warm light');
    expect(paintPrompt('A lighthouse.', '')).toBe('A lighthouse');
    expect(paintPrompt('x'.repeat(990), 'y'.repeat(50))).toHaveLength(1000);
  });

  test('a refused prompt is tried again with the scene’s visual, or its first 30 words', () => {
    expect(paintCandidates('a door', { visualPrompt: 'a house', narration: 'n' })).toEqual(['a door', 'a house']);
    expect(paintCandidates('a house', { visualPrompt: 'a house', narration: 'n' })).toEqual(['a house']);
    expect(paintCandidates('a door', { visualPrompt: ' ', narration: 'the narration' })).toEqual(['a door', 'the narration']);
  });

  test.each([
    [1, 'A lighthouse at dusk over a stormy sea', 'image/jpeg', 'Scene 1 - A lighthouse at dusk over a stor.jpg'],
    [12, 'Cats', 'image/png', 'Scene 12 - Cats.png'],
    [3, 'Cats', 'image/webp', 'Scene 3 - Cats.webp'],
    [2, '../../etc/passwd', 'image/png', 'Scene 2 - .._.._etc_passwd.png'],
    [2, 'a\u0000b/c\\d:e*f?g"h<i>j|k', 'image/png', 'Scene 2 - a_b_c_d_e_f_g_h_i_j_k.png'],
    [2, '..', 'image/png', 'Scene 2 -.png'],
    [4, 'z'.repeat(300), 'image/png', `Scene 4 - ${'z'.repeat(32)}.png`],
    [5, '😀'.repeat(40), 'image/png', `Scene 5 - ${'😀'.repeat(32)}.png`],
  ])('scene %s, %j as %s: %s', (n, prompt, type, name) => {
    expect(pictureFileName(n, prompt, type)).toBe(name);
    expect(safeFileName(name)).toBe(name);
  });
});

describe('the project’s file-name rule', () => {
  // The same cases the native rule is held to.
  test.each([
    ['', '_'], ['...', '_'], ['CON', '_CON'], ['con.txt', '_con.txt'], ['.gitignore', '_.gitignore'], ['a/b:c?.MP4', 'a_b_c_.MP4'],
    ['  Holiday 2024  .mov', 'Holiday 2024.mov'], ['archive.tar.gz', 'archive.tar.gz'], ['notes.final version', 'notes.final version'],
    ['clip.abcdefghijk', 'clip.abcdefghijk'], [`${'x'.repeat(200)}.mp4`, `${'x'.repeat(80)}.mp4`], ['. .mp4', '_.mp4'], ['a\tb\u007f', 'a_b_'],
    ['\u2003name\u3000', 'name'], ['clip.', 'clip'], ['lpt1.tar.gz', '_lpt1.tar.gz'], ['\u4e2d'.repeat(80) + '.mov', '\u4e2d'.repeat(65) + '.mov'],
    ['🎬'.repeat(64), '🎬'.repeat(49)], ['a\ud800b', 'a\ufffdb'],
  ])('%j is %j', (text, name) => expect(safeFileName(text)).toBe(name));
});
