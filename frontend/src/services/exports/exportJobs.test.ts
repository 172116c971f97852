import { describe, expect, it, vi } from 'vitest';
import type { ResolvedSequence } from '../../model/plan';
import type { ExportTarget } from '../ipc/commands';
import type { ExportEngine, RunOptions } from './exportEngine';
import { createExportJobs } from './exportJobs';
import type { ExportHost } from './exportHost';

const outcome = { seconds: 1, wallSeconds: 0.5, speed: 2, bytes: 1000, width: 2, height: 2, videoCodec: 'avc1', timings: { pictures: 0, drawing: 0, encoding: 0, sound: 0, waiting: 0, finishing: 0 } };
const sequence = {} as ResolvedSequence;
const context = { media: { size: async () => 0, read: async () => new Uint8Array() }, lookup: () => undefined, isPlaying: () => false };

/** A host whose dialog answers the next target, and an engine whose runs end when the test says. */
function setUp({ discardFails = false } = {}) {
  let ids = 0;
  const host = {
    choose: vi.fn(async (name: string): Promise<ExportTarget | null> => (name === 'cancel' ? null : { id: ++ids, path: `/v/${name}.mp4`, fileName: `${name}.mp4`, freeBytes: null })),
    write: vi.fn(), finish: vi.fn(), size: vi.fn(), read: vi.fn(), reveal: vi.fn(async () => {}),
    discard: vi.fn(async () => {
      if (discardFails) throw new Error('Permission denied');
    }),
    forget: vi.fn(async () => {}),
    notify: vi.fn(async () => {}),
  } satisfies ExportHost;
  const runs: { options: RunOptions; resolve: () => void; reject: (e: unknown) => void }[] = [];
  const engine: ExportEngine = {
    canExport: async () => true,
    run: (options) => new Promise((resolve, reject) => {
      runs.push({ options, resolve: () => resolve(outcome), reject });
      options.signal.addEventListener('abort', () => reject(new Error('cancelled')));
    }),
  };
  const store = createExportJobs(() => host, () => engine);
  const start = (name: string) => store.getState().start({ sequence, name, context });
  const states = () => store.getState().jobs.map((j) => j.state);
  return { host, runs, store, start, states };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the export queue', () => {
  it('runs exports one at a time in the order they were added', async () => {
    const { runs, start, states, store, host } = setUp();
    expect(await start('one')).toBe(true);
    expect(await start('cancel')).toBe(false);
    expect(await start('two')).toBe(true);
    expect(states()).toEqual(['running', 'queued']);
    runs[0].options.onProgress({ frame: 30, frames: 60, seconds: 1, remaining: 1 });
    runs[0].options.onStage('checking');
    expect(store.getState().jobs[0]).toMatchObject({ percent: 50, remaining: 1, stage: 'checking' });
    runs[0].resolve();
    await settle();
    expect(states()).toEqual(['done', 'running']);
    expect(store.getState().jobs[0].outcome).toEqual(outcome);
    expect(runs[1].options.target.id).toBe(2);
    expect(host.notify).toHaveBeenCalledTimes(1);
  });

  it('cancels a queued export at once and a running one without asking for attention', async () => {
    const { runs, start, states, store, host } = setUp();
    await start('one');
    await start('two');
    store.getState().cancel('export-2');
    expect(states()).toEqual(['running', 'cancelled']);
    expect(host.discard).toHaveBeenCalledWith(2);
    store.getState().cancel('export-1');
    await settle();
    expect(states()).toEqual(['cancelled', 'cancelled']);
    expect(host.discard).toHaveBeenCalledWith(1);
    expect(host.notify).not.toHaveBeenCalled();
    expect(runs).toHaveLength(1);
  });

  it('keeps the reason of a failure and says when its file could not be removed', async () => {
    const { runs, start, store, host } = setUp({ discardFails: true });
    store.getState().setNotify(false);
    await start('one');
    runs[0].reject(new Error('the drive is full'));
    await settle();
    expect(store.getState().jobs[0]).toMatchObject({ state: 'failed', error: 'the drive is full', leftBehind: true });
    expect(host.notify).not.toHaveBeenCalled();
  });

  it('a failed export asks for attention with notify on; dismissing a done one forgets it and keeps the file', async () => {
    const { runs, start, store, host } = setUp();
    await start('one');
    runs[0].reject('refused');
    await settle();
    expect(store.getState().jobs[0]).toMatchObject({ state: 'failed', error: 'refused' });
    expect(host.notify).toHaveBeenCalledTimes(1);
    await start('two');
    runs[1].resolve();
    await settle();
    expect(store.getState().reader('export-1')).toBeNull();
    expect(store.getState().reader('export-2')).not.toBeNull();
    store.getState().reveal('export-1');
    store.getState().reveal('export-2');
    expect(host.reveal).toHaveBeenCalledExactlyOnceWith(2);
    store.getState().dismiss('export-2');
    store.getState().dismiss('export-1');
    expect(host.forget).toHaveBeenCalledExactlyOnceWith(2);
    expect(store.getState().jobs).toEqual([]);
  });

  it('ignores a second press while the save dialog is open', async () => {
    const { store, host } = setUp();
    let answer: (t: ExportTarget | null) => void = () => {};
    host.choose.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const first = store.getState().start({ sequence, name: 'a', context });
    expect(await store.getState().start({ sequence, name: 'b', context })).toBe(false);
    expect(store.getState().choosing).toBe(true);
    answer(null);
    expect(await first).toBe(false);
    expect(store.getState().choosing).toBe(false);
  });
});
