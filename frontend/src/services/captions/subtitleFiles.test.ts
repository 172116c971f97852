import { describe, expect, test } from 'vitest';
import { caption, captionProject, contextOf, trackOf } from '../../model/captions/fixtures/captionProject';
import type { Built } from '../../model/timeline/builders';
import { importSubtitleFile, saveCaptionsFile, type EditRunner, type SubtitleFiles } from './subtitleFiles';

const files = (over: Partial<SubtitleFiles>): SubtitleFiles => ({
  open: () => Promise.resolve(null),
  save: () => Promise.resolve(null),
  ...over,
});

function runner(accept = true): EditRunner & { ran: Built[] } {
  const ran: Built[] = [];
  return { ran, context: () => contextOf(captionProject([])), run: (built) => (ran.push(built), accept) };
}

describe('importing a subtitle file', () => {
  test('a cancelled dialog says nothing and changes nothing', async () => {
    const edits = runner();
    expect(await importSubtitleFile(files({}), edits)).toBeNull();
    expect(edits.ran).toEqual([]);
  });

  test.each([
    ['a failed read', files({ open: () => Promise.reject(new Error('the file is not a text file')) }), 'The file could not be read: the file is not a text file.'],
    ['a file of no words', files({ open: () => Promise.resolve({ fileName: 'a.srt', text: 'nothing here' }) }), 'a.srt: the file has no words to caption.'],
  ])('%s is reported and nothing is added', async (_name, given, message) => {
    const edits = runner();
    expect(await importSubtitleFile(given, edits)).toBe(message);
    expect(edits.ran).toEqual([]);
  });

  test('a read file runs one edit and reports its captions', async () => {
    const edits = runner();
    const opened = files({ open: () => Promise.resolve({ fileName: 'b.srt', text: '1\n00:00:01,000 --> 00:00:02,000\nHi\n' }) });
    expect(await importSubtitleFile(opened, edits)).toBe('b.srt: 1 caption imported.');
    expect(edits.ran).toHaveLength(1);
  });
});

describe('saving the captions', () => {
  const sequence = captionProject([trackOf('t', [caption('c', 0, 30, [['Hi.', 0, 30]])])]).sequences[0]!;

  test('the text goes to the save dialog with its kind, and the result names the path', async () => {
    const asked: unknown[] = [];
    const saver = files({ save: (...args) => (asked.push(args), Promise.resolve('/v/Trip.vtt')) });
    expect(await saveCaptionsFile(saver, 'Trip', sequence, 'vtt')).toBe('Saved /v/Trip.vtt.');
    expect(asked).toEqual([['Trip', 'vtt', 'WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n<00:00:00.000>Hi.\n']]);
    expect(await saveCaptionsFile(files({}), 'Trip', sequence, 'srt')).toBeNull();
  });

  test('failures read as sentences', async () => {
    const failing = files({ save: () => Promise.reject(new Error('the drive is full')) });
    expect(await saveCaptionsFile(failing, 'Trip', sequence, 'srt')).toBe('The captions were not saved: the drive is full.');
    expect(await saveCaptionsFile(files({}), 'Trip', captionProject([]).sequences[0]!, 'srt'))
      .toBe('The captions were not saved: the sequence has no captions to save.');
  });
});
