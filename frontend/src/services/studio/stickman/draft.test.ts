import { describe, expect, it } from 'vitest';

import { draftFromText } from '../drafts';
import {
  checkStickmanDraft, defaultStickmanDraft, figuresLine, listedScene, newStickmanVideo, sceneCastLine, sceneTitle, shownName, topicHint, type StickmanDraft,
} from '../../../model/studio/stickman/studioDraft';
import { lookNamed } from '../../../model/studio/stickman/directorLooks';

const LOCAL = new Set(['af_heart']);
const read = (state: unknown) => draftFromText(JSON.stringify(state), defaultStickmanDraft(), (d) => checkStickmanDraft(d, LOCAL));
const saved: Partial<StickmanDraft> = { step: 'scenes', script: 'A script.', look: 'storytime', aspect: '16:9', seconds: 90 };

describe('reading a saved stickman draft', () => {
  it('lays a version 1 draft over the defaults', () => {
    expect(read({ version: 1, draft: saved })).toEqual({ ...defaultStickmanDraft(), ...saved });
  });

  it.each([
    ['version 2', { version: 2, draft: saved }],
    ['no version', { draft: saved }],
    ['a draft that is a list', { version: 1, draft: [saved] }],
    ['an unknown step', { version: 1, draft: { ...saved, step: 'export' } }],
    ['an unknown aspect', { version: 1, draft: { ...saved, aspect: '4:3' } }],
    ['a script that is not text', { version: 1, draft: { ...saved, script: 12 } }],
    ['scenes that are not a list', { version: 1, draft: { ...saved, scenes: {} } }],
    ['seconds that are not a number', { version: 1, draft: { ...saved, seconds: '60' } }],
    ['seconds that are not finite', { version: 1, draft: { ...saved, seconds: null } }],
  ])('gives a new draft for %s', (_, state) => {
    expect(read(state)).toEqual(defaultStickmanDraft());
  });

  it('mends what it can: an unknown look, figures or colours, and a voice gone from this computer', () => {
    const draft = read({ version: 1, draft: { ...saved, look: 'vapourwave', figureStyle: 'cubist', palette: 'plaid', voice: { kind: 'local', voice: 'zz_gone' } } });
    expect(draft).toMatchObject({ step: 'scenes', script: 'A script.', look: 'psych_paper', figureStyle: null, palette: null, voice: null });
    const kept = read({ version: 1, draft: { ...saved, figureStyle: 'neon', palette: 'noir', voice: { kind: 'local', voice: 'af_heart' } } });
    expect(kept).toMatchObject({ figureStyle: 'neon', palette: 'noir', voice: { kind: 'local', voice: 'af_heart' } });
  });

  it('starts on psych_paper, the first look', () => {
    expect(defaultStickmanDraft()).toMatchObject({ look: 'psych_paper', seconds: 60, aspect: '9:16', captions: { on: true, style: 'trend-clean' } });
  });
});

describe('a new stickman video', () => {
  const take = { mediaId: 'm', seconds: 3, words: [], verdict: 'good', heard: 1, expectedSeconds: 3, cutSeconds: 0, tries: 1 } as const;
  const full: StickmanDraft = {
    ...defaultStickmanDraft(), step: 'add', topic: 'Tea', script: 'S.', scenes: [{} as never], take, llm: 'groq', hear: 'local', aspect: '1:1',
    look: 'storytime', figureStyle: 'bold', palette: 'neon', captions: { on: false, style: 'marker' },
  };

  it.each([
    ['an account voice', { kind: 'account', account: 'openai', voice: 'nova' } as const, { kind: 'account', account: 'openai', voice: 'nova' }],
    ['a recording', { kind: 'media', mediaId: 'm' } as const, null],
  ])('keeps the look, shape and accounts and forgets script, scenes and take, with %s', (_, voice, kept) => {
    expect(newStickmanVideo({ ...full, voice })).toEqual({
      ...defaultStickmanDraft(), llm: 'groq', hear: 'local', aspect: '1:1', look: 'storytime', figureStyle: 'bold', palette: 'neon',
      captions: { on: false, style: 'marker' }, voice: kept,
    });
  });
});

describe('names shown to the user', () => {
  it.each([
    ['push_in', 'Push in'], ['street', 'Street'], ['midnight_blue', 'Midnight blue'], ['', ''],
  ])('%s reads %s', (key, shown) => expect(shownName(key)).toBe(shown));

  it('titles a scene, its cast, the figures line and the topic hint', () => {
    const beat = (id: string) => ({ character_id: id }) as never;
    expect(sceneTitle(2, { background: 'city', camera: 'pan_left' })).toBe('Scene 2 · City · Pan left');
    expect(sceneCastLine({ characters: [beat('ann'), beat('old_tom'), beat('ann'), beat('bo')] })).toBe('With Ann, Old tom and Bo');
    expect(figuresLine({ look: 'psych_paper', figureStyle: null, palette: 'midnight_blue' })).toBe('Figures: Ink · Colours: Midnight blue');
    expect(topicHint(lookNamed('psych_paper'))).toBe('What the video is about. For this look: Why people who talk less seem smarter.');
    expect(topicHint(null)).toBe('What the video is about.');
  });

  it.each([
    [7, { background: 'paper', camera: 'static', narration: '', characters: [] }],
    [{ background: 'city', narration: 'Hi.', characters: [{ character_id: 'ann' }, 3, { id: 'x' }] }, { background: 'city', camera: 'static', narration: 'Hi.', characters: [{ character_id: 'ann' }] }],
  ])('lists a scene record edited out of shape without failing: %j', (record, listed) => {
    expect(listedScene(record)).toEqual(listed);
  });
});
