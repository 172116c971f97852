import { describe, expect, it } from 'vitest';
import {
  avcCodecString, decodePeak, displayName, encodePeak, filmstripTimes, frameKey, jobKey, lengthText, mediaFacts, peakRate, proxyBitrate, proxySize,
  proxyStatus, wantsProxy,
} from './cacheRules';
import type { MediaProbe } from './importDecision';

const video = (width: number, height: number): MediaProbe => ({
  kind: 'video', durationSeconds: 10, width, height, fps: 30, videoCodec: 'avc', audioCodec: null, hasAudio: false,
});

describe('cache keys', () => {
  it.each([
    [jobKey('peaks', 0, 'media/a.wav'), 'peaks|0|media/a.wav'],
    [jobKey('thumb', 0, 'media/a.mp4'), 'thumb|0|media/a.mp4'],
    [jobKey('frames', 80, 'media/a|b.mp4'), 'frames|80|media/a|b.mp4'],
    [frameKey(1000, 80, 'media/a.mp4'), '1000|80|media/a.mp4'],
  ])('%s', (key, expected) => expect(key).toBe(expected));

  it('filmstrip times are whole, unique, not below 0 and ascending', () => {
    expect(filmstripTimes([1000.4, 999.6, -3, 20, 0.2, 1000])).toEqual([0, 20, 1000]);
  });
});

describe('peak rates', () => {
  it.each([
    ['20 minutes', 1200, 100, 120000],
    ['5 hours', 18000, 58, 1044000],
    ['length 0', 0, 100, 1],
    ['a negative length', -2, 100, 1],
    ['half a second', 0.5, 100, 50],
    ['400 hours', 1440000, 1, 1048576],
  ])('%s', (_case, seconds, perSecond, windows) => {
    expect(peakRate(seconds)).toEqual({ perSecond, windows });
  });

  it.each([
    [0, 128], [1, 255], [-1, 1], [2, 255], [-7, 1], [0.5, 192],
  ])('value %f is stored as byte %i', (value, byte) => expect(encodePeak(value)).toBe(byte));

  it('a byte decodes back to its value', () => {
    expect([decodePeak(128), decodePeak(255), decodePeak(1)]).toEqual([0, 1, -1]);
  });
});

describe('proxy sizes', () => {
  it.each([
    ['4K landscape', 3840, 2160, 1280, 720],
    ['4K portrait', 2160, 3840, 720, 1280],
    ['odd side rounded down', 1001, 2000, 720, 1438],
    ['already small', 640, 360, 640, 360],
    ['tiny odd', 3, 1, 2, 2],
    ['1440p', 2560, 1440, 1280, 720],
  ])('%s', (_case, w, h, width, height) => expect(proxySize(w, h)).toEqual({ width, height }));

  it.each([
    ['30 fps', 30, 2488320],
    ['120 fps is budgeted as 60', 120, 4976640],
  ])('bitrate at %s', (_case, fps, bits) => expect(proxyBitrate(1280, 720, fps)).toBe(bits));

  it.each([
    ['4K', video(3840, 2160), false, true],
    ['1080p', video(1920, 1080), false, false],
    ['1080p in lite mode', video(1920, 1080), true, true],
    ['720p in lite mode', video(1280, 720), true, false],
    ['portrait 1080×1920', video(1080, 1920), false, false],
    ['a picture', { ...video(4000, 3000), kind: 'image' } as MediaProbe, false, false],
    ['no size', { ...video(0, 0), width: null } as MediaProbe, true, false],
    ['no record', undefined, true, false],
  ])('%s wants a proxy: %s', (_case, probe, lite, wanted) => expect(wantsProxy(probe, lite)).toBe(wanted));
});

describe('media list texts', () => {
  it.each([
    ['media/clip-0123456789ab.mp4', 'clip.mp4'],
    ['media/clip-0123456789AB.mp4', 'clip-0123456789AB.mp4'],
    ['media/clip-0123456789a.mp4', 'clip-0123456789a.mp4'],
    ['media/two-parts-abcdefabcdef.wav', 'two-parts.wav'],
    ['media/plain.png', 'plain.png'],
  ])('%s is shown as %s', (path, name) => expect(displayName(path)).toBe(name));

  it.each([
    [0, '0:00'], [59.4, '0:59'], [59.6, '1:00'], [754, '12:34'], [3600, '1:00:00'], [3725.2, '1:02:05'],
  ])('%f seconds read %s', (seconds, text) => expect(lengthText(seconds)).toBe(text));

  it.each([
    ['video', 'video' as const, 65, video(1920, 1080), 'Video · 1:05 · 1920×1080'],
    ['sound', 'audio' as const, 3.2, undefined, 'Sound · 0:03'],
    ['picture', 'image' as const, null, { ...video(64, 48), kind: 'image' } as MediaProbe, 'Picture · 64×48'],
    ['video without a record', 'video' as const, 2, undefined, 'Video · 0:02'],
  ])('facts of a %s', (_case, kind, seconds, probe, text) => expect(mediaFacts(kind, seconds, probe)).toBe(text));

  it.each([
    [undefined, null],
    [{ kind: 'waiting' } as const, 'Proxy waiting'],
    [{ kind: 'making', share: 0.429 } as const, 'Making proxy 42%'],
    [{ kind: 'ready', file: '.durira/proxies/a.mp4.mp4', width: 1280, height: 720 } as const, 'Proxy ready (1280×720)'],
    [{ kind: 'failed', reason: 'this computer cannot encode H.264' } as const, 'No proxy: this computer cannot encode H.264'],
  ])('proxy state %j reads %s', (state, text) => expect(proxyStatus(state)).toBe(text));
});

describe('proxy codec texts', () => {
  it.each([
    ['720p at 30', 1280, 720, 2488320, 30, 'avc1.64001f'],
    ['portrait 720p', 720, 1280, 2488320, 30, 'avc1.64001f'],
    ['720p at 60', 1280, 720, 4976640, 60, 'avc1.640020'],
    ['a wide 2560×720', 2560, 720, 4976640, 30, 'avc1.640028'],
    ['beyond every level', 8192, 8192, 1e6, 30, 'avc1.640034'],
  ])('%s', (_case, width, height, bitrate, rate, codec) => expect(avcCodecString(width, height, bitrate, rate)).toBe(codec));
});
