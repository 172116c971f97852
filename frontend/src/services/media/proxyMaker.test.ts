import { describe, expect, it } from 'vitest';
import type { MediaProbe } from '../project/mediaProbe';
import type { ProxyRow } from '../project/projectHost';
import type { BusySignal } from './conversionQueue';
import { ProxyCancelled, ProxyMaker, ProxyRefusal, runWhileFree, type MakeProxy, type PausableConversion } from './proxyMaker';

const settle = async () => {
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

function busySignal() {
  let now = false;
  const listeners = new Set<() => void>();
  const busy: BusySignal = { now: () => now, onChange: (l) => (listeners.add(l), () => listeners.delete(l)) };
  const set = (value: boolean) => {
    now = value;
    for (const l of [...listeners]) l();
  };
  return { busy, set };
}

const video = (width: number, height: number): MediaProbe => ({
  kind: 'video', durationSeconds: 10, width, height, fps: 30, videoCodec: 'avc', audioCodec: null, hasAudio: false,
});

function setup(make: MakeProxy, { rows = [] as ProxyRow[], lite = false } = {}) {
  const calls: string[] = [];
  const failures: string[] = [];
  const probes: Record<string, MediaProbe> = {
    'media/big.mp4': video(3840, 2160),
    'media/hd.mp4': video(1920, 1080),
    'media/old.mp4': video(3840, 2160),
    'media/bad.mp4': video(2560, 1440),
  };
  const liteNow = { value: lite };
  const maker = new ProxyMaker({
    media: {
      size: async () => 0,
      read: async () => new Uint8Array(),
      proxies: async () => rows,
      beginProxy: async (path) => {
        calls.push(`begin ${path}`);
        return {
          write: async (position, bytes) => void calls.push(`write ${position} ${bytes.length}`),
          finish: async (width, height) => (calls.push(`finish ${width}×${height}`), { path, file: `.durira/proxies/${path.slice(6)}.mp4`, width, height }),
          discard: async () => void calls.push('discard'),
        };
      },
    },
    probe: (path) => probes[path],
    lite: () => liteNow.value,
    busy: busySignal().busy,
    makeProxy: make,
    onFailure: (reason) => failures.push(reason),
  });
  return { maker, calls, failures, liteNow };
}

describe('ProxyMaker', () => {
  it('makes qualifying videos one at a time, in order, and keeps the proxies the project already has', async () => {
    const shares: string[] = [];
    const { maker, calls } = setup(async ({ path, write, onProgress }) => {
      await write(0, new Uint8Array(262144));
      for (const share of [0.001, 0.004, 0.011, 0.5]) {
        onProgress(share);
        const state = maker.stateOf(path);
        shares.push(state?.kind === 'making' ? String(state.share) : '?');
      }
      return { width: 1280, height: 720 };
    }, { rows: [{ path: 'media/old.mp4', file: '.durira/proxies/old.mp4.mp4', width: 1280, height: 720 }] });
    await maker.want(['media/hd.mp4', 'media/old.mp4', 'media/big.mp4', 'media/gone.mp4']);
    await settle();
    expect(calls).toEqual(['begin media/big.mp4', 'write 0 262144', 'finish 1280×720']);
    expect(shares).toEqual(['0', '0', '0.011', '0.5']);
    expect(maker.stateOf('media/big.mp4')).toEqual({ kind: 'ready', file: '.durira/proxies/big.mp4.mp4', width: 1280, height: 720 });
    expect(maker.pictureFor('media/old.mp4')).toBe('.durira/proxies/old.mp4.mp4');
    expect(maker.stateOf('media/hd.mp4')).toBeUndefined();
  });

  it('a 1080p video gets a proxy in lite mode; a lite proxy is not shown once lite mode is off', async () => {
    const { maker, calls, liteNow } = setup(async () => ({ width: 1280, height: 720 }), { lite: true });
    await maker.want(['media/hd.mp4']);
    await settle();
    expect(calls[0]).toBe('begin media/hd.mp4');
    expect(maker.pictureFor('media/hd.mp4')).not.toBeNull();
    liteNow.value = false;
    expect([maker.stateOf('media/hd.mp4')?.kind, maker.pictureFor('media/hd.mp4')]).toEqual(['ready', null]);
  });

  it.each([
    ['a refusal', new ProxyRefusal('this computer cannot decode its video'), 'this computer cannot decode its video'],
    ['a command failure', 'there is no such proxy', 'it could not be made (there is no such proxy)'],
    ['a disk failure', new Error('could not write [path]: No space left on device'), 'it could not be made (could not write [path]: No space left on device)'],
  ])('%s ends failed with its reason, discarded, logged and not tried again', async (_case, error, reason) => {
    const { maker, calls, failures } = setup(async () => {
      throw error;
    });
    await maker.want(['media/bad.mp4']);
    await settle();
    await maker.want(['media/bad.mp4']);
    await settle();
    expect(calls).toEqual(['begin media/bad.mp4', 'discard']);
    expect([maker.stateOf('media/bad.mp4'), failures]).toEqual([{ kind: 'failed', reason }, [reason]]);
  });

  it('stop aborts the making in progress, discards its write and keeps only ready proxies', async () => {
    let aborted = false;
    const { maker, calls } = setup(({ signal }) => new Promise((_resolve, reject) => {
      signal.addEventListener('abort', () => {
        aborted = true;
        reject(new ProxyCancelled());
      });
    }), { rows: [{ path: 'media/old.mp4', file: '.durira/proxies/old.mp4.mp4', width: 1280, height: 720 }] });
    await maker.want(['media/big.mp4', 'media/bad.mp4']);
    await settle();
    maker.stop();
    await settle();
    expect([aborted, calls]).toEqual([true, ['begin media/big.mp4', 'discard']]);
    expect([maker.stateOf('media/big.mp4'), maker.stateOf('media/bad.mp4'), maker.stateOf('media/old.mp4')?.kind]).toEqual([undefined, undefined, 'ready']);
  });
});

/** A conversion of `steps` steps that stops at a pause signal between steps. */
function fakeConversion(steps: number) {
  const log: string[] = [];
  let done = 0;
  let state = 'idle';
  const conversion: PausableConversion = {
    get state() {
      return state;
    },
    async execute({ pauseSignal }) {
      log.push(`execute from ${done}`);
      state = 'executing';
      while (done < steps) {
        if (state === 'canceled') throw new Error('canceled');
        if (pauseSignal.aborted) {
          state = 'idle';
          return;
        }
        done += 1;
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      state = 'done';
    },
    async cancel() {
      log.push('cancel');
      state = 'canceled';
    },
  };
  return { conversion, log, steps: () => done };
}

describe('runWhileFree', () => {
  it('pauses while busy and continues the same conversion where it was', async () => {
    const { busy, set } = busySignal();
    const { conversion, log, steps } = fakeConversion(20);
    const run = runWhileFree(conversion, busy, new AbortController().signal);
    await new Promise((resolve) => setTimeout(resolve, 0));
    set(true);
    await settle();
    const paused = steps();
    await settle();
    expect(steps()).toBe(paused);
    set(false);
    await run;
    expect([steps(), log[0], log.length]).toEqual([20, 'execute from 0', 2]);
    expect(log[1]).toBe(`execute from ${paused}`);
  });

  it.each([
    ['while running', false],
    ['while waiting for the editor', true],
  ])('an abort %s cancels with ProxyCancelled', async (_case, busyFirst) => {
    const { busy, set } = busySignal();
    const { conversion, log } = fakeConversion(1000);
    const abort = new AbortController();
    if (busyFirst) set(true);
    const run = runWhileFree(conversion, busy, abort.signal);
    await new Promise((resolve) => setTimeout(resolve, 0));
    abort.abort();
    await expect(run).rejects.toBeInstanceOf(ProxyCancelled);
    expect(log.includes('cancel')).toBe(true);
  });
});
