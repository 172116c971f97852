// difflib.SequenceMatcher with no junk and automatic junk detection off: longest matches, matching
// blocks, opcodes and ratio, element for element as Python finds them.

export interface MatchingBlock {
  a: number;
  b: number;
  size: number;
}

export type OpcodeTag = 'replace' | 'delete' | 'insert' | 'equal';
export type Opcode = [tag: OpcodeTag, i1: number, i2: number, j1: number, j2: number];

type Element = string | number;

function codePoints(text: string): number[] {
  const out: number[] = [];
  for (const ch of text) out.push(ch.codePointAt(0)!);
  return out;
}

export class PySequenceMatcher<T extends Element = Element> {
  private readonly a: readonly T[];
  private readonly b: readonly T[];
  /** For each element of b, its positions in ascending order. */
  private readonly b2j = new Map<T, number[]>();
  // Run lengths of the previous and current row, indexed by j + 1; only touched entries are cleared.
  private previous: Int32Array;
  private current: Int32Array;
  private blocks: MatchingBlock[] | null = null;

  /** A text is matched as its code points. */
  constructor(a: readonly T[] | string, b: readonly T[] | string) {
    this.a = (typeof a === 'string' ? codePoints(a) : a) as readonly T[];
    this.b = (typeof b === 'string' ? codePoints(b) : b) as readonly T[];
    this.b.forEach((element, j) => {
      const positions = this.b2j.get(element);
      if (positions) positions.push(j);
      else this.b2j.set(element, [j]);
    });
    this.previous = new Int32Array(this.b.length + 1);
    this.current = new Int32Array(this.b.length + 1);
  }

  findLongestMatch(alo: number, ahi: number, blo: number, bhi: number): MatchingBlock {
    const { a, b } = this;
    let besti = alo;
    let bestj = blo;
    let bestsize = 0;
    let previous = this.previous;
    let current = this.current;
    let previousTouched: number[] = [];
    let currentTouched: number[] = [];
    for (let i = alo; i < ahi; i += 1) {
      const positions = this.b2j.get(a[i]!);
      if (positions) {
        for (const j of positions) {
          if (j < blo) continue;
          if (j >= bhi) break;
          const k = previous[j]! + 1;
          current[j + 1] = k;
          currentTouched.push(j + 1);
          if (k > bestsize) {
            besti = i - k + 1;
            bestj = j - k + 1;
            bestsize = k;
          }
        }
      }
      for (const index of previousTouched) previous[index] = 0;
      [previous, current] = [current, previous];
      [previousTouched, currentTouched] = [currentTouched, previousTouched];
      currentTouched.length = 0;
    }
    for (const index of previousTouched) previous[index] = 0;
    while (besti > alo && bestj > blo && a[besti - 1] === b[bestj - 1]) {
      besti -= 1;
      bestj -= 1;
      bestsize += 1;
    }
    while (besti + bestsize < ahi && bestj + bestsize < bhi && a[besti + bestsize] === b[bestj + bestsize]) bestsize += 1;
    return { a: besti, b: bestj, size: bestsize };
  }

  getMatchingBlocks(): MatchingBlock[] {
    if (this.blocks) return this.blocks;
    const la = this.a.length;
    const lb = this.b.length;
    const queue: [number, number, number, number][] = [[0, la, 0, lb]];
    const found: MatchingBlock[] = [];
    while (queue.length > 0) {
      const [alo, ahi, blo, bhi] = queue.pop()!;
      const match = this.findLongestMatch(alo, ahi, blo, bhi);
      const { a: i, b: j, size: k } = match;
      if (k === 0) continue;
      found.push(match);
      if (alo < i && blo < j) queue.push([alo, i, blo, j]);
      if (i + k < ahi && j + k < bhi) queue.push([i + k, ahi, j + k, bhi]);
    }
    found.sort((x, y) => x.a - y.a || x.b - y.b || x.size - y.size);
    const blocks: MatchingBlock[] = [];
    let last: MatchingBlock = { a: 0, b: 0, size: 0 };
    for (const block of found) {
      if (last.a + last.size === block.a && last.b + last.size === block.b) {
        last.size += block.size;
      } else {
        if (last.size) blocks.push(last);
        last = { ...block };
      }
    }
    if (last.size) blocks.push(last);
    blocks.push({ a: la, b: lb, size: 0 });
    this.blocks = blocks;
    return blocks;
  }

  getOpcodes(): Opcode[] {
    let i = 0;
    let j = 0;
    const opcodes: Opcode[] = [];
    for (const { a: ai, b: bj, size } of this.getMatchingBlocks()) {
      if (i < ai && j < bj) opcodes.push(['replace', i, ai, j, bj]);
      else if (i < ai) opcodes.push(['delete', i, ai, j, bj]);
      else if (j < bj) opcodes.push(['insert', i, ai, j, bj]);
      i = ai + size;
      j = bj + size;
      if (size) opcodes.push(['equal', ai, i, bj, j]);
    }
    return opcodes;
  }

  ratio(): number {
    const matches = this.getMatchingBlocks().reduce((total, block) => total + block.size, 0);
    const length = this.a.length + this.b.length;
    return length ? (2 * matches) / length : 1;
  }
}
