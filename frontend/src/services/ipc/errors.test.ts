import { describe, expect, it } from 'vitest';
import { asSentence, errorMessage, readCoded, readSentence } from './errors';
import { encodePathHeader, wholeHeader } from './headers';

describe('asSentence', () => {
  it.each([
    ['no project is open', 'No project is open.'],
    ['   \t ', 'Something went wrong.'],
    ['', 'Something went wrong.'],
    ['the key was refused!', 'The key was refused!'],
    ['  is this right?  ', 'Is this right?'],
    ['done.', 'Done.'],
    ['élan lost', 'Élan lost.'],
  ])('%j shows as %j', (text, shown) => {
    expect(asSentence(text)).toBe(shown);
  });
});

describe('reading rejections', () => {
  it.each([
    [{ code: 'nothing_pending', message: 'no update is waiting' }, { code: 'nothing_pending', message: 'no update is waiting' }],
    ['no project is open', { code: 'ipc', message: 'no project is open' }],
    [42, { code: 'ipc', message: '42' }],
    [{ message: 'half' }, { code: 'ipc', message: '{"message":"half"}' }],
    [{ code: 7, message: 'x' }, { code: 'ipc', message: '{"code":7,"message":"x"}' }],
    [null, { code: 'ipc', message: 'null' }],
  ])('%j reads as %j', (reason, coded) => {
    expect(readCoded(reason)).toEqual(coded);
  });

  it('a sentence family keeps a text and gives its own sentence for anything else', () => {
    expect(readSentence('the key is empty', 'the key vault did not answer')).toBe('the key is empty');
    expect(readSentence({ code: 'x' }, 'the key vault did not answer')).toBe('the key vault did not answer');
  });

  it('the shown message of an error object is its message', () => {
    expect(errorMessage(new Error('could not read'))).toBe('could not read');
    expect(errorMessage('plain')).toBe('plain');
  });
});

describe('raw-call headers', () => {
  it.each([
    ['media/clip one.mp4', 'media%2Fclip%20one.mp4'],
    ["a-_.!~*'()b+c", "a-_.!~*'()b%2Bc"],
    ['média/日本.mov', 'm%C3%A9dia%2F%E6%97%A5%E6%9C%AC.mov'],
    ['\u{1F600}', '%F0%9F%98%80'],
  ])('x-path of %j is %j', (path, header) => {
    expect(encodePathHeader(path)).toBe(header);
  });

  it.each([
    [1234.6, '1235'],
    [1234.4, '1234'],
    [0, '0'],
    [-0.2, '0'],
    [1e21, '1000000000000000000000'],
  ])('the whole-number header of %d is %s', (value, header) => {
    expect(wholeHeader(value)).toBe(header);
  });

  it('refuses a value that is not a number', () => {
    expect(() => wholeHeader(Number.NaN)).toThrow(RangeError);
  });
});
