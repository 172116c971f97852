// The command contract with the native side: every command's name, its JSON arguments or raw-body
// headers, and its answer; the app events and their payloads. The client only takes what is here.

import type { NativeAudio, NativeProbe, NativeVideo } from '../../model/media/importDecision';
import type { EditorDiagnostics } from '../diagnostics';
import type { UpdateChannel } from '../preferences/preferences';
import type { Recent } from '../recent';
import type { Channel } from './client';

/** Arguments of a command that takes none. */
export type NoArgs = Record<string, never>;

/** A call with a JSON object of camelCase arguments. */
export interface JsonCall<Args, Answer> {
  readonly kind: 'json';
  readonly args: Args;
  readonly answer: Answer;
}

/** A call whose bytes are the request body, its parameters in text headers. */
export interface RawCall<Headers, Answer> {
  readonly kind: 'raw';
  readonly headers: Headers;
  readonly answer: Answer;
}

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

/** What the native side finds in a media file: the import decision's own records. */
export type { NativeAudio, NativeProbe, NativeVideo };

/** A staged export file and where it goes. */
export interface ExportTarget {
  readonly id: number;
  readonly path: string;
  readonly fileName: string;
  readonly freeBytes: number | null;
}

export type SpeechPack = 'captions' | 'whisper' | 'voice';

export interface SpeechStatus {
  readonly runtime: boolean;
  readonly packBytes: number;
  readonly packHeld: number;
  readonly packReady: boolean;
}

export interface DownloadProgress {
  readonly held: number;
  readonly total: number;
}

export interface TimedWord {
  readonly text: string;
  readonly start: number;
  readonly end: number;
}

export interface Recognised {
  readonly text: string;
  readonly words: readonly TimedWord[];
}

export interface OpenedSubtitles {
  readonly fileName: string;
  readonly text: string;
}

export type SubtitleKind = 'srt' | 'vtt' | 'txt';

/** Whose voice a cloned voice is: the user's own, or someone's who agreed in writing. */
export type Consent = 'own' | 'written';

export interface UpdateStatus {
  enabled: boolean;
  current: string;
}

export interface UpdateOffer {
  version: string;
  notes: string | null;
  required: boolean;
}

export interface MediaFetchProgress {
  readonly id: number;
  readonly held: number;
  readonly total: number | null;
}

export type { Recent };

type PathArgs = { path: string };
type IdArgs = { id: number };

/** Every command of the native side; `desktop/ipc/commands.h` lists the same names. */
export interface Commands {
  app_log: JsonCall<{ level: string; message: string }, null>;
  app_close_guard: JsonCall<{ armed: boolean }, null>;
  app_close_window: JsonCall<NoArgs, null>;
  app_diagnostics_save: JsonCall<{ editor: EditorDiagnostics }, string | null>;

  project_create: JsonCall<{ name: string; document: string }, OpenedProject>;
  project_open_dialog: JsonCall<NoArgs, OpenedProject | null>;
  project_open_recent: JsonCall<{ root: string }, OpenedProject>;
  project_recent: JsonCall<NoArgs, Recent[]>;
  project_save: JsonCall<{ document: string }, null>;
  project_close: JsonCall<NoArgs, null>;
  project_autosave_append: JsonCall<{ line: string }, null>;
  project_autosave_snapshot: JsonCall<{ snapshot: string }, null>;
  project_autosave_discard: JsonCall<NoArgs, null>;
  media_import_dialog: JsonCall<NoArgs, ImportedFile[]>;
  media_import_last_drop: JsonCall<NoArgs, ImportedFile[]>;

