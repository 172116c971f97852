// The page's one adapter over the native project and media commands.

import { Channel, type IpcClient } from '../ipc/client';
import type { ConversionRow, DropWithoutProject, ImportedFile, NativeProbe, OpenedProject, ProxyRow } from '../ipc/commands';
import type { Recent } from '../recent';
import { encodePathHeader, wholeHeader } from '../ipc/headers';

export type {
  ConversionRow, DropWithoutProject, ImportedFile, NativeProbe, OpenedProject, ProxyRow, Unsaved,
} from '../ipc/commands';
export type { Recent };

export interface Peaks {
  readonly perSecond: number;
  readonly data: Uint8Array;
}

export interface ShownSize {
  readonly width: number;
  readonly height: number;
}

export interface StreamedWriter<Finish extends unknown[], Result> {
  write(position: number, bytes: Uint8Array): Promise<void>;
  finish(...args: Finish): Promise<Result>;
  discard(): Promise<void>;
}

export type ProxyWriter = StreamedWriter<[width: number, height: number], ProxyRow>;
export type MadeWriter = StreamedWriter<[], ImportedFile>;

export interface AutosaveHost {
  writeSnapshot(text: string): Promise<void>;
  appendTail(line: string): Promise<void>;
  discard(): Promise<void>;
}

/** Byte reads of project media; what the probe and the decoders read through. */
export interface MediaReader {
  size(path: string): Promise<number>;
  read(path: string, start: number, end: number): Promise<Uint8Array>;
}

export interface MediaHost extends MediaReader {
  probe(path: string): Promise<string | null>;
  setProbe(path: string, text: string): Promise<void>;
  thumb(path: string, ms: number, width: number): Promise<Uint8Array | null>;
  putThumb(path: string, ms: number, width: number, jpeg: Uint8Array): Promise<void>;
  frame(path: string, ms: number, height: number): Promise<Uint8Array | null>;
  putFrame(path: string, ms: number, height: number, jpeg: Uint8Array): Promise<void>;
  peaks(path: string): Promise<Peaks | null>;
  putPeaks(path: string, peaks: Peaks): Promise<void>;
  discard(path: string): Promise<void>;
  beginProxy(path: string): Promise<ProxyWriter>;
  proxies(): Promise<ProxyRow[]>;
  beginMade(name: string): Promise<MadeWriter>;
}

export interface ConversionsHost {
  probe(path: string): Promise<NativeProbe>;
  want(path: string): Promise<void>;
  list(): Promise<ConversionRow[]>;
  convert(path: string, size: ShownSize | null, onProgress: (message: unknown) => void): Promise<ConversionRow>;
  pause(path: string, paused: boolean): Promise<void>;
  cancel(path: string): Promise<void>;
}

export interface ProjectHost {
  recent(): Promise<Recent[]>;
  create(name: string, document: string): Promise<OpenedProject>;
  openDialog(): Promise<OpenedProject | null>;
  openRecent(root: string): Promise<OpenedProject>;
  close(): Promise<void>;
  save(text: string): Promise<void>;
  readonly autosave: AutosaveHost;
  importDialog(): Promise<ImportedFile[]>;
  onDropImported(listener: (files: ImportedFile[]) => void): Promise<() => void>;
  onDropWithoutProject(listener: (drop: DropWithoutProject) => void): Promise<() => void>;
  importLastDrop(): Promise<ImportedFile[]>;
  readonly media: MediaHost;
  readonly conversions: ConversionsHost;
}

/** What the host needs of the IPC client. */
export type CommandCaller = Pick<IpcClient, 'invoke' | 'invokeRaw' | 'listen'>;

/** A command answered with null, as an action that gives nothing back. */
const done = (answer: Promise<null>): Promise<void> => answer as Promise<unknown> as Promise<void>;

const orNull = (bytes: Uint8Array | null) => (bytes === null || bytes.length === 0 ? null : bytes);

/** Fewer than 4 bytes is none; else a little-endian u32 rate, then the peaks. */
export function decodePeaks(bytes: Uint8Array | null): Peaks | null {
  if (bytes === null || bytes.length < 4) return null;
  const perSecond = new DataView(bytes.buffer, bytes.byteOffset, 4).getUint32(0, true);
  return { perSecond, data: bytes.slice(4) };
}

