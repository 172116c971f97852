// The open project in the page: its folder, its history and autosave, its media accessors and the
// in-memory records of its media (`MediaRecords`), with one event for any change screens show.

import { DisposableStore, Emitter, type Unsubscribe } from '../../base/lifecycle';
import { loadProject, projectFileText } from '../../model/document/projectFile';
import type { MediaRef, ProjectDocument, Sequence } from '../../model/document/project';
import { History } from '../../model/edit/history';
import { resolveCompounds } from '../../model/plan/renderPlan';
import type { ResolvedSequence } from '../../model/plan/timeline';
import { importFile, type ImportTarget } from '../media/importFile';
import { probeMedia } from '../media/probeMedia';
import { Autosave, pageTimer, recoverAutosave, type Timer } from './autosave';
import { noThumbnail, type ImportOutcome, type MakeThumbnail, type MediaProbe, type ProbeMedia } from './mediaProbe';
import { MediaRecords } from './mediaRecords';
import type { ConversionRow, ImportedFile, MediaHost, OpenedProject, ProjectHost, ShownSize } from './projectHost';

export const NO_AUTOSAVE = 'this project has no autosave to recover';
export const THUMB_WIDTH = 320;

export interface EditorProjectOptions {
  readonly timer?: Timer;
  readonly lite?: boolean;
  readonly onAutosaveError?: (error: unknown) => void;
  readonly probe?: ProbeMedia;
  readonly thumbnail?: MakeThumbnail;
}

export interface OpenedCompound {
  readonly sequenceId: string;
  readonly clipId: string;
}

export interface RecoveredProject {
  readonly session: EditorProject;
  readonly replayed: number;
  readonly stoppedBecause: string | null;
}

const RECENT_EDITS = 5;

export class EditorProject {
  readonly host: ProjectHost;
  readonly root: string;
  readonly name: string;
  readonly history: History;
  readonly media: MediaHost;
  readonly records = new MediaRecords();

  private readonly autosave: Autosave;
  private readonly probeFile: ProbeMedia;
  private readonly makeThumbnail: MakeThumbnail;
  private lastSaveSeq: number;
  private openStack: OpenedCompound[] = [];
  private readonly owned = new DisposableStore();
  private readonly openChanged = this.owned.add(new Emitter());
  private readonly changed = this.owned.add(new Emitter());
  private readonly edits: string[] = [];
  private nestedCache: { project: ProjectDocument; sequences: Map<Sequence, ResolvedSequence> } | null = null;

  static open(host: ProjectHost, opened: OpenedProject, options: EditorProjectOptions = {}): EditorProject {
    return new EditorProject(host, opened, new History(loadProject(opened.document), 0), false, options);
  }

  static recover(host: ProjectHost, opened: OpenedProject, options: EditorProjectOptions = {}): RecoveredProject {
    if (opened.autosave === null) throw new Error(NO_AUTOSAVE);
    const { history, replayed, stoppedBecause } = recoverAutosave(opened.autosave.snapshot, opened.autosave.tail);
    return { session: new EditorProject(host, opened, history, true, options), replayed, stoppedBecause };
  }

  private constructor(host: ProjectHost, opened: OpenedProject, history: History, rebuilt: boolean, options: EditorProjectOptions) {
    this.host = host;
    this.root = opened.root;
    this.name = opened.name;
    this.history = history;
    this.lastSaveSeq = rebuilt ? -1 : history.seq;
    this.probeFile = options.probe ?? probeMedia;
    this.makeThumbnail = options.thumbnail ?? noThumbnail;
    this.media = {
      ...host.media,
      size: (path) => host.media.size(this.records.readPath(path)),
      read: (path, start, end) => host.media.read(this.records.readPath(path), start, end),
    };
    this.owned.add(history.subscribe((entry) => {
      const label = entry.op !== 'do' ? entry.op : entry.command.type === 'batch' ? `batch (${entry.command.label})` : entry.command.type;
      this.edits.push(label);
      if (this.edits.length > RECENT_EDITS) this.edits.shift();
    }));
    this.autosave = new Autosave(history, host.autosave, options.timer ?? pageTimer, {
      lite: options.lite ?? false,
      onError: options.onAutosaveError,
      recovered: rebuilt,
    });
    this.autosave.start();
    this.owned.add(() => this.autosave.stop());
    const tell = () => this.changed.fire();
    this.owned.add(history.subscribe(tell));
    this.owned.add(this.openChanged.event(tell));
    this.owned.add(this.records.onProbe(tell));
    this.owned.add(this.records.onThumbnail(tell));
    this.owned.add(this.records.onConversion(tell));
    this.owned.add(this.records);
    if (rebuilt) void this.autosave.snapshot();
  }

  /** Something screens show has changed: the document, the opened compounds, saving, or a media record. */
  onChange(listener: () => void): Unsubscribe {
    return this.changed.event(listener);
  }

  /** Stops the autosave driver and ends every subscription of and to this project; `close` comes first. */
  dispose(): void {
    this.owned.dispose();
  }

  recentEdits(): string[] {
    return [...this.edits];
  }

  get project(): ProjectDocument {
    return this.history.project;
  }

  get mainSequence(): Sequence {
    return this.project.sequences[0];
  }

  get opened(): OpenedCompound[] {
    const ids = new Set(this.project.sequences.map((s) => s.id));
    const cut = this.openStack.findIndex((entry) => !ids.has(entry.sequenceId));
    return cut < 0 ? [...this.openStack] : this.openStack.slice(0, cut);
  }

  get sequence(): Sequence {
    const last = this.opened.at(-1);
    return (last && this.project.sequences.find((s) => s.id === last.sequenceId)) ?? this.mainSequence;
  }

