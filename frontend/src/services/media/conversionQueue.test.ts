import { describe, expect, it, vi } from 'vitest';
import type { ConversionRow, ShownSize } from '../project/projectHost';
import { ConversionQueue, conversionStatus, type BusySignal, type ConversionState } from './conversionQueue';

interface Pending {
  path: string;
  size: ShownSize | null;
  progress: (message: unknown) => void;
  resolve: (row: ConversionRow) => void;
  reject: (error: unknown) => void;
}

function setup({ busy = false } = {}) {
  const pending: Pending[] = [];
  const calls: string[] = [];
  let now = busy;
  const listeners = new Set<() => void>();
  const signal: BusySignal = { now: () => now, onChange: (l) => (listeners.add(l), () => listeners.delete(l)) };
  const setBusy = (value: boolean) => {
    now = value;
    for (const l of [...listeners]) l();
  };
  const converted = vi.fn(async (_row: ConversionRow) => {});
  const onFailure = vi.fn();
  const queue = new ConversionQueue({
    host: {
      convert: (path, size, progress) => new Promise((resolve, reject) => {
        calls.push(`convert ${path}`);
        pending.push({ path, size, progress, resolve, reject });
      }),
      pause: async (path, paused) => void calls.push(`pause ${path} ${paused}`),
      cancel: async (path) => {
        calls.push(`cancel ${path}`);
        pending.find((p) => p.path === path)?.reject('the conversion was stopped');
      },
    },
    busy: signal,
    converted,
    shown: (path) => (path === 'media/a.mkv' ? { width: 1280, height: 720 } : null),
    onFailure,
  });
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { queue, pending, calls, setBusy, converted, onFailure, settle, listeners };
}

describe('ConversionQueue', () => {
  it('converts one file at a time at its shown size and hands each copy on', async () => {
    const { queue, pending, calls, converted, settle } = setup();
    queue.want(['media/a.mkv', 'media/b.mkv', 'media/a.mkv']);
    await settle();
    expect(calls).toEqual(['convert media/a.mkv']);
    expect(pending[0].size).toEqual({ width: 1280, height: 720 });
    expect(queue.stateOf('media/b.mkv')).toEqual({ kind: 'waiting' });
    pending[0].resolve({ path: 'media/a.mkv', file: '.durira/converted/a.mkv.mp4' });
    await settle();
    expect(converted).toHaveBeenCalledWith({ path: 'media/a.mkv', file: '.durira/converted/a.mkv.mp4' });
    expect(queue.stateOf('media/a.mkv')).toBeUndefined();
    expect(calls).toEqual(['convert media/a.mkv', 'convert media/b.mkv']);
  });

  it('moves its share only when the whole percent changes', async () => {
    const { queue, pending, settle } = setup();
    queue.want(['media/a.mkv']);
    await settle();
    expect(queue.stateOf('media/a.mkv')).toEqual({ kind: 'converting', share: null });
    const seen: (ConversionState | undefined)[] = [];
    queue.onChange(() => seen.push(queue.stateOf('media/a.mkv')));
    for (const share of [0.004, 0.009, 0.011]) pending[0].progress(share);
    expect(seen).toEqual([{ kind: 'converting', share: 0.004 }, { kind: 'converting', share: 0.011 }]);
  });

  it('waits while busy, pauses once when busy begins and resumes once when it ends', async () => {
    const { queue, calls, setBusy, settle, listeners } = setup({ busy: true });
    queue.want(['media/a.mkv']);
    await settle();
    expect(calls).toEqual([]);
    setBusy(false);
    await settle();
    expect(calls).toEqual(['convert media/a.mkv']);
    setBusy(true);
    setBusy(true);
    setBusy(false);
    await settle();
    expect(calls).toEqual(['convert media/a.mkv', 'pause media/a.mkv true', 'pause media/a.mkv false']);
    expect(listeners.size).toBe(1);
  });

  it('keeps a failure with its reason until a retry, and reports it once', async () => {
    const { queue, pending, onFailure, settle, calls } = setup();
    queue.want(['media/a.mkv']);
    await settle();
    pending[0].reject('the system stopped answering while converting this file');
    await settle();
    const failed = queue.stateOf('media/a.mkv');
    expect(failed).toEqual({ kind: 'failed', reason: 'the system stopped answering while converting this file' });
    expect(conversionStatus(failed)).toBe('Could not convert: the system stopped answering while converting this file');
    expect(onFailure).toHaveBeenCalledTimes(1);
    queue.want(['media/a.mkv']);
    await settle();
    expect(calls).toEqual(['convert media/a.mkv']);
    queue.retry('media/a.mkv');
    await settle();
    expect(calls).toEqual(['convert media/a.mkv', 'convert media/a.mkv']);
  });

  it('a failure of handing the copy on counts as a failed conversion', async () => {
    const { queue, pending, converted, settle } = setup();
    converted.mockRejectedValueOnce(new Error('the copy could not be probed'));
    queue.want(['media/b.mkv']);
    await settle();
    pending[0].resolve({ path: 'media/b.mkv', file: 'x' });
    await settle();
    expect(queue.stateOf('media/b.mkv')).toEqual({ kind: 'failed', reason: 'the copy could not be probed' });
  });

  it('stop cancels the running conversion silently and starts nothing more', async () => {
    const { queue, calls, onFailure, settle } = setup();
    queue.want(['media/a.mkv', 'media/b.mkv']);
    await settle();
    queue.stop();
    await settle();
    expect(calls).toEqual(['convert media/a.mkv', 'cancel media/a.mkv']);
    expect(onFailure).not.toHaveBeenCalled();
    expect(queue.stateOf('media/a.mkv')).toBeUndefined();
    queue.want(['media/c.mkv']);
    expect(queue.stateOf('media/c.mkv')).toBeUndefined();
  });

  it('a stop while waiting for the busy signal releases the wait', async () => {
    const { queue, calls, settle, listeners } = setup({ busy: true });
    queue.want(['media/a.mkv']);
    await settle();
    queue.stop();
    await settle();
    // The turn had come: the native side is told to cancel, though nothing was started.
    expect(calls).toEqual(['cancel media/a.mkv']);
    expect(queue.stateOf('media/a.mkv')).toEqual({ kind: 'waiting' });
    expect(listeners.size).toBe(0);
  });

  it.each([
    [undefined, 'Waiting to convert for editing'],
    [{ kind: 'waiting' }, 'Waiting to convert for editing'],
    [{ kind: 'converting', share: null }, 'Converting for editing'],
    [{ kind: 'converting', share: 0.426 }, 'Converting for editing 42%'],
  ] as [ConversionState | undefined, string][])('status line of %j', (state, text) => {
    expect(conversionStatus(state)).toBe(text);
  });
});
