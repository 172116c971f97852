import { describe, expect, it } from 'vitest';

import type { MediaRef, Sequence } from '../../../model/document/project';
import { newMediaClip, newProject } from '../../../model/document/project';
import { History } from '../../../model/edit/history';
import type { StockClip } from '../../../model/stock/clips';
import type { Take } from '../../../model/studio/take';
import type { ImportedFile } from '../../ipc/commands';
import { addStory, SOUND_DESIGN_NAME, VOICE_GONE, type StoryBuildDraft, type StoryDraftScene, type StoryProject } from './build';

const clip = (clipId: string, hdUrl = `https://clips/${clipId}`): StockClip => ({
  provider: 'pexels', clipId, previewUrl: '', thumbUrl: 't', hdUrl, duration: 12, width: 1080, height: 1920, tags: [], attribution: {},
});

const take: Take = {
  mediaId: 'voice', seconds: 12, verdict: 'good', heard: 1, expectedSeconds: 12, cutSeconds: 0, tries: 1,
  words: Array.from({ length: 24 }, (_, i) => ({ word: `w${i}`, start: i * 0.5, end: i * 0.5 + 0.4 })),
};

const scene = (i: number, over: Partial<StoryDraftScene> = {}): StoryDraftScene => ({
  sceneIndex: i, narration: Array.from({ length: 8 }, (_, k) => `w${i * 8 + k}`).join(' '), visualPrompt: '', searchQueries: ['sea'],
  durationSeconds: 4, mood: 'cinematic', picturePrompts: [], candidates: [], chosen: null, pictures: [], ...over,
});

const draft = (over: Partial<StoryBuildDraft> = {}): StoryBuildDraft => ({
  script: 'w', seconds: 30, aspect: '9:16', take, captions: { on: true, style: 'trend-clean' }, musicId: null, look: 'classic_stock',
  pacing: 'balanced', soundEffects: false,
  scenes: [scene(0, { candidates: [clip('a'), clip('b')], chosen: { candidate: 0 } }), scene(1), scene(2, { candidates: [clip('c')], chosen: { candidate: 0 } })],
  ...over,
});

/** A project over a real history: imports and made files become media, as the editor's own do. */
function standIns(media: MediaRef[], failing: ReadonlySet<string> = new Set()) {
  const history = new History(newProject('p', { media }));
  const made: { name: string; bytes: number }[] = [];
  const fetched: string[] = [];
  const importOne = (file: ImportedFile): MediaRef => {
    const ref: MediaRef = { id: `m-${file.originalName}`, path: file.path!, kind: file.originalName.endsWith('.wav') ? 'audio' : 'video', durationSeconds: 12 };
    history.execute({ type: 'addMedia', media: ref });
    return ref;
  };
  const project: StoryProject = {
    get project() {
      return history.project;
    },
    probe: (id) => (id.startsWith('m-') ? { width: 1080, height: 1920 } : undefined),
    host: {
      media: {
        beginMade: async (name) => {
          let bytes = 0;
          return {
            write: async (_at, piece) => void (bytes += piece.length),
            finish: async () => (made.push({ name, bytes }), { originalName: name, path: `media/${name}`, bytes, alreadyPresent: false, error: null }),
            discard: async () => {},
          };
        },
      },
    },
    addImported: async (files) => files.map((file) => ({ kind: 'added' as const, name: file.originalName, media: importOne(file) })),
  };
  const host = {
    fetchClip: async (address: string, name: string): Promise<ImportedFile> => {
      fetched.push(name);
      if (failing.has(address)) throw new Error('connection reset');
      return { originalName: name, path: `media/${name}`, bytes: 100, alreadyPresent: false, error: null };
    },
  };
  return { history, project, host, made, fetched };
}

const voice: MediaRef = { id: 'voice', path: 'media/voice.wav', kind: 'audio', durationSeconds: 12 };
const music: MediaRef = { id: 'music', path: 'media/music.mp3', kind: 'audio', durationSeconds: 5 };
const sequenceOf = (history: History): Sequence => history.project.sequences[0];

