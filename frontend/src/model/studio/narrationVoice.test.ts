import { describe, expect, test } from 'vitest';
import {
  canClone, canGoOn, canMake, CLONE_READ_PIECE, clonedWords, costLine, listedVoice, makeLabel, readRecording, shownKind, soundTypeOf, withVoice,
  type CloneState, type Narration, type RecordingReader,
} from './narrationVoice';
import type { Take } from './take';

const take = (verdict: Take['verdict']): Take => ({ mediaId: 'm', seconds: 5, words: [], verdict, heard: 1, expectedSeconds: 5, cutSeconds: 0, tries: 1 });

describe('recordings for cloning', () => {
  test.each([
    ['talk-0123456789ab.WAV', 'audio/wav'],
    ['a.mp3', 'audio/mpeg'],
    ['a.m4a', 'audio/mp4'],
    ['a.opus', 'audio/ogg'],
    ['a.flac', 'audio/flac'],
    ['a.mkv', null],
    ['noextension', null],
  ])('%s is sent as %s', (name, type) => expect(soundTypeOf(name)).toBe(type));

  /** A reader of `size` bytes, each piece filled with one more than its start in MiB, noting what it was asked. */
  const reader = (size: number) => {
    const asked: string[] = [];
    const r: RecordingReader = {
      size: async () => (asked.push('size'), size),
      read: async (_p, start, end) => {
        asked.push(`${start}-${end}`);
        return new Uint8Array(end - start).fill(1 + (start >>> 20));
      },
    };
    return { r, asked };
  };

  test('an mkv is refused by its shown name before anything is asked; a 60 MB one after its size', async () => {
    const mkv = reader(10);
    await expect(readRecording(mkv.r, { path: 'media/Interview-0123456789ab.mkv' })).rejects.toThrow('Interview.mkv is not a sound file ElevenLabs takes');
    expect(mkv.asked).toEqual([]);
    const big = reader(60_000_000);
    await expect(readRecording(big.r, { path: 'media/Long.wav' })).rejects.toThrow('Long.wav is over 50 MB: a minute or two of the voice is enough');
    expect(big.asked).toEqual(['size']);
  });

  test('a recording over one piece is read whole in two', async () => {
    const size = CLONE_READ_PIECE + 300;
    const { r, asked } = reader(size);
    const read = await readRecording(r, { path: 'media/Me-0123456789ab.Wav' });
    expect(asked).toEqual(['size', `0-${CLONE_READ_PIECE}`, `${CLONE_READ_PIECE}-${size}`]);
    expect([read.name, read.type, read.bytes.length]).toEqual(['Me.Wav', 'audio/wav', size]);
    expect([read.bytes[0], read.bytes[CLONE_READ_PIECE - 1], read.bytes[size - 1]]).toEqual([1, 1, 33]);
  });
});

describe('the clone button', () => {
  const ready: CloneState = { busy: false, cloning: false, projectOpen: true, account: 'elevenlabs', recording: { durationSeconds: 30 }, name: ' My voice ', consent: 'own' };
  test.each<[string, Partial<CloneState>, boolean]>([
    ['everything chosen', {}, true],
    ['a recording of unknown length', { recording: { durationSeconds: null } }, true],
    ['exactly 10 seconds', { recording: { durationSeconds: 10 } }, true],
    ['9.5 seconds', { recording: { durationSeconds: 9.5 } }, false],
    ['no consent', { consent: null }, false],
    ['a blank name', { name: '   ' }, false],
    ['no recording', { recording: null }, false],
    ['no account', { account: null }, false],
    ['no project', { projectOpen: false }, false],
    ['something else busy', { busy: true }, false],
    ['cloning', { cloning: true }, false],
  ])('%s', (_what, change, enabled) => expect(canClone({ ...ready, ...change })).toBe(enabled));

  test.each([
    [{ requiresVerification: false, notKept: null }, 'Me is cloned on ElevenLabs, and chosen for the narration.', false],
    [
      { requiresVerification: true, notKept: 'the confirmation could not be kept: Permission denied' },
      'Me is cloned on ElevenLabs, and chosen for the narration. ElevenLabs asks you to verify the voice on its site before it speaks.' +
        ' Durira could not keep what you confirmed on this computer: the confirmation could not be kept: Permission denied.',
      true,
    ],
  ])('the words after a clone', (outcome, words, failed) => expect(clonedWords({ name: 'Me', title: 'ElevenLabs', ...outcome })).toEqual({ words, failed }));
});

