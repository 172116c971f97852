import { describe, expect, it } from 'vitest';
import { newSequence, type MediaRef } from '../../model/document/project';
import { MICROPHONE_LOST } from '../../model/sound/recording';
import type { Capture } from '../../services/sound/microphone';
import type { EditorProject } from '../../services/project/editorProject';
import { Recorder, type RecorderHooks } from './recorder';

/** A project whose made files are kept in memory, and a microphone that delivers blocks on demand. */
function setting(options: { open?: () => Promise<Capture> } = {}) {
  const files: { name: string; bytes: number; finished: boolean; discarded: boolean }[] = [];
  const session = {
    project: { media: [] as MediaRef[] },
    sequence: newSequence('s'),
    host: {
      media: {
        beginMade: async (name: string) => {
          const file = { name, bytes: 0, finished: false, discarded: false };
          files.push(file);
          return {
            write: async (position: number, bytes: Uint8Array) => void (file.bytes = Math.max(file.bytes, position + bytes.length)),
            finish: async () => ((file.finished = true), { path: `media/${name}` }),
            discard: async () => void (file.discarded = true),
          };
        },
      },
    },
    addImported: async () => [{ kind: 'added', media: { id: 'take', path: 'media/Voice-over 1.wav', kind: 'audio', durationSeconds: 1 } }],
  } as unknown as EditorProject;
  let deliver: (block: Float32Array) => void = () => {};
  let ended: () => void = () => {};
  const capture: Capture = {
    rate: 48000, latency: 0, level: () => 0.5,
    onBlock: (listener) => void (deliver = listener),
    onEnded: (listener) => void (ended = listener),
    stop: async () => {}, close: () => {},
  };
  const placed: number[] = [];
  const hooks: RecorderHooks = {
    session: () => session,
    open: options.open ?? (async () => capture),
    playhead: () => 30,
    play: () => {},
    place: (_, __, frame, length) => (placed.push(frame, length), { command: { type: 'batch', label: '', commands: [] }, clipId: 'c', trackId: 't', trackName: 'Audio 1', at: '' }),
    onChange: () => {},
    // The count-in: stop is pressed during its first second when asked to.
    wait: async () => {
      if (stopDuringCount) await recorder.stop();
    },
  };
  let stopDuringCount = false;
  const recorder = new Recorder(hooks);
  return { recorder, files, placed, deliver: (b: Float32Array) => deliver(b), end: () => ended(), stopInCount: () => (stopDuringCount = true) };
}

describe('Recorder', () => {
  it('keeps a take and places it at the frame where it began', async () => {
    const s = setting();
    await s.recorder.start(null, false, false);
    expect(s.recorder.state).toBe('recording');
    s.deliver(new Float32Array(48000));
    await s.recorder.stop();
    expect(s.recorder.state).toBe('idle');
    expect(s.recorder.message).toBe('Recorded 0:01 at 00:01:00 on Audio 1.');
    expect(s.files).toEqual([{ name: 'Voice-over 1.wav', bytes: 44 + 3 * 48000, finished: true, discarded: false }]);
    expect(s.placed).toEqual([30, 30]);
  });

  it('says why when the microphone is refused, and leaves no file', async () => {
    const s = setting({ open: async () => { throw Object.assign(new Error('denied'), { name: 'NotAllowedError' }); } });
    await s.recorder.start(null, true, false);
    expect(s.recorder.state).toBe('idle');
    expect(s.recorder.message).toBe("Chromium is not letting Durira use the microphone. Allow it in the system's sound settings.");
    expect(s.files).toEqual([]);
  });

  it('leaves no file when stopped during the count-in', async () => {
    const s = setting();
    s.stopInCount();
    await s.recorder.start(null, true, false);
    expect([s.recorder.state, s.recorder.message]).toEqual(['idle', null]);
    expect(s.files).toEqual([]);
  });

  it('leaves no file and no message for a take with no samples', async () => {
    const s = setting();
    await s.recorder.start(null, false, false);
    await s.recorder.stop();
    expect(s.recorder.message).toBe(null);
    expect(s.files.map((f) => [f.finished, f.discarded])).toEqual([[false, true]]);
  });

  it('ends the take where the microphone went away, and keeps it', async () => {
    const s = setting();
    await s.recorder.start(null, false, false);
    s.deliver(new Float32Array(96000));
    s.end();
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(s.recorder.state).toBe('idle');
    expect(s.recorder.message).toBe(`${MICROPHONE_LOST} Recorded 0:02 at 00:01:00 on Audio 1.`);
    expect(s.files[0].finished).toBe(true);
  });
});
