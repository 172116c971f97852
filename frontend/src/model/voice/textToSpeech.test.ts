import { describe, expect, it } from 'vitest';
import { localeMatches, takeFileName, voicesFor } from './textToSpeech';

describe('the kept take’s file name', () => {
  it.each([
    ['Hello: world / again? This is a test of names', 'Voice - Hello world again This is a.wav'],
    ['...', 'Voice - text.wav'],
    ['a\\b*c"d<e>f|g\u0007h', 'Voice - a b c d e f.wav'],
    ['Supercalifragilistic expialidocious wonderfully long words.', 'Voice - Supercalifragilistic expialidocious wond.wav'],
    ['Ends with dots ...  ', 'Voice - Ends with dots.wav'],
  ])('%j gives %j', (text, name) => expect(takeFileName(text)).toBe(name));
});

describe('account voices by language', () => {
  it.each([
    ['zh-HK', 'yue', true], ['zh-HK', 'zh', false], ['zh-TW', 'zh', true], ['yue-CN', 'yue', true],
    ['jv-ID', 'jw', true], ['nb-NO', 'no', true], ['no', 'no', true], ['fil-PH', 'tl', true], ['en-US', 'de', false], ['DE-de', 'de', true],
  ])('%s speaks %s: %s', (locale, code, speaks) => expect(localeMatches(locale, code)).toBe(speaks));

  it('hides a voice of other locales and keeps one without locales', () => {
    const voices = [{ id: 'us', locales: ['en-US'] }, { id: 'any' }, { id: 'none', locales: [] }, { id: 'both', locales: ['fr-FR', 'de-AT'] }];
    expect(voicesFor(voices, 'de').map((v) => v.id)).toEqual(['any', 'none', 'both']);
    expect(voicesFor(voices, 'en').map((v) => v.id)).toEqual(['us', 'any', 'none']);
  });
});