export function createProjectHost(ipc: CommandCaller): ProjectHost {
  const path = (p: string) => encodePathHeader(p);

  return {
    recent: () => ipc.invoke('project_recent'),
    create: (name, document) => ipc.invoke('project_create', { name, document }),
    openDialog: () => ipc.invoke('project_open_dialog'),
    openRecent: (root) => ipc.invoke('project_open_recent', { root }),
    close: () => done(ipc.invoke('project_close')),
    save: (text) => done(ipc.invoke('project_save', { document: text })),
    autosave: {
      writeSnapshot: (snapshot) => done(ipc.invoke('project_autosave_snapshot', { snapshot })),
      appendTail: (line) => done(ipc.invoke('project_autosave_append', { line })),
      discard: () => done(ipc.invoke('project_autosave_discard')),
    },
    importDialog: () => ipc.invoke('media_import_dialog'),
    onDropImported: async (listener) => ipc.listen('media-imported', listener),
    onDropWithoutProject: async (listener) => ipc.listen('media-dropped-without-project', listener),
    importLastDrop: () => ipc.invoke('media_import_last_drop'),
    media: {
      size: (p) => ipc.invoke('media_size', { path: p }),
      read: (p, start, end) => ipc.invoke('media_read', { path: p, start, end }),
      probe: (p) => ipc.invoke('media_probe', { path: p }),
      setProbe: (p, probe) => done(ipc.invoke('media_set_probe', { path: p, probe })),
      thumb: async (p, ms, width) => orNull(await ipc.invoke('media_thumb', { path: p, atMs: Math.round(ms), width: Math.round(width) })),
      putThumb: (p, ms, width, jpeg) =>
        done(ipc.invokeRaw('media_put_thumb', jpeg, { headers: { 'x-path': path(p), 'x-at-ms': wholeHeader(ms), 'x-width': wholeHeader(width) } })),
      frame: async (p, ms, height) => orNull(await ipc.invoke('media_frame', { path: p, atMs: Math.round(ms), height: Math.round(height) })),
      putFrame: (p, ms, height, jpeg) =>
        done(ipc.invokeRaw('media_put_frame', jpeg, { headers: { 'x-path': path(p), 'x-at-ms': wholeHeader(ms), 'x-height': wholeHeader(height) } })),
      peaks: async (p) => decodePeaks(await ipc.invoke('media_peaks', { path: p })),
      putPeaks: (p, peaks) =>
        done(ipc.invokeRaw('media_put_peaks', peaks.data, { headers: { 'x-path': path(p), 'x-per-second': wholeHeader(peaks.perSecond) } })),
      discard: (p) => done(ipc.invoke('media_discard', { path: p })),
      beginProxy: async (p) => {
        const id = await ipc.invoke('media_proxy_begin', { path: p });
        return {
          write: (position, bytes) =>
            done(ipc.invokeRaw('media_proxy_write', bytes, { headers: { 'x-proxy': wholeHeader(id), 'x-position': wholeHeader(position) } })),
          finish: (width, height) => ipc.invoke('media_proxy_finish', { id, width, height }),
          discard: () => done(ipc.invoke('media_proxy_discard', { id })),
        };
      },
      proxies: () => ipc.invoke('media_proxies'),
      beginMade: async (name) => {
        const id = await ipc.invoke('media_made_begin', { name });
        return {
          write: (position, bytes) =>
            done(ipc.invokeRaw('media_made_write', bytes, { headers: { 'x-made': wholeHeader(id), 'x-position': wholeHeader(position) } })),
          finish: () => ipc.invoke('media_made_finish', { id }),
          discard: () => done(ipc.invoke('media_made_discard', { id })),
        };
      },
    },
    conversions: {
      probe: (p) => ipc.invoke('media_native_probe', { path: p }),
      want: (p) => done(ipc.invoke('media_convert_want', { path: p })),
      list: () => ipc.invoke('media_conversions'),
      convert: (p, size, onProgress) =>
        ipc.invoke('media_convert', { path: p, width: size?.width ?? null, height: size?.height ?? null, onProgress: new Channel(onProgress) }),
      pause: (p, paused) => done(ipc.invoke('media_convert_pause', { path: p, paused })),
      cancel: (p) => done(ipc.invoke('media_convert_cancel', { path: p })),
    },
  };
}
