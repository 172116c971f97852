import { describe, expect, it } from 'vitest';
import { newSequence, newShapeClip, newTrack } from '../../model/document/project';
import { resolveCompounds } from '../../model/plan';
import { CutPreparer } from './cutPreparer';

function sequenceWith(types: string[]) {
  const clips = types.map((type, i) => newShapeClip({ id: `c${i}`, start: i * 30, duration: 30, transitionIn: { type, duration: 6, params: {} } }));
  const sequence = newSequence('s', { tracks: [{ ...newTrack('t', 'video'), clips }] });
  return resolveCompounds(sequence, [sequence]);
}

describe('the cut preparer', () => {
  it('compiles each family the sequence uses and has not prepared, one per idle turn', () => {
    const prepared = new Set<number>([0]);
    const order: number[] = [];
    const turns: (() => void)[] = [];
    const problems: string[] = [];
    const preparer = new CutPreparer(
      {
        cutPrepared: (f) => prepared.has(f),
        prepareCut: (f) => {
          if (f === 6) throw new Error('no program');
          order.push(f);
          prepared.add(f);
        },
      },
      (text) => problems.push(text),
      { request: (run) => turns.push(run) },
    );
    // Cross dissolve (0, already prepared), a wipe (3), an iris (6) and a dissolve again.
    preparer.prepare(sequenceWith(['cut-dissolve', 'cut-wipe-left-hard', 'cut-iris-circle-out-hard', 'cut-dissolve']));
    expect(turns).toHaveLength(1);
    while (turns.length > 0) turns.shift()!();
    expect(order).toEqual([3]);
    expect(problems).toEqual(['A transition could not be readied: no program']);
    preparer.stop();
    preparer.prepare(sequenceWith(['cut-wipe-right-hard']));
    expect(turns).toHaveLength(0);
  });
});
