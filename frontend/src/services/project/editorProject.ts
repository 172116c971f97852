// The open project in the page: its folder, its history and autosave, its media accessors and the
// in-memory records of its media (probe records, converted copies, thumbnail stamps).

import { loadProject, projectFileText } from '../../model/document/projectFile';
import type { MediaRef, ProjectDocument, Sequence } from '../../model/document/project';
import { History } from '../../model/edit/history';
import { resolveCompounds } from '../../model/plan/renderPlan';
import type { ResolvedSequence } from '../../model/plan/timeline';
import { Autosave, pageTimer, recoverAutosave, type Timer } from './autosave';
import { importFile, type ImportTarget } from '../media/importFile';
import { probeMedia } from '../media/probeMedia';
import { noThumbnail, type ImportOutcome, type MakeThumbnail, type MediaProbe, type ProbeMedia } from './mediaProbe';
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

  private readonly autosave: Autosave;
  private readonly probeFile: ProbeMedia;
  private readonly makeThumbnail: MakeThumbnail;
  private lastSaveSeq: number;
  private readonly probes = new Map<string, MediaProbe>();
  private readonly stamps = new Map<string, number>();
  private readonly thumbListeners = new Set<() => void>();
  private readonly copies = new Map<string, string>();
  private readonly waiting = new Set<string>();
  private readonly sizes = new Map<string, ShownSize | null>();
  private openStack: OpenedCompound[] = [];
  private readonly openListeners = new Set<() => void>();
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
    const copyOf = (path: string) => this.copies.get(path) ?? path;
    this.media = {
      ...host.media,
      size: (path) => host.media.size(copyOf(path)),
      read: (path, start, end) => host.media.read(copyOf(path), start, end),
    };
    history.subscribe((entry) => {
      const label = entry.op !== 'do' ? entry.op : entry.command.type === 'batch' ? `batch (${entry.command.label})` : entry.command.type;
      this.edits.push(label);
      if (this.edits.length > RECENT_EDITS) this.edits.shift();
    });
    this.autosave = new Autosave(history, host.autosave, options.timer ?? pageTimer, {
      lite: options.lite ?? false,
      onError: options.onAutosaveError,
      recovered: rebuilt,
    });
    this.autosave.start();
    if (rebuilt) void this.autosave.snapshot();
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
    this.tell(this.openListeners);
  }

  closeTo(n: number): void {
    if (n >= this.openStack.length) return;
    this.openStack = this.openStack.slice(0, Math.max(0, n));
    this.tell(this.openListeners);
  }

  onOpen(listener: () => void): () => void {
    return this.listen(this.openListeners, listener);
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
  }

  async close(options: { discard?: boolean } = {}): Promise<void> {
    this.autosave.stop();
    await this.autosave.flush();
    if (options.discard === true) await this.host.autosave.discard();
    else if (this.dirty) await this.autosave.snapshot();
    await this.host.close();
  }

  probe(mediaId: string): MediaProbe | undefined {
    return this.probes.get(mediaId);
  }

  thumbStamp(mediaId: string): number {
    return this.stamps.get(mediaId) ?? 0;
  }

  onThumbnail(listener: () => void): () => void {
    return this.listen(this.thumbListeners, listener);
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
      keep: (media, probe) => this.probes.set(media.id, probe),
      waitForCopy: (path, shown) => {
        this.waiting.add(path);
        this.sizes.set(path, shown);
      },
      thumbnail: (media) => this.thumbnailOf(media),
    };
  }

  async loadConversions(): Promise<void> {
    const rows = await this.host.conversions.list().catch((): ConversionRow[] => []);
    const paths = new Set(this.project.media.map((m) => m.path));
    for (const row of rows) {
      if (row.file !== null) {
        this.copies.set(row.path, row.file);
        this.waiting.delete(row.path);
      } else if (paths.has(row.path)) {
        this.waiting.add(row.path);
      }
    }
  }

  ready(media: MediaRef): boolean {
    return !this.waiting.has(media.path);
  }

  unconverted(): string[] {
    return this.project.media.filter((m) => this.waiting.has(m.path)).map((m) => m.path);
  }

  shownSize(path: string): ShownSize | null {
    return this.sizes.get(path) ?? null;
  }

  /** A finished converted copy: read through it from now on, probe again and make the thumbnail. */
  async converted(row: ConversionRow): Promise<void> {
    if (row.file === null) return;
    this.copies.set(row.path, row.file);
    this.waiting.delete(row.path);
    this.sizes.delete(row.path);
    const media = this.project.media.find((m) => m.path === row.path);
    if (media === undefined) return;
    try {
      const probe = await this.probeFile(this.media, row.path);
      this.probes.set(media.id, probe);
      await this.host.media.setProbe(row.path, JSON.stringify(probe)).catch(() => {});
      await this.thumbnailOf(media);
    } catch {
      // the media simply lacks a record until the next probe
    }
    this.tell(this.thumbListeners);
  }

  async loadProbes(): Promise<void> {
    for (const media of this.project.media) {
      try {
        const text = await this.host.media.probe(media.path);
        if (text !== null) this.probes.set(media.id, JSON.parse(text) as MediaProbe);
      } catch {
        // an unreadable record is the same as none
      }
    }
  }

  async ensureThumbnail(path: string): Promise<void> {
    const media = this.project.media.find((m) => m.path === path);
    if (media === undefined || !this.probes.has(media.id)) return;
    const stored = await this.host.media.thumb(path, 0, THUMB_WIDTH).catch(() => null);
    if (stored === null) await this.thumbnailOf(media);
  }

  async thumbnailUrl(media: MediaRef): Promise<string | null> {
    const bytes = await this.host.media.thumb(media.path, 0, THUMB_WIDTH).catch(() => null);
    if (bytes === null) return null;
    return URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/jpeg' }));
  }

  private async thumbnailOf(media: MediaRef): Promise<void> {
    const probe = this.probes.get(media.id);
    if (probe === undefined) return;
    try {
      const bytes = await this.makeThumbnail(this.media, media, probe, THUMB_WIDTH);
      if (bytes === null) return;
      await this.host.media.putThumb(media.path, 0, THUMB_WIDTH, bytes);
      this.stamps.set(media.id, this.thumbStamp(media.id) + 1);
      this.tell(this.thumbListeners);
    } catch {
      // the thumbnail is made again on demand
    }
  }

  private listen(set: Set<() => void>, listener: () => void): () => void {
    const wrapped = () => listener();
    set.add(wrapped);
    return () => set.delete(wrapped);
  }

  private tell(set: Set<() => void>): void {
    for (const listener of [...set]) listener();
  }
}
