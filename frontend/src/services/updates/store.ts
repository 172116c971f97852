// The update store: learns once whether this build updates itself, checks the chosen channel when a
// day has passed (at start and then every three hours), downloads an offer at once, and installs it
// when the close flow asks.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { readLastCheck, readUpdateChannel, writeLastCheck } from '../preferences/preferences';
import { nativeUpdateService, toUpdateFailure, type UpdateFailure, type UpdateService } from './service';

export type UpdatePhase =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'current' }
  | { kind: 'downloading'; version: string; progress: number }
  | { kind: 'ready'; version: string; notes: string | null }
  | { kind: 'installing'; version: string }
  | { kind: 'failed'; failure: UpdateFailure };

export const CHECK_DUE_MS = 86_400_000;
export const WATCH_MS = 10_800_000;

const BUSY: ReadonlySet<UpdatePhase['kind']> = new Set(['checking', 'downloading', 'ready', 'installing']);

export interface UpdateState {
  enabled: boolean | null;
  current: string | null;
  phase: UpdatePhase;
  required: boolean;
  installFailure: UpdateFailure | null;
  start: () => Promise<void>;
  /** Starts the regular checking; answers the function that stops it. */
  watch: () => () => void;
  check: () => Promise<void>;
  install: () => Promise<void>;
  dismissInstallFailure: () => void;
}

export interface UpdateClock {
  now: () => number;
  every: (ms: number, run: () => void) => () => void;
}

const realClock: UpdateClock = {
  now: () => Date.now(),
  every: (ms, run) => {
    const timer = setInterval(run, ms);
    return () => clearInterval(timer);
  },
};

export type UpdateStore = UseBoundStore<StoreApi<UpdateState>>;

export function createUpdateStore(service: UpdateService, clock: UpdateClock = realClock): UpdateStore {
  return create<UpdateState>()((set, get) => {
    const due = () => {
      const last = readLastCheck();
      return last === null || clock.now() - last >= CHECK_DUE_MS;
    };
    return {
      enabled: null,
      current: null,
      phase: { kind: 'idle' },
      required: false,
      installFailure: null,
      start: async () => {
        if (get().enabled === null) {
          try {
            const status = await service.status();
            set({ enabled: status.enabled, current: status.current });
          } catch {
            set({ enabled: false });
            return;
          }
        }
        if (get().enabled === true && due()) await get().check();
      },
      watch: () => {
        void get().start();
        return clock.every(WATCH_MS, () => {
          if (get().enabled === true && due()) void get().check();
        });
      },
      check: async () => {
        if (get().enabled !== true || BUSY.has(get().phase.kind)) return;
        set({ phase: { kind: 'checking' }, installFailure: null });
        let offer;
        try {
          offer = await service.check(readUpdateChannel());
        } catch (reason) {
          set({ phase: { kind: 'failed', failure: toUpdateFailure(reason) } });
          return;
        }
        writeLastCheck(clock.now());
        if (offer === null) {
          set({ phase: { kind: 'current' }, required: false });
          return;
        }
        const { version, notes } = offer;
        set({ phase: { kind: 'downloading', version, progress: 0 }, required: offer.required });
        try {
          await service.download((fraction) => {
            const phase = get().phase;
            if (phase.kind === 'downloading') set({ phase: { ...phase, progress: Math.min(1, Math.max(0, fraction)) } });
          });
          set({ phase: { kind: 'ready', version, notes } });
        } catch (reason) {
          set({ phase: { kind: 'failed', failure: toUpdateFailure(reason) } });
        }
      },
      install: async () => {
        const ready = get().phase;
        if (ready.kind !== 'ready') return;
        set({ phase: { kind: 'installing', version: ready.version }, installFailure: null });
        try {
          await service.install();
        } catch (reason) {
          const failure = toUpdateFailure(reason);
          set({ phase: failure.code === 'install' ? ready : { kind: 'failed', failure }, installFailure: failure });
        }
      },
      dismissInstallFailure: () => set({ installFailure: null }),
    };
  });
}

/** The page's one update store. */
export const useUpdates = createUpdateStore(nativeUpdateService);
