import { describe, expect, it } from 'vitest';
import { durationText, microphoneFailure, nextTakeName, takeLength } from './recording';

const named = (name: string) => ({ path: `media/${name}` });

describe('recording rules', () => {
  it('numbers the next take after the largest', () => {
    expect(nextTakeName([])).toBe('Voice-over 1.wav');
    expect(nextTakeName([named('Voice-over 2.wav'), named('Voice-over 7.wav'), named('Voice-over x.wav'), named('Voice-over 9.mp3')])).toBe('Voice-over 8.wav');
  });

  it.each([
    ['NotAllowedError', "Chromium is not letting Durira use the microphone. Allow it in the system's sound settings"],
    ['SecurityError', "Chromium is not letting Durira use the microphone. Allow it in the system's sound settings"],
    ['NotFoundError', 'No microphone was found'],
    ['OverconstrainedError', 'No microphone was found'],
    ['NotReadableError', 'The microphone is busy in another app'],
    ['AbortError', 'The microphone could not be opened (it broke)'],
  ])('words %s', (name, sentence) => {
    const error = Object.assign(new Error('it broke'), { name });
    expect(microphoneFailure(error)).toBe(sentence);
  });

  it.each([[0.4, '0:00'], [59.6, '1:00'], [754, '12:34'], [3600, '1:00:00'], [3725, '1:02:05']])('shows %d s as %s', (s, text) => {
    expect(durationText(s)).toBe(text);
  });

  it('makes a clip of the shorter of the take and the media, at least one frame', () => {
    expect(takeLength(3, 2.99, 30)).toBe(89);
    expect(takeLength(3, null, 30)).toBe(90);
    expect(takeLength(0.001, null, 30)).toBe(1);
  });
});