  media_probe: JsonCall<PathArgs, string | null>;
  media_set_probe: JsonCall<{ path: string; probe: string }, null>;
  media_read: JsonCall<{ path: string; start: number; end: number }, Uint8Array>;
  media_size: JsonCall<PathArgs, number>;
  media_discard: JsonCall<PathArgs, null>;
  /** The stored JPEG; empty when there is none. */
  media_thumb: JsonCall<{ path: string; atMs: number; width: number }, Uint8Array>;
  media_put_thumb: RawCall<{ 'x-path': string; 'x-at-ms': string; 'x-width': string }, null>;
  media_frame: JsonCall<{ path: string; atMs: number; height: number }, Uint8Array>;
  media_put_frame: RawCall<{ 'x-path': string; 'x-at-ms': string; 'x-height': string }, null>;
  /** The rate as a little-endian 32-bit number, then the peaks; empty when there are none. */
  media_peaks: JsonCall<PathArgs, Uint8Array>;
  media_put_peaks: RawCall<{ 'x-path': string; 'x-per-second': string }, null>;
  media_proxies: JsonCall<NoArgs, ProxyRow[]>;
  media_proxy_begin: JsonCall<PathArgs, number>;
  media_proxy_write: RawCall<{ 'x-proxy': string; 'x-position': string }, null>;
  media_proxy_finish: JsonCall<{ id: number; width: number; height: number }, ProxyRow>;
  media_proxy_discard: JsonCall<IdArgs, null>;
  media_made_begin: JsonCall<{ name: string }, number>;
  media_made_write: RawCall<{ 'x-made': string; 'x-position': string }, null>;
  media_made_finish: JsonCall<IdArgs, ImportedFile>;
  media_made_discard: JsonCall<IdArgs, null>;
  media_fetch: JsonCall<{ id: number; url: string; name: string; maxBytes: number }, ImportedFile>;
  media_fetch_cancel: JsonCall<IdArgs, null>;

  export_choose: JsonCall<{ name: string }, ExportTarget | null>;
  export_write: RawCall<{ 'x-export': string; 'x-position': string }, null>;
  export_finish: JsonCall<IdArgs, null>;
  export_discard: JsonCall<IdArgs, null>;
  export_forget: JsonCall<IdArgs, null>;
  export_size: JsonCall<IdArgs, number>;
  export_read: JsonCall<{ id: number; start: number; end: number }, Uint8Array>;
  export_notify: JsonCall<NoArgs, null>;
  export_reveal: JsonCall<IdArgs, null>;

  microphone_arm: JsonCall<NoArgs, null>;

  /** `width` and `height` null for the file's own size; progress from 0 to 1. */
  media_convert: JsonCall<{ path: string; width: number | null; height: number | null; onProgress: Channel<number> }, ConversionRow>;
  media_convert_want: JsonCall<PathArgs, null>;
  media_convert_pause: JsonCall<{ path: string; paused: boolean }, null>;
  media_convert_cancel: JsonCall<PathArgs, null>;
  media_conversions: JsonCall<NoArgs, ConversionRow[]>;
  media_native_probe: JsonCall<PathArgs, NativeProbe>;

  /** Without a pack: the captions pack. */
  speech_status: JsonCall<{ pack?: SpeechPack | null }, SpeechStatus>;
  speech_download: JsonCall<{ pack?: SpeechPack; progress: Channel<DownloadProgress> }, null>;
  speech_stop_download: JsonCall<NoArgs, null>;
  /** The body is a 16 kHz mono WAV part. */
  speech_recognise: RawCall<{ 'x-durira-pack': string; 'x-durira-language': string }, Recognised>;
  speech_end: JsonCall<NoArgs, null>;
  subtitles_open: JsonCall<NoArgs, OpenedSubtitles | null>;
  subtitles_save: JsonCall<{ name: string; kind: SubtitleKind; text: string; title?: string }, string | null>;

  /** The take: a little-endian 32-bit length, that many bytes of JSON facts, then the WAV file. */
  voice_speak: JsonCall<{ text: string; voice: string; speed: number; progress: Channel<number> }, Uint8Array>;
  voice_rest: JsonCall<NoArgs, null>;
  voice_end: JsonCall<NoArgs, null>;
  voice_clone_keep: JsonCall<{ account: string; voiceId: string; name: string; consent: Consent }, null>;

  /** A request frame in, an answer frame out. */
  net_fetch: RawCall<NoArgs, Uint8Array>;
  net_cancel: JsonCall<{ id: string }, null>;
  vault_has: JsonCall<{ account: string }, boolean>;
  vault_set: JsonCall<{ account: string; secret: string }, null>;
  vault_delete: JsonCall<{ account: string }, null>;
  app_open_link: JsonCall<{ url: string }, null>;

