import { describe, expect, it } from 'vitest';
import { Channel } from '../ipc/client';
import { createProjectHost, decodePeaks, type CommandCaller, type ProjectHost } from './projectHost';

/** A host over a caller that records every call and answers by command name. */
function recordingHost(answer: (name: string) => unknown = () => null) {
  const calls: [string, unknown, Record<string, string>?][] = [];
  const caller: CommandCaller = {
    invoke: async <T>(name: string, args?: Record<string, unknown>) => {
      calls.push([name, args]);
      return answer(name) as T;
    },
    invokeRaw: async <T>(name: string, bytes: Uint8Array | ArrayBuffer, options?: { headers?: Record<string, string> }) => {
      calls.push([name, Array.from(new Uint8Array(bytes)), options?.headers]);
      return undefined as T;
    },
    listen: (event) => {
      calls.push(['listen', event]);
      return () => {};
    },
  };
  return { host: createProjectHost(caller), calls };
}

const jpeg = new Uint8Array([1, 2]);

describe('ProjectHost', () => {
  it.each<[string, (host: ProjectHost) => Promise<unknown>, string, unknown, Record<string, string>?]>([
    ['recent', (h) => h.recent(), 'project_recent', undefined],
    ['create', (h) => h.create('Trip', '{}\n'), 'project_create', { name: 'Trip', document: '{}\n' }],
    ['openRecent', (h) => h.openRecent('/p'), 'project_open_recent', { root: '/p' }],
    ['save', (h) => h.save('text'), 'project_save', { document: 'text' }],
    ['writeSnapshot', (h) => h.autosave.writeSnapshot('s'), 'project_autosave_snapshot', { snapshot: 's' }],
    ['appendTail', (h) => h.autosave.appendTail('l'), 'project_autosave_append', { line: 'l' }],
    ['discard', (h) => h.autosave.discard(), 'project_autosave_discard', undefined],
    ['read', (h) => h.media.read('media/a.mp4', 0, 10), 'media_read', { path: 'media/a.mp4', start: 0, end: 10 }],
    ['thumb rounds', (h) => h.media.thumb('media/a.mp4', 12.6, 319.5), 'media_thumb', { path: 'media/a.mp4', atMs: 13, width: 320 }],
    ['setProbe', (h) => h.media.setProbe('media/a.mp4', '{}'), 'media_set_probe', { path: 'media/a.mp4', probe: '{}' }],
    ['putThumb', (h) => h.media.putThumb('media/a b+.mp4', 1000.4, 320, jpeg), 'media_put_thumb', [1, 2],
      { 'x-path': 'media%2Fa%20b%2B.mp4', 'x-at-ms': '1000', 'x-width': '320' }],
    ['putPeaks', (h) => h.media.putPeaks('media/a.wav', { perSecond: 100, data: jpeg }), 'media_put_peaks', [1, 2],
      { 'x-path': 'media%2Fa.wav', 'x-per-second': '100' }],
    ['convert', (h) => h.conversions.convert('media/a.mkv', null, () => {}), 'media_convert', { path: 'media/a.mkv', width: null, height: null }],
  ])('%s', async (_name, run, command, args, headers) => {
    const { host, calls } = recordingHost();
    await run(host);
    const [name, sent, sentHeaders] = calls[0];
    expect(name).toBe(command);
    if (command === 'media_convert') {
      expect(sent).toMatchObject(args as object);
      expect((sent as { onProgress: unknown }).onProgress).toBeInstanceOf(Channel);
    } else {
      expect(sent).toEqual(args);
    }
    expect(sentHeaders).toEqual(headers);
  });

  it('streams made files and proxies through their write ids, positions in headers', async () => {
    const kept = { originalName: 'a.wav', path: 'media/a-0123456789ab.wav', bytes: 3, alreadyPresent: false, error: null };
    const ids: Record<string, unknown> = { media_made_begin: 7, media_made_finish: kept, media_proxy_begin: 4294967295 };
    const { host, calls } = recordingHost((name) => ids[name] ?? null);
    const made = await host.media.beginMade('a.wav');
    await made.write(5000000000, new Uint8Array([1, 2, 3]));
    expect(await made.finish()).toBe(kept);
    await made.discard();
    const proxy = await host.media.beginProxy('media/clip.mov');
    await proxy.write(0, new Uint8Array([9]));
    await proxy.finish(640, 360);
    await proxy.discard();
    await host.media.proxies();
    expect(calls).toEqual([
      ['media_made_begin', { name: 'a.wav' }],
      ['media_made_write', [1, 2, 3], { 'x-made': '7', 'x-position': '5000000000' }],
      ['media_made_finish', { id: 7 }],
      ['media_made_discard', { id: 7 }],
      ['media_proxy_begin', { path: 'media/clip.mov' }],
      ['media_proxy_write', [9], { 'x-proxy': '4294967295', 'x-position': '0' }],
      ['media_proxy_finish', { id: 4294967295, width: 640, height: 360 }],
      ['media_proxy_discard', { id: 4294967295 }],
      ['media_proxies', undefined],
    ]);
  });

  it('reads an empty thumbnail as none and decodes peaks', async () => {
    expect(await recordingHost(() => new Uint8Array()).host.media.thumb('m', 0, 320)).toBeNull();
    expect(decodePeaks(new Uint8Array([1, 2, 3]))).toBeNull();
    expect(decodePeaks(new Uint8Array([0x10, 0x27, 0, 0, 9, 8]))).toEqual({ perSecond: 10000, data: new Uint8Array([9, 8]) });
  });
});
