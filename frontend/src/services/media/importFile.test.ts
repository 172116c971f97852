import { describe, expect, it } from 'vitest';
import type { MediaRef } from '../../model/document/project';
import type { MediaProbe, NativeProbe } from '../../model/media/importDecision';
import { HEVC_REASON } from '../../model/media/importDecision';
import { MediaRefusal } from '../project/mediaProbe';
import type { ImportedFile } from '../project/projectHost';
import { importFile, type ImportTarget } from './importFile';

const h264: MediaProbe = { kind: 'video', durationSeconds: 10, width: 1280, height: 720, fps: 25, videoCodec: 'avc', audioCodec: 'aac', hasAudio: true };
const h264Ac3: MediaProbe = { ...h264, audioCodec: 'ac3', hasAudio: false };
const hevcNative: NativeProbe = {
  durationSeconds: 60,
  video: { codec: 'HEVC (H.265)', width: 1920, height: 1080, fps: 25, interlaced: false, decodable: true },
  audio: { codec: 'Dolby AC-3', channels: 2, sampleRate: 48000, decodable: true },
};
const file = (path: string | null, more: Partial<ImportedFile> = {}): ImportedFile =>
  ({ originalName: 'clip', path, bytes: 1, alreadyPresent: false, error: null, ...more });

function target(page: MediaProbe | Error, nativeAnswer: NativeProbe | Error, { wantFails = false } = {}) {
  const log: string[] = [];
  const media: MediaRef[] = [];
  const t: ImportTarget = {
    reader: { size: async () => 0, read: async () => new Uint8Array() },
    probe: async () => {
      if (page instanceof Error) throw page;
      return page;
    },
    nativeProbe: async (path) => {
      log.push(`native ${path}`);
      if (nativeAnswer instanceof Error) throw nativeAnswer.message;
      return nativeAnswer;
    },
    wantConversion: async (path) => {
      log.push(`want ${path}`);
      if (wantFails) throw 'project.db: disk full';
    },
    discard: async (path) => void log.push(`discard ${path}`),
    storeProbe: async (path, text) => void log.push(`store ${path} ${JSON.parse(text).kind}`),
    existing: (path) => media.find((m) => m.path === path),
    add: (m) => void media.push(m),
    keep: (m) => void log.push(`keep ${m.kind}`),
    waitForCopy: (path, shown) => void log.push(`wait ${path} ${JSON.stringify(shown)}`),
    thumbnail: async () => void log.push('thumbnail'),
  };
  return { t, log, media };
}

describe('importFile', () => {
  it('keeps what the page reads, stores its record and makes its thumbnail, without asking natively', async () => {
    const { t, log, media } = target(h264, new Error('not asked'));
    const outcome = await importFile(t, file('media/a.mp4'));
    expect(outcome).toMatchObject({ kind: 'added', name: 'clip', media: { path: 'media/a.mp4', kind: 'video', durationSeconds: 10 } });
    expect(media[0].id).toMatch(/^[0-9a-f]{32}$/);
    expect(log).toEqual(['keep video', 'store media/a.mp4 video', 'thumbnail']);
    expect(await importFile(t, file('media/a.mp4'))).toEqual({ kind: 'already', name: 'clip', media: media[0] });
  });

  it('converts an HEVC file the system decodes, with no record or thumbnail yet', async () => {
    const { t, log, media } = target(new MediaRefusal(HEVC_REASON), hevcNative);
    const outcome = await importFile(t, file('media/h.mkv'));
    expect(outcome).toMatchObject({ kind: 'added', converting: true, media: { kind: 'video', durationSeconds: 60 } });
    expect(media).toHaveLength(1);
    expect(log).toEqual(['native media/h.mkv', 'want media/h.mkv', 'wait media/h.mkv null']);
  });

  it('converts an H.264 file whose sound only the system decodes, at the page size', async () => {
    const { t, log } = target(h264Ac3, hevcNative);
    expect(await importFile(t, file('media/s.mkv'))).toMatchObject({ kind: 'added', converting: true });
    expect(log).toContain('wait media/s.mkv {"width":1280,"height":720}');
  });

  it.each([
    ['the system cannot decode it either', file('media/h.mkv'),
      new MediaRefusal(HEVC_REASON), { ...hevcNative, video: { ...hevcNative.video!, decodable: false } }, HEVC_REASON,
      ['native media/h.mkv', 'discard media/h.mkv']],
    ['a picture the page cannot decode is not asked about natively', file('media/p.png'),
      new MediaRefusal('this is not a picture Durira can read'), hevcNative, 'this is not a picture Durira can read', ['discard media/p.png']],
    ['a host failure while probing', file('media/a.mp4'), new Error('media/a.mp4 went away'), new Error('Windows took too long'),
      'it could not be read (media/a.mp4 went away)', ['native media/a.mp4', 'discard media/a.mp4']],
  ] as const)('refuses when %s', async (_, imported, page, nativeAnswer, reason, steps) => {
    const { t, log, media } = target(page as MediaProbe | Error, nativeAnswer as NativeProbe | Error);
    expect(await importFile(t, imported)).toEqual({ kind: 'refused', name: 'clip', reason });
    expect(media).toEqual([]);
    expect(log).toEqual(steps);
  });

  it.each([
    ['with the native text kept for the log', 'could not read /home/u/Tag 1 – überraschung.mp4: No such file or directory (os error 2)'],
    ['without a native text', null],
  ])('a file that could not be copied in is refused by its name, %s', async (_, error) => {
    const { t, log, media } = target(h264, hevcNative);
    expect(await importFile(t, file(null, { originalName: 'Tag 1 – Überraschung.mp4', error }))).toEqual({
      kind: 'refused', name: 'Tag 1 – Überraschung.mp4', reason: 'it could not be copied in', ...(error === null ? {} : { detail: error }),
    });
    expect([media, log]).toEqual([[], []]);
  });

  it('an earlier copy of the same content is refused but not discarded', async () => {
    const { t, log } = target(new MediaRefusal('this file holds no video and no sound'), new Error('no'));
    expect(await importFile(t, file('media/n.mp4', { alreadyPresent: true }))).toMatchObject({ kind: 'refused' });
    expect(log).toEqual(['native media/n.mp4']);
  });

  it('a wish that cannot be recorded refuses a file the page cannot read, and keeps one it can', async () => {
    const failing = target(new MediaRefusal(HEVC_REASON), hevcNative, { wantFails: true });
    expect(await importFile(failing.t, file('media/h.mkv'))).toEqual({
      kind: 'refused', name: 'clip', reason: "the system's copy of it could not be recorded (project.db: disk full)",
    });
    const kept = target(h264Ac3, hevcNative, { wantFails: true });
    expect(await importFile(kept.t, file('media/s.mkv'))).toMatchObject({ kind: 'added', media: { kind: 'video' } });
    expect(kept.log).toContain('keep video');
  });
});
