// The page's one adapter over the native project and media commands.

import { Channel, type RawOptions } from '../ipc/client';
import { encodePathHeader, wholeHeader } from '../ipc/headers';
import type { Recent } from '../recent';

export interface Unsaved {
  readonly snapshot: string;
  readonly tail: string;
}

export interface OpenedProject {
  readonly root: string;
  readonly name: string;
  readonly document: string;
  readonly autosave: Unsaved | null;
}

export type { Recent };

export interface ImportedFile {
  readonly originalName: string;
  readonly path: string | null;
  readonly bytes: number | null;
  readonly alreadyPresent: boolean;
  readonly error: string | null;
}

export interface DropWithoutProject {
  readonly first: string | null;
  readonly media: number;
  readonly others: number;
}

export interface Peaks {
  readonly perSecond: number;
  readonly data: Uint8Array;
}

export interface ProxyRow {
  readonly path: string;
  readonly file: string;
  readonly width: number;
  readonly height: number;
}

export interface ConversionRow {
  readonly path: string;
  readonly file: string | null;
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
  probe(path: string): Promise<unknown>;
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
export interface CommandCaller {
  invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
  invokeRaw<T = unknown>(name: string, bytes: Uint8Array | ArrayBuffer, options?: RawOptions): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

const orNull = (bytes: Uint8Array | null) => (bytes === null || bytes.length === 0 ? null : bytes);

/** Fewer than 4 bytes is none; else a little-endian u32 rate, then the peaks. */
export function decodePeaks(bytes: Uint8Array | null): Peaks | null {
  if (bytes === null || bytes.length < 4) return null;
  const perSecond = new DataView(bytes.buffer, bytes.byteOffset, 4).getUint32(0, true);
  return { perSecond, data: bytes.slice(4) };
}

export function createProjectHost(ipc: CommandCaller): ProjectHost {
  const call = <T = void>(name: string, args?: Record<string, unknown>) => ipc.invoke<T>(name, args);
  const raw = (name: string, bytes: Uint8Array, headers: Record<string, string>) =>
    ipc.invokeRaw<void>(name, bytes, { headers });
  const path = (p: string) => encodePathHeader(p);

  return {
    recent: () => call<Recent[]>('project_recent'),
    create: (name, document) => call<OpenedProject>('project_create', { name, document }),
    openDialog: () => call<OpenedProject | null>('project_open_dialog'),
    openRecent: (root) => call<OpenedProject>('project_open_recent', { root }),
    close: () => call('project_close'),
    save: (text) => call('project_save', { document: text }),
    autosave: {
      writeSnapshot: (snapshot) => call('project_autosave_snapshot', { snapshot }),
      appendTail: (line) => call('project_autosave_append', { line }),
      discard: () => call('project_autosave_discard'),
    },
    importDialog: () => call<ImportedFile[]>('media_import_dialog'),
    onDropImported: async (listener) => ipc.listen('media-imported', (payload) => listener(payload as ImportedFile[])),
    onDropWithoutProject: async (listener) =>
      ipc.listen('media-dropped-without-project', (payload) => listener(payload as DropWithoutProject)),
    importLastDrop: () => call<ImportedFile[]>('media_import_last_drop'),
    media: {
      size: (p) => call<number>('media_size', { path: p }),
      read: (p, start, end) => call<Uint8Array>('media_read', { path: p, start, end }),
      probe: (p) => call<string | null>('media_probe', { path: p }),
      setProbe: (p, probe) => call('media_set_probe', { path: p, probe }),
      thumb: async (p, ms, width) => orNull(await call<Uint8Array | null>('media_thumb', { path: p, atMs: Math.round(ms), width: Math.round(width) })),
      putThumb: (p, ms, width, jpeg) => raw('media_put_thumb', jpeg, { 'x-path': path(p), 'x-at-ms': wholeHeader(ms), 'x-width': wholeHeader(width) }),
      frame: async (p, ms, height) => orNull(await call<Uint8Array | null>('media_frame', { path: p, atMs: Math.round(ms), height: Math.round(height) })),
      putFrame: (p, ms, height, jpeg) => raw('media_put_frame', jpeg, { 'x-path': path(p), 'x-at-ms': wholeHeader(ms), 'x-height': wholeHeader(height) }),
      peaks: async (p) => decodePeaks(await call<Uint8Array | null>('media_peaks', { path: p })),
      putPeaks: (p, peaks) => raw('media_put_peaks', peaks.data, { 'x-path': path(p), 'x-per-second': wholeHeader(peaks.perSecond) }),
      discard: (p) => call('media_discard', { path: p }),
      beginProxy: async (p) => {
        const id = await call<number>('media_proxy_begin', { path: p });
        return {
          write: (position, bytes) => raw('media_proxy_write', bytes, { 'x-proxy': wholeHeader(id), 'x-position': wholeHeader(position) }),
          finish: (width, height) => call<ProxyRow>('media_proxy_finish', { id, width, height }),
          discard: () => call('media_proxy_discard', { id }),
        };
      },
      proxies: () => call<ProxyRow[]>('media_proxies'),
      beginMade: async (name) => {
        const id = await call<number>('media_made_begin', { name });
        return {
          write: (position, bytes) => raw('media_made_write', bytes, { 'x-made': wholeHeader(id), 'x-position': wholeHeader(position) }),
          finish: () => call<ImportedFile>('media_made_finish', { id }),
          discard: () => call('media_made_discard', { id }),
        };
      },
    },
    conversions: {
      probe: (p) => call<unknown>('media_native_probe', { path: p }),
      want: (p) => call('media_convert_want', { path: p }),
      list: () => call<ConversionRow[]>('media_conversions'),
      convert: (p, size, onProgress) =>
        call<ConversionRow>('media_convert', { path: p, width: size?.width ?? null, height: size?.height ?? null, onProgress: new Channel(onProgress) }),
      pause: (p, paused) => call('media_convert_pause', { path: p, paused }),
      cancel: (p) => call('media_convert_cancel', { path: p }),
    },
  };
}
