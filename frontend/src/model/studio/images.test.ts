import { describe, expect, test } from 'vitest';
import {
  batchSummary, checkDraft, defaultDraft, fittedSize, makeLabel, nearestShape, pictureFacts, pictureFileName, promptProblem,
  promptsHint, ReferenceImageError, referenceTarget, settleAccount, settleDraft, splitPrompts, storedDraft, wholePicture, type Batch,
} from './images';

describe('prompts', () => {
  test.each([
    ['two lines are two prompts', 'a red fox\na blue bird', ['a red fox', 'a blue bird']],
    ['a blank line joins the lines before it', 'a red fox\n  in snow\n\na blue bird', ['a red fox in snow', 'a blue bird']],
    ['runs of blank lines, spaces and tabs on them', '\n one \n \t \n\n two\n', ['one', 'two']],
    ['nothing but space', '  \n\t\n', []],
  ])('%s', (_what, text, prompts) => expect(splitPrompts(text)).toEqual(prompts));

  test.each([
    [[], 'Write at least one prompt of 3 or more characters.'],
    [['ab', 'x'], 'Write at least one prompt of 3 or more characters.'],
    [['abc'], null],
    [['abc', 'ab'], 'A prompt is under 3 characters: write more, or take it out.'],
    [['abc', 'ab', 'a'], '2 prompts are under 3 characters: write more, or take them out.'],
    [['x'.repeat(1000)], null],
    [['x'.repeat(1001)], 'A prompt is over the 1,000-character limit: shorten it first.'],
    [['x'.repeat(1001), 'y'.repeat(2000)], '2 prompts are over the 1,000-character limit: shorten them first.'],
    [Array(20).fill('abc'), null],
    [Array(21).fill('abc'), 'A batch takes up to 20 prompts; this one has 21.'],
  ])('%j', (prompts, message) => expect(promptProblem(prompts)).toBe(message));

  test('a prompt is counted in UTF-16 units', () => {
    expect(promptProblem(['🎬🎬'.repeat(250)])).toBeNull();
    expect(promptProblem(['🎬'.repeat(501)])).toBe('A prompt is over the 1,000-character limit: shorten it first.');
  });

  test.each([
    [0, 1, 'One a line; a blank line between prompts lets one run over several lines.'],
    [1, 1, '1 prompt, 1 picture.'],
    [3, 2, '3 prompts, 6 pictures.'],
  ])('hint for %i prompts × %i', (n, each, hint) => expect(promptsHint(n, each)).toBe(hint));

  test.each([[0, 'Make the pictures'], [1, 'Make 1 picture'], [6, 'Make 6 pictures']])('button for %i', (n, label) => expect(makeLabel(n)).toBe(label));
});

describe('the draft', () => {
  test.each([
    ['each 5', { each: 5 }],
    ['each 1.5', { each: 1.5 }],
    ['a shape outside the six', { aspect: '5:4' }],
    ['a size of its own', { size: 'huge' }],
    ['prompts not a text', { prompts: 3 }],
    ['refs not a list', { refs: {} }],
    ['batches not a list', { batches: null }],
  ])('%s gives the default draft', (_what, fields) => {
    expect(checkDraft({ ...defaultDraft(), prompts: 'kept?', ...fields } as never)).toEqual(defaultDraft());
  });

  test('a sound draft stays, and 21 batches are stored as the 20 newest', () => {
    const batches = Array.from({ length: 21 }, (_, i) => ({ at: 21 - i }) as Batch);
    const draft = { ...defaultDraft(), each: 4, aspect: '3:2' as const, batches };
    expect(checkDraft(draft)).toBe(draft);
    expect(storedDraft(draft).batches.map((b) => b.at)).toEqual(Array.from({ length: 20 }, (_, i) => 21 - i));
  });

  test.each([
    [1920, 1080, '16:9'], [1080, 1920, '9:16'], [1080, 1080, '1:1'], [1080, 1350, '3:4'], [2560, 1080, '16:9'], [1440, 1080, '4:3'],
  ])('a %i × %i sequence takes %s', (w, h, shape) => expect(nearestShape(w, h)).toBe(shape));

  test('only a fresh draft takes the sequence’s shape; an account no longer listed gives way to the first', () => {
    expect(settleDraft(defaultDraft(), { width: 1080, height: 1920 }).aspect).toBe('9:16');
    expect(settleDraft({ ...defaultDraft(), prompts: 'a fox' }, { width: 1080, height: 1920 }).aspect).toBe('16:9');
    expect(settleAccount({ ...defaultDraft(), account: 'bfl' }, [{ id: 'gemini' }]).account).toBe('gemini');
    expect(settleAccount({ ...defaultDraft(), account: 'bfl' }, []).account).toBeNull();
    expect(settleAccount({ ...defaultDraft(), account: 'bfl' }, [{ id: 'gemini' }, { id: 'bfl' }]).account).toBe('bfl');
  });
});

