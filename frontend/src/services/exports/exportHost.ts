// The page's adapter over the nine export commands: the staged output file of each export on the native side.

import type { ExportTarget } from '../ipc/commands';
import type { CommandCaller } from '../project/projectHost';
import { wholeHeader } from '../ipc/headers';

export interface ExportHost {
  choose(name: string): Promise<ExportTarget | null>;
  write(id: number, position: number, bytes: Uint8Array): Promise<void>;
  finish(id: number): Promise<void>;
  discard(id: number): Promise<void>;
  forget(id: number): Promise<void>;
  size(id: number): Promise<number>;
  read(id: number, start: number, end: number): Promise<Uint8Array>;
  reveal(id: number): Promise<void>;
  notify(): Promise<void>;
}

export function createExportHost(ipc: Pick<CommandCaller, 'invoke' | 'invokeRaw'>): ExportHost {
  const done = async (call: Promise<null>) => {
    await call;
  };
  return {
    choose: (name) => ipc.invoke('export_choose', { name }),
    write: (id, position, bytes) =>
      done(ipc.invokeRaw('export_write', bytes, { headers: { 'x-export': wholeHeader(id), 'x-position': wholeHeader(position) } })),
    finish: (id) => done(ipc.invoke('export_finish', { id })),
    discard: (id) => done(ipc.invoke('export_discard', { id })),
    forget: (id) => done(ipc.invoke('export_forget', { id })),
    size: (id) => ipc.invoke('export_size', { id }),
    read: (id, start, end) => ipc.invoke('export_read', { id, start, end }),
    reveal: (id) => done(ipc.invoke('export_reveal', { id })),
    notify: () => done(ipc.invoke('export_notify')),
  };
}