  studio_state_read: JsonCall<{ name: string }, string | null>;
  /** A null state removes the draft. */
  studio_state_write: JsonCall<{ name: string; state: string | null }, null>;
  studio_stand_in: JsonCall<NoArgs, null>;

  update_status: JsonCall<NoArgs, UpdateStatus>;
  update_check: JsonCall<{ channel: UpdateChannel }, UpdateOffer | null>;
  update_download: JsonCall<{ progress: Channel<number> }, null>;
  update_install: JsonCall<NoArgs, null>;
}

export type CommandName = keyof Commands;
export type JsonCommand = { [K in CommandName]: Commands[K] extends JsonCall<unknown, unknown> ? K : never }[CommandName];
export type RawCommand = { [K in CommandName]: Commands[K] extends RawCall<unknown, unknown> ? K : never }[CommandName];

export type ArgsOf<K extends JsonCommand> = Commands[K]['args'];
export type HeadersOf<K extends RawCommand> = Commands[K]['headers'];
export type AnswerOf<K extends CommandName> = Commands[K]['answer'];

/** The arguments parameter: optional for a command whose arguments may all be left out. */
export type ArgsParam<K extends JsonCommand> = Record<never, never> extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];
/** The options of a raw call: its headers, optional only for a command that reads none. */
export type RawParam<K extends RawCommand> = Record<never, never> extends HeadersOf<K>
  ? [options?: { headers?: HeadersOf<K> }]
  : [options: { headers: HeadersOf<K> }];

/** How each command is called; its keys are the names the native side must have. */
export const COMMAND_KINDS: { readonly [K in CommandName]: Commands[K]['kind'] } = {
  app_log: 'json', app_close_guard: 'json', app_close_window: 'json', app_diagnostics_save: 'json',
  project_create: 'json', project_open_dialog: 'json', project_open_recent: 'json', project_recent: 'json',
  project_save: 'json', project_close: 'json', project_autosave_append: 'json', project_autosave_snapshot: 'json',
  project_autosave_discard: 'json', media_import_dialog: 'json', media_import_last_drop: 'json',
  media_probe: 'json', media_set_probe: 'json', media_read: 'json', media_size: 'json', media_discard: 'json',
  media_thumb: 'json', media_put_thumb: 'raw', media_frame: 'json', media_put_frame: 'raw', media_peaks: 'json',
  media_put_peaks: 'raw', media_proxies: 'json', media_proxy_begin: 'json', media_proxy_write: 'raw',
  media_proxy_finish: 'json', media_proxy_discard: 'json', media_made_begin: 'json', media_made_write: 'raw',
  media_made_finish: 'json', media_made_discard: 'json', media_fetch: 'json', media_fetch_cancel: 'json',
  export_choose: 'json', export_write: 'raw', export_finish: 'json', export_discard: 'json', export_forget: 'json',
  export_size: 'json', export_read: 'json', export_notify: 'json', export_reveal: 'json',
  microphone_arm: 'json',
  media_convert: 'json', media_convert_want: 'json', media_convert_pause: 'json', media_convert_cancel: 'json',
  media_conversions: 'json', media_native_probe: 'json',
  speech_status: 'json', speech_download: 'json', speech_stop_download: 'json', speech_recognise: 'raw',
  speech_end: 'json', subtitles_open: 'json', subtitles_save: 'json',
  voice_speak: 'json', voice_rest: 'json', voice_end: 'json', voice_clone_keep: 'json',
  net_fetch: 'raw', net_cancel: 'json', vault_has: 'json', vault_set: 'json', vault_delete: 'json', app_open_link: 'json',
  studio_state_read: 'json', studio_state_write: 'json', studio_stand_in: 'json',
  update_status: 'json', update_check: 'json', update_download: 'json', update_install: 'json',
};

/** The app-wide events the native side sends, with their payloads. */
export interface AppEvents {
  'close-requested': null;
  'media-imported': ImportedFile[];
  'media-dropped-without-project': DropWithoutProject;
  'media-fetch': MediaFetchProgress;
}

export type AppEvent = keyof AppEvents;
