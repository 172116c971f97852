// The recent-projects list as the native side keeps it.
import { create } from 'zustand';
import { invoke } from './ipc/client';

export interface Recent {
  root: string;
  name: string;
  openedAt: number;
}

interface RecentState {
  recent: Recent[];
  refreshRecent: () => Promise<void>;
}

export const useRecent = create<RecentState>()((set) => ({
  recent: [],
  refreshRecent: async () => {
    try {
      const list = await invoke<Recent[]>('project_recent');
      set({ recent: Array.isArray(list) ? list : [] });
    } catch {
      set({ recent: [] });
    }
  },
}));
