// A sequence being edited: tracks hold plain arrays of clip records that a command changes in
// place; `finish` sorts them and rebuilds only the records that changed, sharing all others.

import { clipEnd, type Clip, type Sequence, type Track } from '../document/project';
import { refuse } from './commandError';

export interface WorkTrack {
  track: Track;
  clips: Clip[];
}

export interface Found {
  readonly work: WorkTrack;
  readonly clip: Clip;
}

export class WorkingSequence {
  readonly old: Sequence;
  tracks: WorkTrack[];
  fields: Partial<Omit<Sequence, 'tracks' | 'id'>> = {};

  constructor(sequence: Sequence) {
    this.old = sequence;
    this.tracks = sequence.tracks.map((track) => ({ track, clips: [...track.clips] }));
  }

  track(id: string): WorkTrack {
    const work = this.tracks.find((t) => t.track.id === id);
    if (work === undefined) refuse(`no track "${id}"`);
    return work;
  }

  find(id: string): Found {
    for (const work of this.tracks) {
      const clip = work.clips.find((c) => c.id === id);
      if (clip !== undefined) return { work, clip };
    }
    refuse(`no clip "${id}"`);
  }

  has(id: string): boolean {
    return this.tracks.some((t) => t.clips.some((c) => c.id === id));
  }

  all(): Found[] {
    return this.tracks.flatMap((work) => work.clips.map((clip) => ({ work, clip })));
  }

  /** The named clips, then (unless `linked` is false) their link partners in track and clip order. */
  linkedSet(ids: readonly string[], linked: boolean | undefined): Found[] {
    const named = ids.map((id) => this.find(id));
    const out = [...named];
    const seen = new Set(named.map((f) => f.clip));
    if (linked !== false) {
      const groups = new Set(named.map((f) => f.clip.linkGroup).filter((g): g is string => g !== null));
      for (const found of this.all()) {
        if (!seen.has(found.clip) && found.clip.linkGroup !== null && groups.has(found.clip.linkGroup)) {
          out.push(found);
          seen.add(found.clip);
        }
      }
    }
    return out;
  }

  /** Replaces the record of a clip (found by id) on whichever track holds it. */
  replace(id: string, next: Clip): void {
    for (const work of this.tracks) {
      const i = work.clips.findIndex((c) => c.id === id);
      if (i >= 0) {
        work.clips[i] = next;
        return;
      }
    }
    refuse(`no clip "${id}"`);
  }

  remove(id: string): void {
    for (const work of this.tracks) work.clips = work.clips.filter((c) => c.id !== id);
  }

  /** Every clip of the track starting at `from` or later moves by n. */
  shift(work: WorkTrack, from: number, n: number): void {
    work.clips = work.clips.map((c) => (c.start >= from ? { ...c, start: c.start + n } : c));
  }

  sort(): void {
    for (const work of this.tracks) work.clips.sort((a, b) => a.start - b.start);
  }

  finish(): Sequence {
    this.sort();
    const tracks = this.tracks.map(({ track, clips }) =>
      clips.length === track.clips.length && clips.every((c, i) => c === track.clips[i]) ? track : { ...track, clips });
    const same = tracks.length === this.old.tracks.length && tracks.every((t, i) => t === this.old.tracks[i]);
    if (same && Object.keys(this.fields).length === 0) return this.old;
    return { ...this.old, ...this.fields, tracks: same ? this.old.tracks : tracks };
  }
}

/** The clip of a track that starts before `frame` and ends after it. */
export function spanning(clips: readonly Clip[], frame: number): Clip | undefined {
  return clips.find((c) => c.start < frame && clipEnd(c) > frame);
}