describe('kept pictures and summaries', () => {
  test.each([
    [1, '  a red   fox\n in snow ', 'image/png', 'Picture 1 - a red fox in snow.png'],
    [2, 'x', 'image/jpeg', 'Picture 2 - x.jpg'],
    [3, 'x', 'image/webp', 'Picture 3 - x.webp'],
    [4, 'x', 'text/html', 'Picture 4 - x.png'],
    [5, `${'a'.repeat(39)} bcd`, 'image/png', `Picture 5 - ${'a'.repeat(39)}….png`],
    [6, 'a'.repeat(40), 'image/png', `Picture 6 - ${'a'.repeat(40)}.png`],
  ])('picture %i', (n, prompt, type, name) => expect(pictureFileName(n, prompt, type)).toBe(name));

  const refusal = { prompt: 'p', why: 'Google Gemini refused the words it was given. Change them, or use another account.' };
  test.each([
    [{ pictures: [], refused: [], ended: null }, 'No picture was made.'],
    [{ pictures: [{}], refused: [], ended: null }, 'Made 1 picture: it is in the Media bin.'],
    [{ pictures: [{}, {}], refused: [refusal], ended: null }, `Made 2 pictures: they are in the Media bin. 1 prompt made nothing: ${refusal.why}`],
    [{ pictures: [{}], refused: [refusal, refusal], ended: 'Stopped.' }, `Made 1 picture: it is in the Media bin. 2 prompts made nothing: ${refusal.why} Stopped: the pictures made before it are kept.`],
    [{ pictures: [], refused: [], ended: 'Google Gemini is not answering properly just now.' }, 'No picture was made. Google Gemini is not answering properly just now.'],
  ])('%j', (batch, words) => expect(batchSummary(batch as never)).toBe(words));
});

// Picture headers as the files begin.
const be32 = (n: number) => [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const png = (w: number, h: number) => new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, ...be32(w), ...be32(h), 8, 2, 0, 0, 0]);
const ascii = (t: string) => [...t].map((c) => c.charCodeAt(0));
const sof = (w: number, h: number, marker = 0xc0) => [0xff, marker, 0, 17, 8, h >> 8, h & 255, w >> 8, w & 255, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1];

/** An Exif APP1 segment whose TIFF header is `tiff`. */
const app1 = (tiff: number[], length = tiff.length + 8) => [0xff, 0xe1, length >> 8, length & 255, ...ascii('Exif'), 0, 0, ...tiff];
const tiffOf = (orientation: number, little: boolean, { ifd = 8, count = 1 } = {}) => {
  const s = (n: number) => (little ? [n & 255, n >> 8] : [n >> 8, n & 255]);
  const l = (n: number) => (little ? [...be32(n)].reverse() : be32(n));
  return [...ascii(little ? 'II' : 'MM'), ...s(42), ...l(ifd), ...s(count), ...s(274), ...s(3), ...l(1), ...s(orientation), 0, 0, ...l(0)];
};
const jpeg = (...segments: number[][]) => new Uint8Array([0xff, 0xd8, ...segments.flat(), 0xff, 0xd9]);

