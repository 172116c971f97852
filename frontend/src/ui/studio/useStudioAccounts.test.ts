import { describe, expect, it } from 'vitest';
import { settleListed } from './useStudioAccounts';

const listed = (...ids: string[]) => ids.map((id) => ({ id }));

describe('settleListed', () => {
  it.each([
    ['a listed choice stays', { llm: 'b', hear: 'x' }, { llm: listed('a', 'b'), hear: listed('x') }, { llm: 'b', hear: 'x' }],
    ['a choice no longer listed takes the first', { llm: 'gone', hear: 'x' }, { llm: listed('a', 'b'), hear: listed('x') }, { llm: 'a', hear: 'x' }],
    ['an empty list leaves no choice', { llm: 'gone', hear: 'x' }, { llm: [], hear: listed('y') }, { llm: null, hear: 'y' }],
  ])('%s', (_, draft, lists, settled) => {
    expect(settleListed(draft as { llm: string | null; hear: string | null }, lists)).toEqual(settled);
  });

  it('gives back the same draft when nothing changes, so that nothing is written', () => {
    const draft = { llm: null, hear: 'x', other: 1 };
    expect(settleListed(draft, { llm: [], hear: listed('x') })).toBe(draft);
    expect(settleListed(draft, { llm: listed('a'), hear: listed('x') })).not.toBe(draft);
  });
});