describe('addStory', () => {
  it('downloads the chosen clips, lets a scene without one borrow, and builds one batch that one undo removes', async () => {
    const { history, project, host, fetched } = standIns([voice, music]);
    const before = history.project;
    const progress: [number, number][] = [];
    const added = await addStory({
      host, project, draft: draft({ musicId: 'music' }), sequence: sequenceOf(history), playhead: 40, prefix: 'story-x',
      progress: (done, of) => progress.push([done, of]),
    });
    expect(fetched).toEqual(['pexels-a.mp4', 'pexels-c.mp4']);
    expect(progress).toEqual([[1, 3], [2, 3], [3, 3]]);
    expect(added).toMatchObject({ scenes: 3, borrowing: 1, seconds: 12, musicClipIds: ['story-x-music-0', 'story-x-music-1', 'story-x-music-2'] });
    expect(added.command.label).toBe('Add a story');
    // Media already imported into the project is not added again.
    expect(added.command.commands.filter((c) => c.type === 'addMedia')).toEqual([]);
    // An empty timeline takes the draft's shape and starts at 0, whatever the playhead.
    expect(added.command.commands[0]).toEqual({ type: 'setSequenceFormat', sequenceId: sequenceOf(history).id, aspect: '9:16', width: 1080, height: 1920 });
    const importedSteps = history.undoDepth;
    history.execute(added.command);
    expect(sequenceOf(history).markers.map((m) => m.frame)[0]).toBe(0);
    expect(sequenceOf(history).tracks.find((t) => t.id === 'story-x-video')!.clips.some((c) => c.kind === 'media' && c.mediaId === 'm-pexels-a.mp4')).toBe(true);
    history.undo();
    expect(history.undoDepth).toBe(importedSteps);
    expect(sequenceOf(history)).toEqual(before.sequences[0]);
  });

  it('moves to the next candidate when a download fails, and borrows when none can be had', async () => {
    const { history, project, host, fetched } = standIns([voice], new Set(['https://clips/a', 'https://clips/c']));
    const added = await addStory({ host, project, draft: draft(), sequence: sequenceOf(history), playhead: 0, prefix: 'story-y' });
    expect(fetched).toEqual(['pexels-a.mp4', 'pexels-b.mp4', 'pexels-c.mp4']);
    expect(added.borrowing).toBe(2);
  });

  it('makes the sound design when the look has a sound effect', async () => {
    const { history, project, host, made } = standIns([voice]);
    const added = await addStory({ host, project, draft: draft({ look: 'sports_stock', soundEffects: true }), sequence: sequenceOf(history), playhead: 0, prefix: 'story-s' });
    expect(made).toEqual([{ name: SOUND_DESIGN_NAME, bytes: 44 + 2 * 12 * 48000 }]);
    expect(added.command.commands.some((c) => c.type === 'addTrack' && c.track.name === 'Sound effects')).toBe(true);
  });

  it('on a timeline with clips keeps its format and starts at the playhead', async () => {
    const { history, project, host } = standIns([voice]);
    const seq = sequenceOf(history);
    history.execute({ type: 'insertClip', sequenceId: seq.id, trackId: seq.tracks[1].id, clip: newMediaClip({ id: 'own', start: 0, duration: 30, mediaId: 'voice', stream: 'audio' }) });
    const added = await addStory({ host, project, draft: draft(), sequence: sequenceOf(history), playhead: 90, prefix: 'story-z' });
    expect(added.command.commands.some((c) => c.type === 'setSequenceFormat')).toBe(false);
    const markers = added.command.commands.flatMap((c) => (c.type === 'addMarker' ? [c.marker.frame] : []));
    expect(markers[0]).toBe(90);
  });

  it.each([
    ['a sequence at 25 fps', { fps: { numerator: 25, denominator: 1 } }, {}, 'a story is cut at 30 frames a second, and this sequence runs at 25.00'],
    ['a sequence at 29.97 fps', { fps: { numerator: 30000, denominator: 1001 } }, {}, 'a story is cut at 30 frames a second, and this sequence runs at 29.97'],
    ['a take removed from the project', {}, { take: { ...take, mediaId: 'gone' } }, VOICE_GONE],
    ['no take', {}, { take: null }, VOICE_GONE],
  ])('refuses %s before downloading anything', async (_name, sequenceChange, draftChange, message) => {
    const { history, project, host, fetched } = standIns([voice]);
    const sequence = { ...sequenceOf(history), ...sequenceChange };
    await expect(addStory({ host, project, draft: draft(draftChange), sequence, playhead: 0, prefix: 'story-e' })).rejects.toThrow(message);
    expect(fetched).toEqual([]);
  });

  it('stops between scenes', async () => {
    const { history, project, host, fetched } = standIns([voice]);
    const stop = new AbortController();
    const run = addStory({ host, project, draft: draft(), sequence: sequenceOf(history), playhead: 0, prefix: 'story-q', progress: () => stop.abort(), signal: stop.signal });
    await expect(run).rejects.toThrow();
    expect(fetched).toEqual(['pexels-a.mp4']);
  });
});
