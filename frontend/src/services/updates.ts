// What the page knows of self-updating: whether this build updates itself, and its version.
import { create } from 'zustand';
import { invoke } from './ipc/client';

export interface UpdateStatus {
  enabled: boolean;
  current: string;
}

interface UpdateState {
  enabled: boolean | null;
  current: string | null;
  /** Asks the native side once; a failure leaves the state unknown. */
  watch: () => () => void;
}

export const useUpdates = create<UpdateState>()((set) => ({
  enabled: null,
  current: null,
  watch: () => {
    let live = true;
    invoke<UpdateStatus>('update_status').then(
      (status) => {
        if (live) set({ enabled: status.enabled, current: status.current });
      },
      () => {},
    );
    return () => {
      live = false;
    };
  },
}));