describe('reference pictures from their first bytes', () => {
  test.each([
    ['a PNG', png(640, 480), { kind: 'png', width: 640, height: 480, orientation: 1 }],
    ['a JPEG after a DHT and fill bytes', jpeg([0xff, 0xc4, 0, 2], [0xff, 0xff], sof(300, 200)), { kind: 'jpeg', width: 300, height: 200, orientation: 1 }],
    ['a progressive JPEG', jpeg(sof(300, 200, 0xc2)), { kind: 'jpeg', width: 300, height: 200, orientation: 1 }],
    ['Exif orientation 6, little-endian', jpeg(app1(tiffOf(6, true)), sof(400, 300)), { kind: 'jpeg', width: 400, height: 300, orientation: 6 }],
    ['Exif orientation 8, big-endian', jpeg(app1(tiffOf(8, false)), sof(400, 300)), { kind: 'jpeg', width: 400, height: 300, orientation: 8 }],
    ['Exif orientation 9 counts as 1', jpeg(app1(tiffOf(9, true)), sof(400, 300)), { kind: 'jpeg', width: 400, height: 300, orientation: 1 }],
    ['an Exif IFD pointing past its block', jpeg(app1(tiffOf(6, true, { ifd: 5000 })), sof(400, 300)), { kind: 'jpeg', width: 400, height: 300, orientation: 1 }],
    ['an Exif IFD claiming 65535 entries', jpeg(app1(tiffOf(3, true, { count: 65535 }).slice(0, 10)), sof(400, 300)), { kind: 'jpeg', width: 400, height: 300, orientation: 1 }],
    ['a WebP VP8X', new Uint8Array([...ascii('RIFF'), 0, 0, 0, 0, ...ascii('WEBPVP8X'), 10, 0, 0, 0, 0, 0, 0, 0, 0x7f, 0x07, 0, 0x37, 0x04, 0]), { kind: 'webp', width: 1920, height: 1080, orientation: 1 }],
    ['a WebP VP8L', new Uint8Array([...ascii('RIFF'), 0, 0, 0, 0, ...ascii('WEBPVP8L'), 0, 0, 0, 0, 0x2f, 0x7f, 0xc0, 0x0d, 0]), { kind: 'webp', width: 128, height: 56, orientation: 1 }],
  ])('%s', (_what, bytes, facts) => expect(pictureFacts(bytes)).toEqual(facts));

  test.each([
    ['HTML', new Uint8Array(ascii('<!doctype html><html><body>Sign in</body></html>'))],
    ['a PNG with a zero side', png(0, 480)],
    ['a PNG cut in its header', png(640, 480).slice(0, 20)],
    ['a JPEG with no frame', jpeg([0xff, 0xc4, 0, 2])],
    ['an Exif segment longer than the file', jpeg(app1(tiffOf(6, true), 60000), sof(400, 300))],
    ['a JPEG whose markers run into garbage', new Uint8Array([0xff, 0xd8, 0x12, 0x34, ...sof(10, 10)])],
    ['nothing', new Uint8Array(0)],
  ])('%s is no picture', (_what, bytes) => expect(pictureFacts(bytes)).toBeNull());

  test.each([
    [{ width: 4000, height: 3000, orientation: 1 }, { width: 1182, height: 887, sourceWidth: 4000, sourceHeight: 3000 }],
    [{ width: 4000, height: 3000, orientation: 6 }, { width: 887, height: 1182, sourceWidth: 3000, sourceHeight: 4000 }],
    [{ width: 1024, height: 1024, orientation: 1 }, { width: 1024, height: 1024, sourceWidth: 1024, sourceHeight: 1024 }],
    [{ width: 128, height: 8000, orientation: 1 }, { width: 128, height: 8000, sourceWidth: 128, sourceHeight: 8000 }],
  ])('%j is sent as %j', (facts, target) => expect(referenceTarget({ kind: 'jpeg', ...facts })).toEqual(target));

  test.each([
    [100, 900, 'That picture is too small (100×900). Use one at least 128 pixels on its short side.'],
    [30000, 30000, 'That picture is too large (30000×30000). Keep it under 50 megapixels.'],
    [10000, 5001, 'That picture is too large (10000×5001). Keep it under 50 megapixels.'],
  ])('%i × %i is refused', (width, height, message) => {
    const refuse = () => referenceTarget({ kind: 'png', width, height, orientation: 1 });
    expect(refuse).toThrow(ReferenceImageError);
    expect(refuse).toThrow(message);
  });

  test('sides are scaled alike, rounded half to even and kept at least 1', () => {
    expect(fittedSize(2048, 2048)).toEqual({ width: 1024, height: 1024 });
    // A scale of exactly 0.5: the half rounds to 0, held at 1.
    expect(fittedSize(1, 4194304)).toEqual({ width: 1, height: 2097152 });
    expect(fittedSize(1920, 1080)).toEqual({ width: 1365, height: 768 });
  });
});

describe('whole pictures', () => {
  const pngEnd = [0, 0, 0, 0, ...ascii('IEND'), 0xae, 0x42, 0x60, 0x82];
  test.each([
    ['a PNG with its end', new Uint8Array([...png(2, 2), ...pngEnd]), true],
    ['a PNG cut short', png(2, 2), false],
    ['a JPEG with its end', jpeg(sof(2, 2)), true],
    ['a JPEG cut short', jpeg(sof(2, 2)).slice(0, -1), false],
    ['a WebP of its stated length', new Uint8Array([...ascii('RIFF'), 4, 0, 0, 0, ...ascii('WEBP')]), true],
    ['a WebP shorter than stated', new Uint8Array([...ascii('RIFF'), 40, 0, 0, 0, ...ascii('WEBP')]), false],
    ['HTML', new Uint8Array(ascii('<html></html>')), false],
  ])('%s', (_what, bytes, whole) => expect(wholePicture(bytes)).toBe(whole));
});
