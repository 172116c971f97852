// The page's update state. This build only learns whether it updates itself and its version;
// checking, downloading and installing belong to the updater, which answers only when enabled.
import { create } from 'zustand';
import { invoke } from './ipc/client';
import { readCoded, type Coded } from './ipc/errors';

export type { UpdateOffer, UpdateStatus } from './ipc/commands';

export type UpdateFailure = Coded;

export type UpdatePhase =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'current' }
  | { kind: 'downloading'; version: string; progress: number }
  | { kind: 'ready'; version: string }
  | { kind: 'installing'; version: string }
  | { kind: 'failed'; failure: UpdateFailure };

interface UpdateState {
  enabled: boolean | null;
  current: string | null;
  phase: UpdatePhase;
  required: boolean;
  installFailure: UpdateFailure | null;
  /** Asks whether this build updates itself; answers the function that stops watching. */
  watch: () => () => void;
  check: () => Promise<void>;
  install: () => Promise<void>;
  dismissInstallFailure: () => void;
}

export const DOWNLOAD_NOT_BUILT = 'this build cannot download updates';

export const useUpdates = create<UpdateState>()((set, get) => ({
  enabled: null,
  current: null,
  phase: { kind: 'idle' },
  required: false,
  installFailure: null,
  watch: () => {
    let live = true;
    invoke('update_status').then(
      (status) => {
        if (live) set({ enabled: status.enabled, current: status.current });
      },
      () => {},
    );
    return () => {
      live = false;
    };
  },
  check: async () => {
    if (get().enabled !== true) return;
    set({ phase: { kind: 'checking' } });
    try {
      const offer = await invoke('update_check', { channel: 'stable' });
      if (offer === null) set({ phase: { kind: 'current' } });
      else set({ required: offer.required, phase: { kind: 'failed', failure: { code: 'download', message: DOWNLOAD_NOT_BUILT } } });
    } catch (error) {
      set({ phase: { kind: 'failed', failure: readCoded(error) } });
    }
  },
  install: async () => {
    try {
      await invoke('update_install');
    } catch (error) {
      set({ installFailure: readCoded(error) });
    }
  },
  dismissInstallFailure: () => set({ installFailure: null }),
}));

/** The About dialog's line on updating. */
export function updateSummary(enabled: boolean | null, phase: UpdatePhase): string | null {
  if (enabled === null) return null;
  if (!enabled) return 'This build does not update itself.';
  switch (phase.kind) {
    case 'checking':
      return 'Checking for an update…';
    case 'current':
      return 'Durira is up to date.';
    case 'downloading':
      return `Downloading version ${phase.version}.`;
    case 'ready':
      return `Version ${phase.version} is ready: restart to update.`;
    case 'installing':
      return `Installing version ${phase.version}.`;
    case 'failed':
      return `The update failed: ${phase.failure.message}.`;
    default:
      return null;
  }
}

/** The required-update dialog's lead sentence and detail for a phase. */
export function requiredUpdateTexts(phase: UpdatePhase): { lead: string; detail: string } {
  const detail = 'This version of Durira can no longer be used. Your projects are kept as they are.';
  if (phase.kind === 'failed') return { lead: `The update could not be made ready: ${phase.failure.message}.`, detail };
  if (phase.kind === 'ready' || phase.kind === 'installing') return { lead: 'The update is ready.', detail };
  return { lead: 'A required update is on its way.', detail };
}
