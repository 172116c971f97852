import { describe, expect, it } from 'vitest';
import { draftFromText, draftText } from '../../../services/studio/drafts';
import {
  checkWhiteboardDraft, defaultWhiteboardDraft, handLine, newWhiteboardVideo, planUsage, runUsage, sceneSummary, type WhiteboardDraft,
} from './studioDraft';
import type { BoardElement } from './layoutKit';

const LOCAL = new Set(['af_heart']);
const read = (text: string | null) => draftFromText(text, defaultWhiteboardDraft(), (d) => checkWhiteboardDraft(d, LOCAL));
const stored = (draft: Record<string, unknown>) => JSON.stringify({ version: 1, draft });
const scene = { narration: 'One line.', elements: [{ type: 'title', text: 'Hi' }], durationSeconds: 4 };

describe('reading a whiteboard draft', () => {
  it('gives back what was written', () => {
    const draft: WhiteboardDraft = { ...defaultWhiteboardDraft(), step: 'scenes', script: 'One line.', scenes: [scene as never], look: 'saas', hand: 'pen', leftHanded: true };
    expect(read(draftText(draft))).toEqual(draft);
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

describe('a new whiteboard video', () => {
  it('keeps the accounts, captions and looks, drops a project sound and the work', () => {
    const old: WhiteboardDraft = {
      ...defaultWhiteboardDraft(), step: 'add', topic: 'tides', script: 'S.', scenes: [scene as never], llm: 'groq', hear: 'local', aspect: '1:1',
      look: 'saas', hand: 'none', skinTone: 'dark', leftHanded: true, captions: { on: false, style: 'bold' }, voice: { kind: 'media', mediaId: 'm1' },
    };
    expect(newWhiteboardVideo(old)).toEqual({
      ...defaultWhiteboardDraft(), llm: 'groq', hear: 'local', aspect: '1:1', look: 'saas', hand: 'none', skinTone: 'dark', leftHanded: true,
      captions: { on: false, style: 'bold' }, voice: null,
    });
    expect(newWhiteboardVideo({ ...old, voice: { kind: 'local', voice: 'af_heart' } }).voice).toEqual({ kind: 'local', voice: 'af_heart' });
  });
});

describe('the studio lines', () => {
  it.each([
    [{ hand: 'hand', skinTone: 'tan', leftHanded: true }, 'A hand holding the pen: tan skin, left hand'],
    [{ hand: 'hand', skinTone: 'light', leftHanded: false }, 'A hand holding the pen: light skin, right hand'],
    [{ hand: 'pen', skinTone: 'tan', leftHanded: true }, 'The pen alone'],
    [{ hand: 'none', skinTone: 'tan', leftHanded: false }, 'No hand'],
  ] as const)('hand line %o', (draft, line) => {
    expect(handLine(draft)).toBe(line);
  });

  it('sums up a board: six distinct things in order, long texts cut, names with blanks', () => {
    const long = 'A sentence that runs on well past the forty-eight characters a summary shows';
    const elements = [
      { type: 'title', text: '  Why   tides\nturn ' }, { type: 'icon', name: 'arrow-big_right' }, { type: 'arrow' }, { type: 'figure', name: 'woman' },
      { type: 'figure', name: 'man' }, { type: 'trace' }, { type: 'sketch' }, { type: 'math' }, { type: 'text', text: long }, { type: 'compare' },
    ] as unknown as BoardElement[];
    expect(sceneSummary(elements)).toBe(`“Why tides turn” · arrow big right · a figure · a drawing · an equation · “${long.slice(0, 47).trim()}…”`);
    expect(sceneSummary([])).toBe('');
  });

  it('prices a run in requests and tokens', () => {
    // 120 s is three chunks: three plans and one judge.
    const u = planUsage(1800, 120);
    expect(u.requests).toBe(4);
    expect(u.outputTokens).toBe(3 * 16000 + 1500);
    expect(planUsage(10, 3).requests).toBe(2);
    const fromScript = runUsage({ ...defaultWhiteboardDraft(), from: 'script', script: 'x'.repeat(900) });
    expect(fromScript.requests).toBe(3);
    const fromTopic = runUsage({ ...defaultWhiteboardDraft(), topic: 'tides', seconds: 60 });
    expect(fromTopic.requests).toBe(1 + 3);
  });
});
