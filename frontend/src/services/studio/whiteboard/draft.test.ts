import { describe, expect, it } from 'vitest';
import { defaultWhiteboardDraft, type WhiteboardDraft } from '../../../model/studio/whiteboard/studioDraft';
import { readDraft, writeDraft } from './draft';

const LOCAL = new Set(['af_heart']);
const read = (text: string | null) => readDraft(text, LOCAL);
const stored = (draft: Record<string, unknown>) => JSON.stringify({ version: 1, draft });
const scene = { narration: 'One line.', elements: [{ type: 'title', text: 'Hi' }], durationSeconds: 4 };

describe('reading a whiteboard draft', () => {
  it('gives back what was written', () => {
    const draft: WhiteboardDraft = { ...defaultWhiteboardDraft(), step: 'scenes', script: 'One line.', scenes: [scene as never], look: 'saas', hand: 'pen', leftHanded: true };
    expect(read(writeDraft(draft))).toEqual(draft);
  });

  it.each([
    ['no text', null],
    ['text that does not parse', '{"version": 1, '],
    ['another version', JSON.stringify({ version: 2, draft: { step: 'script' } })],
    ['a draft that is a list', JSON.stringify({ version: 1, draft: [] })],
    ['an unknown step', stored({ step: 'export' })],
    ['an unknown aspect', stored({ aspect: '4:5' })],
    ['a script that is not text', stored({ script: 7 })],
    ['scenes that are not a list', stored({ scenes: {} })],
    ['a scene without narration', stored({ step: 'scenes', scenes: [scene, { elements: [], durationSeconds: 2 }] })],
    ['a scene whose elements are not a list', stored({ scenes: [{ ...scene, elements: null }] })],
    ['a scene of negative length', stored({ scenes: [{ ...scene, durationSeconds: -1 }] })],
    ['seconds that are not a number', stored({ seconds: '60' })],
  ])('falls back to the default draft for %s', (_, text) => {
    expect(read(text)).toEqual(defaultWhiteboardDraft());
  });

  it('mends what it can: an unknown look, hand and skin tone, a left hand that is not exactly true, a local voice gone', () => {
    const draft = read(stored({ step: 'script', script: 'Kept.', look: 'nope', hand: 'foot', skinTone: 'green', leftHanded: 'true', voice: { kind: 'local', voice: 'gone' } }));
    expect(draft).toMatchObject({ step: 'script', script: 'Kept.', look: 'classic', hand: 'hand', skinTone: 'light', leftHanded: false, voice: null });
    expect(read(stored({ voice: { kind: 'local', voice: 'af_heart' } })).voice).toEqual({ kind: 'local', voice: 'af_heart' });
  });
});
