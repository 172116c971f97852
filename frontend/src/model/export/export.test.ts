import { describe, expect, it } from 'vitest';
import {
  EXPORT_PRESETS, checkFrameRate, estimatedBytes, fitsAspect, frameSeconds, outputFrame, presetById, videoBitrate,
} from './presets';
import { freeSpaceRefusal, outcomeText, shortsWarning, sizeText, summaryLine, timeLeftText, tookText } from './texts';
import type { Aspect } from '../document/project';

const frame = (width: number, height: number, aspect: Aspect = 'custom') => ({ width, height, aspect, fps: { numerator: 30, denominator: 1 } });

describe('export presets', () => {
  it('lists the four presets in order and refuses an unknown id', () => {
    expect(EXPORT_PRESETS.map((p) => p.id)).toEqual(['youtube', 'shorts', 'whatsapp', '4k']);
    expect(() => presetById('vhs')).toThrow('no export preset "vhs"');
  });

  it.each([
    [1920, 1080, 'whatsapp', { width: 1280, height: 720, x: 0, y: 0 }],
    [1920, 1080, 'youtube', { width: 1920, height: 1080, x: 0, y: 0 }],
    [1280, 720, '4k', { width: 1280, height: 720, x: 0, y: 0 }],
    [1920, 1080, 'shorts', { width: 1080, height: 1920, x: 0, y: 656, scaleX: 0.5625 }],
    [1080, 1920, 'shorts', { width: 1080, height: 1920, x: 0, y: 0, scaleX: 1 }],
    [1000, 1001, 'youtube', { width: 1000, height: 1002 }],
  ])('a %i×%i sequence for %s gives %j', (width, height, id, expected) => {
    expect(outputFrame(frame(width, height), presetById(id))).toMatchObject(expected);
  });

  it('scales the bit rate with the frame rate, never below half', () => {
    const youtube = presetById('youtube');
    expect(videoBitrate(youtube, 60)).toBe(24000000);
    expect(videoBitrate(youtube, 12)).toBe(6000000);
    expect(videoBitrate(youtube, 29.97)).toBe(11988000);
    expect(videoBitrate(youtube, 24)).toBe(9600000);
  });

  it('estimates a minute of 1080p and words the free-space refusal', () => {
    const bytes = estimatedBytes(60, presetById('youtube'), 30);
    expect(bytes).toBeCloseTo(((12000000 + 192000) / 8) * 60 * 1.1 + 1000000);
    expect(freeSpaceRefusal(100000000, bytes)).toBe('the drive has 0.1 GB free and this export needs about 0.1 GB');
  });

  it('checks frame rates and frame times', () => {
    expect(frameSeconds(45, { numerator: 30000, denominator: 1001 })).toBeCloseTo(1.5015);
    expect(() => checkFrameRate({ numerator: 29.97, denominator: 1 })).toThrow('frame rate must be a ratio of integers, got 29.97/1');
    expect(() => checkFrameRate({ numerator: 30, denominator: 0 })).toThrow('frame rate must be positive, got 30/0');
    expect(() => frameSeconds(-1, { numerator: 30, denominator: 1 })).toThrow('frame must be a whole number from 0, got -1');
  });
});

describe('export texts', () => {
  it.each([
    [frame(1920, 1080, '16:9'), 'This sequence is 16:9, so the Short has black above and below. Make the sequence 9:16 for a full-screen Short.'],
    [frame(1080, 1080, '1:1'), 'This sequence is 1:1, so the Short has black above and below. Make the sequence 9:16 for a full-screen Short.'],
    [frame(1080, 2400), 'This sequence is 1080×2400, so the Short has black at the sides. Make the sequence 9:16 for a full-screen Short.'],
    [frame(1080, 1920, '9:16'), null],
  ])('the Shorts warning for %j', (sequence, text) => {
    expect(shortsWarning(sequence, presetById('shorts'))).toBe(text);
    expect(fitsAspect(sequence, presetById('youtube'))).toBe(true);
  });

  it.each([
    [null, null], [Infinity, null], [7, 'a few seconds left'], [42, 'about 40 seconds left'],
    [90, 'about 2 minutes left'], [60, 'about a minute left'], [3700, 'about 1 h 2 min left'],
  ])('%s seconds left reads %s', (seconds, text) => {
    expect(timeLeftText(seconds)).toBe(text);
  });

  it('words sizes, durations and the summary line', () => {
    expect(sizeText(999999)).toBe('1000 KB');
    expect(sizeText(300)).toBe('1 KB');
    expect(sizeText(1500000000)).toBe('1.5 GB');
    expect(tookText(0.4)).toBe('took 1 s');
    expect(tookText(125)).toBe('took 2 min 5 s');
    expect(outcomeText({ bytes: 25000000, wallSeconds: 12.4 })).toBe('25 MB · took 12 s');
    const ntsc = { width: 1920, height: 1080, fps: { numerator: 30000, denominator: 1001 } };
    expect(summaryLine(ntsc, presetById('youtube'))).toBe('1920×1080 · 29.97 fps · H.264 · about 91 MB a minute');
  });
});
