import { describe, expect, it } from 'vitest';
import {
  AV1_REASON, HEVC_REASON, SYSTEM_NO_LENGTH, importDecision, pageSoundReason, pageVideoReason,
  type ImportDecision, type MediaProbe, type NativeAnswer, type NativeAudio, type NativeVideo, type PageAnswer,
} from './importDecision';
import { extensionOf, isPicturePath } from './pictures';

const video = (codec: string, decodable: boolean): NativeVideo => ({ codec, width: 1920, height: 1080, fps: 25, interlaced: false, decodable });
const audio = (codec: string, decodable: boolean): NativeAudio => ({ codec, channels: 2, sampleRate: 48000, decodable });
const native = (durationSeconds: number | null, v: NativeVideo | null, a: NativeAudio | null): NativeAnswer => ({ durationSeconds, video: v, audio: a });
const h264NoSound: MediaProbe = {
  kind: 'video', durationSeconds: 12.5, width: 1280, height: 720, fps: 25, videoCodec: 'avc', audioCodec: 'ac3', hasAudio: false,
};
const withPage: PageAnswer = { probe: h264NoSound };
const refused = (refusal: string): PageAnswer => ({ refusal });
const refuse = (reason: string): ImportDecision => ({ kind: 'refuse', reason });
const KEEP: ImportDecision = { kind: 'keep' };

describe('importDecision', () => {
  const cases: [string, NativeAnswer, PageAnswer, ImportDecision][] = [
    ['a failed native probe keeps what the page read', { failed: 'anything' }, withPage, KEEP],
    ['a failed native probe refuses with the page reason', { failed: 'the system could not open it' }, refused(HEVC_REASON), refuse(HEVC_REASON)],
    ['Windows without its media features says so unchanged',
      { failed: 'Windows Media Foundation is missing: install the Media Feature Pack' }, refused(HEVC_REASON),
      refuse('Windows Media Foundation is missing: install the Media Feature Pack')],
    ['missing FFmpeg features are passed on the same way',
      { failed: "FFmpeg's media features are not installed on this computer" }, refused('x'),
      refuse("FFmpeg's media features are not installed on this computer")],
    ['page record, native sound not decodable: kept without sound', native(12, video('H.264', true), audio('Dolby AC-3', false)), withPage, KEEP],
    ['page record, no native sound: kept', native(12, video('H.264', true), null), withPage, KEEP],
    ['page record, native video not decodable: kept', native(12, video('H.264', false), audio('AAC', true)), withPage, KEEP],
    ['page record, both decodable natively: converted at the page size',
      native(99, video('H.264', true), audio('Dolby AC-3', true)), withPage,
      { kind: 'convert', media: 'video', durationSeconds: 12.5, shown: { width: 1280, height: 720 } }],
    ['an HEVC video the system decodes is converted at its default size',
      native(60, video('HEVC (H.265)', true), audio('Dolby AC-3', true)), refused(HEVC_REASON),
      { kind: 'convert', media: 'video', durationSeconds: 60, shown: null }],
    ['an HEVC video the system cannot decode', native(60, video('HEVC (H.265)', false), null), refused(HEVC_REASON), refuse(HEVC_REASON)],
    ['AV1 the system cannot decode', native(60, video('AV1', false), null), refused(AV1_REASON), refuse(AV1_REASON)],
    ['MPEG-2 the system cannot decode', native(60, video('MPEG-2', false), null), refused('x'),
      refuse("this video is MPEG-2, which needs FFmpeg's MPEG-2 decoder")],
    ['MPEG-1 the system cannot decode', native(60, video('MPEG-1', false), null), refused('x'),
      refuse("this video is MPEG-1, which needs FFmpeg's MPEG-1 decoder")],
    ['VP9 the system cannot decode', native(60, video('VP9', false), null), refused('x'), refuse("this video is VP9, which needs FFmpeg's VP9 decoder")],
    ['a video of an unknown kind', native(60, video('an unknown kind', false), null), refused('x'), refuse('the system cannot tell how this video is encoded')],
    ['any other video the system cannot decode', native(60, video('Cinepak', false), audio('AAC', true)), refused('x'),
      refuse('this video is Cinepak, which the system cannot decode')],
    ['sound the system cannot decode', native(60, null, audio('DTS', false)), refused(pageSoundReason('dts')),
      refuse('this sound is DTS, which the system cannot decode')],
    ['sound of an unknown kind', native(60, null, audio('an unknown kind', false)), refused('x'), refuse('the system cannot tell how this sound is encoded')],
    ['sound the system decodes is converted as sound', native(3.5, null, audio('Dolby AC-3', true)), refused(pageSoundReason('ac3')),
      { kind: 'convert', media: 'audio', durationSeconds: 3.5, shown: null }],
    ['nothing found natively: the page reason', native(60, null, null), refused('this file holds no video and no sound'),
      refuse('this file holds no video and no sound')],
    ['no length from the page and no length natively', native(null, video('HEVC (H.265)', true), null), refused('this file has no length to play'),
      refuse(SYSTEM_NO_LENGTH)],
    ['a length that is not finite', native(Infinity, video('HEVC (H.265)', true), null), refused('x'), refuse(SYSTEM_NO_LENGTH)],
    ['a length of 0', native(0, null, audio('AAC', true)), refused('x'), refuse(SYSTEM_NO_LENGTH)],
    ['no length from the page but one natively: converted', native(4, video('H.264', true), null), refused('this file has no length to play'),
      { kind: 'convert', media: 'video', durationSeconds: 4, shown: null }],
    ['a video the system decodes with sound it cannot: converted as video', native(8, video('HEVC (H.265)', true), audio('DTS', false)), refused('x'),
      { kind: 'convert', media: 'video', durationSeconds: 8, shown: null }],
  ];
  it.each(cases)('%s', (_, nativeAnswer, page, expected) => {
    expect(importDecision(nativeAnswer, page)).toEqual(expected);
  });

});

describe('page reasons', () => {
  it.each([
    ['hevc', HEVC_REASON],
    ['av1', AV1_REASON],
    [null, 'Durira cannot tell how this video is encoded'],
    ['prores', 'Durira cannot decode PRORES video on this computer yet'],
  ])('video %s', (codec, reason) => expect(pageVideoReason(codec)).toBe(reason));
  it('sound', () => {
    expect(pageSoundReason('eac3')).toBe('Durira cannot decode EAC3 sound on this computer');
    expect(pageSoundReason(null)).toBe('Durira cannot decode this sound on this computer');
  });
});

describe('picture extensions', () => {
  it.each([
    ['media/a.PNG', 'png', true],
    ['media/photo.final.jpeg', 'jpeg', true],
    ['media/.png', null, false],
    ['media/clip', null, false],
    ['media/dir.png/clip.mp4', 'mp4', false],
    ['media/a.bmp', 'bmp', true],
  ])('%s', (path, extension, picture) => {
    expect(extensionOf(path)).toBe(extension);
    expect(isPicturePath(path)).toBe(picture);
  });
});