describe('the chooser', () => {
  test.each([
    [null, true, 'account'],
    [null, false, 'local'],
    [{ kind: 'media', mediaId: 'm' } as const, true, 'media'],
  ])('voice %j with accounts %s shows %s', (voice, accounts, kind) => expect(shownKind(voice, accounts)).toBe(kind));

  test('an account voice is kept while listed, else the first listed is taken with its pace, else left', () => {
    const voice = { kind: 'account', account: 'azure-speech', voice: 'b' } as const;
    const list = [{ id: 'a', wordsPerMinute: 150 }, { id: 'b' }];
    expect(listedVoice(voice, list)).toBe(voice);
    expect(listedVoice({ ...voice, voice: 'gone' }, list)).toEqual({ kind: 'account', account: 'azure-speech', voice: 'a', wordsPerMinute: 150 });
    expect(listedVoice({ ...voice, voice: '' }, [])).toEqual({ ...voice, voice: '' });
  });

  test('a new voice clears a failed take', () => {
    const before: Narration = { voice: { kind: 'account', account: 'elevenlabs', voice: 'x' }, hear: 'groq', take: take('missing-words'), script: 'Hi.' };
    expect(withVoice(before, { kind: 'local', voice: 'af_heart' })).toEqual({ ...before, voice: { kind: 'local', voice: 'af_heart' }, take: null });
  });

  test.each([
    [{ kind: 'media', mediaId: 'm' } as const, take('good'), 'Hear the narration'],
    [{ kind: 'local', voice: 'af_heart' } as const, take('too-long'), 'Make it again'],
    [null, null, 'Make the voice'],
  ])('make button of %j', (voice, t, label) => expect(makeLabel(voice, t)).toBe(label));

  const local = { kind: 'local', voice: 'af_heart' } as const;
  test.each<[string, Parameters<typeof canMake>[0], boolean]>([
    ['a ready local voice', { busy: false, voice: local, localReady: true, hasHearing: true }, true],
    ['a local voice not ready', { busy: false, voice: local, localReady: false, hasHearing: true }, false],
    ['an account voice without an id', { busy: false, voice: { kind: 'account', account: 'elevenlabs', voice: '' }, localReady: true, hasHearing: true }, false],
    ['a sound of the project', { busy: false, voice: { kind: 'media', mediaId: 'm' }, localReady: false, hasHearing: true }, true],
    ['nothing to hear with', { busy: false, voice: local, localReady: true, hasHearing: false }, false],
    ['no voice', { busy: false, voice: null, localReady: true, hasHearing: true }, false],
    ['busy', { busy: true, voice: local, localReady: true, hasHearing: true }, false],
  ])('making with %s', (_what, state, enabled) => expect(canMake(state)).toBe(enabled));

  test.each([
    [take('good'), false, true],
    [take('too-short'), false, false],
    [take('too-short'), true, true],
    [null, true, false],
  ])('going on with %j, listened %s', (t, anyway, enabled) => expect(canGoOn(false, t, anyway)).toBe(enabled));

  test.each([
    [{ kind: 'account', account: 'elevenlabs', voice: 'v' } as const, 'About $0.01', 'Free',
      'Each take: About $0.01, and hearing it back: Free. A second take is made only when the first fails the check.'],
    [{ kind: 'account', account: 'elevenlabs', voice: '' } as const, 'About $0.01', 'Free', null],
    [local, null, 'Free', 'Each take is free, made on this computer; hearing it back: Free.'],
    [{ kind: 'media', mediaId: 'm' } as const, null, 'About $0.02', 'Hearing it back: About $0.02.'],
    [local, null, null, null],
  ])('cost of %j', (voice, takeCost, hearingCost, line) => expect(costLine({ voice, takeCost, hearingCost })).toBe(line));
});
