import { describe, expect, it } from 'vitest';
import {
  defaultWhiteboardDraft, handLine, newWhiteboardVideo, planUsage, runUsage, sceneSummary, type WhiteboardDraft,
} from './studioDraft';
import type { BoardElement } from './layoutKit';

const scene = { narration: 'One line.', elements: [{ type: 'title', text: 'Hi' }], durationSeconds: 4 };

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
