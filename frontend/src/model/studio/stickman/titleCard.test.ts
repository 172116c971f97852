import { describe, expect, it } from 'vitest';
import { TITLE_SIZE, TITLE_WIDTH, layTitle } from './titleCard';

// Every character is half the size wide: widths are easy to follow by hand.
const measure = (text: string, px: number) => text.length * px * 0.5;

describe('layTitle', () => {
  it('sets a short title on one line at full size, centred, its top on the title line', () => {
    const t = layTitle('  THE   BIG DAY ', 1920, 1080, 0.085, measure)!;
    const size = Math.round(TITLE_SIZE * 1080);
    expect(t.lines).toEqual(['THE BIG DAY']);
    expect(t.px).toBe(size);
    expect(t.y).toBe(Math.round(0.085 * 1080));
    expect(Math.abs(t.x + t.w / 2 - 960)).toBeLessThanOrEqual(0.5);
    expect(t.w).toBe(Math.ceil(measure('THE BIG DAY', size)) + 2 * (t.outline + 2));
    expect(t.bottom).toBeCloseTo((t.y + t.h) / 1080, 12);
  });

  it.each([
    // 1080 wide: a line may be 950.4 px; at 78 px a character is 39 px, so 24 characters fit.
    ['breaks where the longer line is shortest', 'ONE TWO THREE FOUR FIVE SIX', ['ONE TWO THREE', 'FOUR FIVE SIX'], 78],
    ['keeps one line when it fits', 'TWENTY FOUR CHARACTERS!!', ['TWENTY FOUR CHARACTERS!!'], 78],
    ['shrinks a single long word to the width', 'A'.repeat(30), ['A'.repeat(30)], Math.floor((78 * TITLE_WIDTH * 1080) / (30 * 39))],
    ['shrinks the wider of two lines to the width', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKLMNOPQRSTUVWXYZ', ['ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'], Math.floor((78 * TITLE_WIDTH * 1080) / (26 * 39))],
  ])('%s', (_name, caption, lines, px) => {
    const t = layTitle(caption, 1080, 1920, 0.085, measure)!;
    expect(t.lines).toEqual(lines);
    expect(t.px).toBe(px);
    for (const line of t.lines) expect(measure(line, t.px)).toBeLessThanOrEqual(TITLE_WIDTH * 1080);
    expect(t.h).toBe(lines.length * t.lineHeight + 2 * (t.outline + 2));
  });

  it('lays out nothing for an empty caption', () => {
    expect(layTitle('', 640, 360, 0.085, measure)).toBeNull();
    expect(layTitle(' \n\t', 640, 360, 0.085, measure)).toBeNull();
  });
});
