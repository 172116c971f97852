// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { CHANNEL_KEY, CHECKED_KEY } from '../preferences/preferences';
import { UpdateFailure, readOffer, toUpdateFailure, type UpdateOffer, type UpdateService } from './service';
import { CHECK_DUE_MS, WATCH_MS, createUpdateStore, type UpdatePhase } from './store';
import { STILL_EDITING, failureText, phaseText, requiredUpdateTexts } from './texts';

beforeEach(() => localStorage.clear());

const OFFER: UpdateOffer = { version: '1.2.0', notes: 'Faster', required: false };

// A service whose answers the test settles by hand.
function fakeService() {
  const calls: string[] = [];
  const channels: string[] = [];
  let progress: (fraction: number) => void = () => {};
  const pending: Record<string, { resolve: (value?: unknown) => void; reject: (reason: unknown) => void }> = {};
  const wait = <T>(name: string) =>
    new Promise<T>((resolve, reject) => {
      calls.push(name);
      pending[name] = { resolve: resolve as (value?: unknown) => void, reject };
    });
  const service: UpdateService = {
    status: () => wait('status'),
    check: (channel) => {
      channels.push(channel);
      return wait('check');
    },
    download: (onProgress) => {
      progress = onProgress;
      return wait('download');
    },
    install: () => wait('install'),
  };
  const settle = async (name: string, value?: unknown) => {
    pending[name].resolve(value);
    await flush();
  };
  const refuse = async (name: string, code: string, message = 'why') => {
    pending[name].reject({ code, message });
    await flush();
  };
  return { service, calls, channels, settle, refuse, progress: (f: number) => progress(f) };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function fakeClock(start = 1_000_000_000_000) {
  const timers: { ms: number; run: () => void }[] = [];
  const clock = {
    time: start,
    now: () => clock.time,
    every: (ms: number, run: () => void) => {
      const timer = { ms, run };
      timers.push(timer);
      return () => timers.splice(timers.indexOf(timer), 1);
    },
    fire: () => timers.forEach((t) => t.run()),
    timers,
  };
  return clock;
}

async function readyStore(offer: UpdateOffer = OFFER) {
  const fake = fakeService();
  const store = createUpdateStore(fake.service, fakeClock());
  const started = store.getState().start();
  await fake.settle('status', { enabled: true, current: '1.1.0' });
  await fake.settle('check', offer);
  await fake.settle('download');
  await started;
  return { fake, store };
}

describe('the update store', () => {
  it('checks at start when no check is recorded, and not again within a day', async () => {
    const fake = fakeService();
    const clock = fakeClock();
    const store = createUpdateStore(fake.service, clock);
    const stop = store.getState().watch();
    await fake.settle('status', { enabled: true, current: '1.1.0' });
    expect(store.getState().phase).toEqual({ kind: 'checking' });
    await fake.settle('check', null);
    expect(store.getState()).toMatchObject({ enabled: true, current: '1.1.0', phase: { kind: 'current' } });
    expect(localStorage.getItem(CHECKED_KEY)).toBe(String(clock.time));

    const second = createUpdateStore(fake.service, clock);
    clock.time += 3_600_000;
    second.getState().watch();
    await fake.settle('status', { enabled: true, current: '1.1.0' });
    expect(fake.calls.filter((c) => c === 'check')).toHaveLength(1);

    expect(clock.timers.map((t) => t.ms)).toEqual([WATCH_MS, WATCH_MS]);
    clock.time += CHECK_DUE_MS;
    clock.fire();
    expect(fake.calls.filter((c) => c === 'check')).toHaveLength(3);
    stop();
  });

  it('turns self-update off when the status fails, and never checks', async () => {
    const fake = fakeService();
    const store = createUpdateStore(fake.service, fakeClock());
    const started = store.getState().start();
    await fake.refuse('status', 'ipc');
    await started;
    await store.getState().check();
    expect(store.getState().enabled).toBe(false);
    expect(fake.calls).toEqual(['status']);
  });

  it('checks the stored channel, reading "Beta" as stable', async () => {
    for (const [stored, asked] of [['Beta', 'stable'], ['beta', 'beta'], ['alpha', 'alpha']]) {
      localStorage.setItem(CHANNEL_KEY, stored);
      const fake = fakeService();
      const store = createUpdateStore(fake.service, fakeClock());
      store.setState({ enabled: true });
      void store.getState().check();
      expect(fake.channels).toEqual([asked]);
    }
  });

  it('downloads an offer at once, follows its progress and is ready; checks wait meanwhile', async () => {
    const fake = fakeService();
    const store = createUpdateStore(fake.service, fakeClock());
    store.setState({ enabled: true });
    void store.getState().check();
    await fake.settle('check', { ...OFFER, required: true });
    expect(store.getState()).toMatchObject({ phase: { kind: 'downloading', version: '1.2.0', progress: 0 }, required: true });
    fake.progress(0.456);
    expect(phaseText(store.getState().phase)).toBe('Downloading Durira 1.2.0: 46%');
    await store.getState().check();
    expect(fake.calls.filter((c) => c === 'check')).toHaveLength(1);
    await fake.settle('download');
    expect(store.getState().phase).toEqual({ kind: 'ready', version: '1.2.0', notes: 'Faster' });
    fake.progress(0.5);
    expect(store.getState().phase.kind).toBe('ready');
  });

  it('a failed check keeps the last check time and `required`; a later null clears `required`', async () => {
    const fake = fakeService();
    const store = createUpdateStore(fake.service, fakeClock());
    store.setState({ enabled: true, required: true });
    void store.getState().check();
    await fake.refuse('check', 'unreachable');
    expect(store.getState()).toMatchObject({ phase: { kind: 'failed' }, required: true });
    expect(localStorage.getItem(CHECKED_KEY)).toBeNull();
    void store.getState().check();
    await fake.settle('check', null);
    expect(store.getState()).toMatchObject({ phase: { kind: 'current' }, required: false });
  });

  it('an install failing with `install` goes back to ready; any other failure fails the phase', async () => {
    const { fake, store } = await readyStore();
    void store.getState().install();
    expect(store.getState().phase).toEqual({ kind: 'installing', version: '1.2.0' });
    await fake.refuse('install', 'install', 'the installer could not be started');
    expect(store.getState().phase.kind).toBe('ready');
    expect(failureText(store.getState().installFailure!)).toBe('The update could not be installed: The installer could not be started.');

    void store.getState().install();
    await fake.refuse('install', 'signature');
    expect(store.getState().phase.kind).toBe('failed');
    const shown = "The update's signature does not match, so it was not installed. Try again later.";
    expect(phaseText(store.getState().phase)).toBe(shown);
    expect(failureText(store.getState().installFailure!)).toBe(shown);
    store.getState().dismissInstallFailure();
    expect(store.getState().installFailure).toBeNull();
  });

  it('installs only when ready', async () => {
    const fake = fakeService();
    const store = createUpdateStore(fake.service, fakeClock());
    await store.getState().install();
    expect(fake.calls).toEqual([]);
  });
});

describe('the update texts', () => {
  it.each<[string, string, string]>([
    ['disabled', '', 'This build of Durira does not update itself.'],
    ['old_manifest', '', "Durira's update service sent an older list of updates than one Durira has already seen, so nothing was offered."],
    ['not_downloaded', '', 'There is no update waiting. Check for updates again.'],
    ['channel', 'there is no such channel', 'There is no such channel.'],
    ['ipc', 'Durira did not answer', 'Durira did not answer.'],
  ])('failure %s', (code, message, text) => {
    expect(failureText({ code, message })).toBe(text);
  });

  it.each<[UpdatePhase, string | null, string, string]>([
    [{ kind: 'downloading', version: '1.2.0', progress: 0.5 }, '1.1.0', 'Durira 1.2.0 is required: this version (1.1.0) is no longer supported.', 'It is downloading now.'],
    [{ kind: 'ready', version: '1.2.0', notes: null }, null, 'Durira 1.2.0 is required: this version is no longer supported.', 'It is downloaded and checked.'],
    [{ kind: 'failed', failure: new UpdateFailure({ code: 'unreachable', message: '' }) }, '1.1.0', 'A new version of Durira is required: this version (1.1.0) is no longer supported.', 'Durira could not reach its update service.'],
  ])('required screen for %j', (phase, current, lead, detail) => {
    const texts = requiredUpdateTexts(phase, current);
    expect(texts.lead).toBe(lead);
    expect(texts.detail.startsWith(detail)).toBe(true);
    if (phase.kind === 'failed') expect(texts.detail.endsWith(STILL_EDITING)).toBe(true);
  });

  it('reads offers and failures as the page uses them', () => {
    expect(readOffer({ version: '1.2.0', notes: 5, required: 'yes' })).toEqual({ version: '1.2.0', notes: null, required: false });
    expect(readOffer({ version: 2 })).toBeNull();
    const failure = new UpdateFailure({ code: 'signature', message: 'x' });
    expect(toUpdateFailure(failure)).toBe(failure);
    expect(toUpdateFailure('lost')).toMatchObject({ code: 'ipc', message: 'lost' });
  });
});