  openCompound(entry: OpenedCompound): void {
    this.openStack = [...this.openStack, entry];
    this.openChanged.fire();
  }

  closeTo(n: number): void {
    if (n >= this.openStack.length) return;
    this.openStack = this.openStack.slice(0, Math.max(0, n));
    this.openChanged.fire();
  }

  onOpen(listener: () => void): Unsubscribe {
    return this.openChanged.event(listener);
  }

  /** The sequence with its compound clips resolved, cached for the current document. */
  nested(sequence: Sequence): ResolvedSequence {
    if (this.nestedCache === null || this.nestedCache.project !== this.project) {
      this.nestedCache = { project: this.project, sequences: new Map() };
    }
    let resolved = this.nestedCache.sequences.get(sequence);
    if (resolved === undefined) {
      resolved = resolveCompounds(sequence, this.project.sequences);
      this.nestedCache.sequences.set(sequence, resolved);
    }
    return resolved;
  }

  get dirty(): boolean {
    return this.history.seq !== this.lastSaveSeq;
  }

  async save(): Promise<void> {
    const seq = this.history.seq;
    const text = projectFileText(this.project);
    await this.autosave.save(seq, () => this.host.save(text));
    this.lastSaveSeq = seq;
    this.changed.fire();
  }

  async close(options: { discard?: boolean } = {}): Promise<void> {
    this.autosave.stop();
    await this.autosave.flush();
    if (options.discard === true) await this.host.autosave.discard();
    else if (this.dirty) await this.autosave.snapshot();
    await this.host.close();
  }

  probe(mediaId: string): MediaProbe | undefined {
    return this.records.probe(mediaId);
  }

  thumbStamp(mediaId: string): number {
    return this.records.thumbStamp(mediaId);
  }

  onThumbnail(listener: () => void): Unsubscribe {
    return this.records.onThumbnail(() => listener());
  }

  /** Probes each imported file in order and adds the usable ones to the document. */
  async addImported(files: readonly ImportedFile[]): Promise<ImportOutcome[]> {
    const outcomes: ImportOutcome[] = [];
    const target = this.importTarget();
    for (const file of files) outcomes.push(await importFile(target, file));
    return outcomes;
  }

  private importTarget(): ImportTarget {
    return {
      reader: this.media,
      probe: this.probeFile,
      nativeProbe: (path) => this.host.conversions.probe(path),
      wantConversion: (path) => this.host.conversions.want(path),
      discard: (path) => this.host.media.discard(path),
      storeProbe: (path, text) => this.host.media.setProbe(path, text),
      existing: (path) => this.project.media.find((m) => m.path === path),
      add: (media) => this.history.execute({ type: 'addMedia', media }),
      keep: (media, probe) => this.records.setProbe(media.id, probe),
      waitForCopy: (path, shown) => {
        this.records.rememberSize(path, shown);
        this.records.wait(path);
      },
      thumbnail: (media) => this.thumbnailOf(media),
    };
  }

  async loadConversions(): Promise<void> {
    const rows = await this.host.conversions.list().catch((): ConversionRow[] => []);
    const paths = new Set(this.project.media.map((m) => m.path));
    for (const row of rows) {
      if (row.file !== null) this.records.recordCopy(row.path, row.file);
      else if (paths.has(row.path)) this.records.wait(row.path);
    }
  }

  ready(media: MediaRef): boolean {
    return !this.records.isWaiting(media.path);
  }

  unconverted(): string[] {
    return this.project.media.filter((m) => this.records.isWaiting(m.path)).map((m) => m.path);
  }

  shownSize(path: string): ShownSize | null {
    return this.records.shownSize(path);
  }

  /** A finished converted copy: read through it from now on, probe again and make the thumbnail. */
  async converted(row: ConversionRow): Promise<void> {
    if (row.file === null) return;
    this.records.forgetSize(row.path);
    this.records.recordCopy(row.path, row.file);
    const media = this.project.media.find((m) => m.path === row.path);
    if (media === undefined) return;
    try {
      const probe = await this.probeFile(this.media, row.path);
      this.records.setProbe(media.id, probe);
      await this.host.media.setProbe(row.path, JSON.stringify(probe)).catch(() => {});
      await this.thumbnailOf(media);
    } catch {
      // the media simply lacks a record until the next probe
    }
    this.records.thumbnailMayHaveChanged(media.id);
  }

  async loadProbes(): Promise<void> {
    for (const media of this.project.media) {
      try {
        const text = await this.host.media.probe(media.path);
        if (text !== null) this.records.setProbe(media.id, JSON.parse(text) as MediaProbe);
      } catch {
        // an unreadable record is the same as none
      }
    }
  }

  async ensureThumbnail(path: string): Promise<void> {
    const media = this.project.media.find((m) => m.path === path);
    if (media === undefined || !this.records.hasProbe(media.id)) return;
    const stored = await this.host.media.thumb(path, 0, THUMB_WIDTH).catch(() => null);
    if (stored === null) await this.thumbnailOf(media);
  }

  async thumbnailUrl(media: MediaRef): Promise<string | null> {
    const bytes = await this.host.media.thumb(media.path, 0, THUMB_WIDTH).catch(() => null);
    if (bytes === null) return null;
    return URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/jpeg' }));
  }

  private async thumbnailOf(media: MediaRef): Promise<void> {
    const probe = this.records.probe(media.id);
    if (probe === undefined) return;
    try {
      const bytes = await this.makeThumbnail(this.media, media, probe, THUMB_WIDTH);
      if (bytes === null) return;
      await this.host.media.putThumb(media.path, 0, THUMB_WIDTH, bytes);
      this.records.thumbnailStored(media.id);
    } catch {
      // the thumbnail is made again on demand
    }
  }
}
