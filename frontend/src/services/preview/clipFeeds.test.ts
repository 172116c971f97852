import { describe, expect, it } from 'vitest';
import type { FramedPicture, FrameSource } from '../media/frameSources';
import type { Picture } from '../media/mediaLibrary';
import { ClipFeed, FeedScheduler, MIB, feedBudgets } from './clipFeeds';

interface Fake {
  source: FrameSource;
  released: number[];
  opened: number[];
  disposed: () => boolean;
  /** Resolves the oldest pending decode. */
  deliver(): Promise<void>;
  pending(): number;
}

const pictureOf = (local: number) => ({ local }) as unknown as Picture;
const localOf = (picture: Picture) => (picture as unknown as { local: number }).local;

/**
 * A source whose decodes wait until `deliver`; `order` maps the n-th decode after an open to the local
 * frame it yields (default: from, from + 1, …), null meaning the stream's end.
 */
function fakeSource(options: { frameBytes?: number; steady?: boolean; keys?: number[]; order?: (from: number, n: number) => number | null; fail?: boolean } = {}): Fake {
  const released: number[] = [];
  const opened: number[] = [];
  const waiting: (() => void)[] = [];
  let disposed = false;
  const source: FrameSource = {
    frameBytes: options.frameBytes ?? 1000,
    steady: options.steady ?? true,
    open(from) {
      opened.push(from);
      let n = 0;
      return {
        next: () =>
          new Promise<FramedPicture | null>((resolve, reject) => {
            const local = (options.order ?? ((f, k) => f + k))(from, n);
            n += 1;
            waiting.push(() => {
              if (options.fail) reject(new Error('the decoder broke'));
              else resolve(local === null ? null : { local, frame: pictureOf(local) });
            });
          }),
        close: async () => {},
      };
    },
    release: (picture) => released.push(localOf(picture)),
    restartPoint: async (local) => (options.keys ?? []).find((key) => key >= local) ?? null,
    dispose: () => {
      disposed = true;
    },
  };
  return {
    source,
    released,
    opened,
    disposed: () => disposed,
    pending: () => waiting.length,
    deliver: async () => {
      waiting.shift()?.();
      for (let i = 0; i < 5; i += 1) await Promise.resolve();
    },
  };
}

describe('feed budgets', () => {
  it.each([
    [30, false, { maxLookAhead: 24, byteBudget: 160 * MIB, slack: 2, skipLate: 6, skipLead: 6 }],
    [30, true, { maxLookAhead: 8, byteBudget: 48 * MIB, slack: 2, skipLate: 8, skipLead: 8 }],
    [25, false, { maxLookAhead: 20, byteBudget: 160 * MIB, slack: 1, skipLate: 5, skipLead: 5 }],
    [10, true, { maxLookAhead: 3, byteBudget: 48 * MIB, slack: 1, skipLate: 3, skipLead: 3 }],
  ])('at %i fps, lite %s', (fps, lite, expected) => {
    expect(feedBudgets(fps, lite)).toEqual(expected);
  });
});

describe('ClipFeed', () => {
  it('drops later queued frames when the decoder goes back, keeping the queue ordered', async () => {
    const fake = fakeSource({ order: (_, n) => [0, 1, 2, 1][n] ?? null });
    const feed = new ClipFeed('c', 0, 100, fake.source, 0);
    for (let i = 0; i < 4; i += 1) {
      const pulled = feed.pull();
      await fake.deliver();
      await pulled;
    }
    expect(feed.queued).toBe(2);
    expect(feed.stats.superseded).toBe(2);
    expect(fake.released).toEqual([2, 1]);
    expect(feed.newestLocal).toBe(1);
  });

  it('shows 10 then 12 and drops 11 when two paints ask for 10 and 12', async () => {
    const fake = fakeSource();
    const feed = new ClipFeed('c', 0, 100, fake.source, 10);
    for (let i = 0; i < 3; i += 1) {
      const pulled = feed.pull();
      await fake.deliver();
      await pulled;
    }
    expect(localOf(feed.take(10)!)).toBe(10);
    expect(localOf(feed.take(12)!)).toBe(12);
    expect(feed.take(12)).toBeNull();
    expect(feed.stats).toMatchObject({ shown: 2, dropped: 1 });
    expect(fake.released).toEqual([11]);
  });

  it('ends at its end frame or the stream end, releasing what lies past it', async () => {
    const fake = fakeSource();
    const feed = new ClipFeed('c', 0, 1, fake.source, 0);
    for (let i = 0; i < 2; i += 1) {
      const pulled = feed.pull();
      await fake.deliver();
      await pulled;
    }
    expect(feed.isEnded).toBe(true);
    expect(feed.lookAhead(0)).toBe(Infinity);
    expect(fake.released).toEqual([1]);
    expect(new ClipFeed('c', 0, 5, fake.source, 5).isEnded).toBe(true);
  });

  it('discards a frame that arrives after a restart, and opens again at the new start', async () => {
    const fake = fakeSource();
    const feed = new ClipFeed('c', 0, 100, fake.source, 0);
    const pulled = feed.pull();
    feed.restart(40);
    await fake.deliver();
    expect(await pulled).toBeNull();
    expect(fake.released).toEqual([0]);
    expect(feed.queued).toBe(0);
    const again = feed.pull();
    await fake.deliver();
    expect(localOf((await again)!)).toBe(40);
    expect(fake.opened).toEqual([0, 40]);
    expect(feed.stats.skips).toBe(1);
  });

  it('stops once: releases its queue and disposes of its source', async () => {
    const fake = fakeSource();
    const feed = new ClipFeed('c', 0, 100, fake.source, 0);
    const pulled = feed.pull();
    await fake.deliver();
    await pulled;
    feed.stop();
    feed.stop();
    expect(fake.released).toEqual([0]);
    expect(fake.disposed()).toBe(true);
    expect(await feed.pull()).toBeNull();
  });
});

describe('FeedScheduler', () => {
  it('holds at most four 4K frames, queued or decoding, under the lite budget', async () => {
    const fake = fakeSource({ frameBytes: 3840 * 2160 * 1.5 });
    const scheduler = new FeedScheduler({ ...feedBudgets(30, true), maxLookAhead: 100 });
    scheduler.add(new ClipFeed('c', 0, 1000, fake.source, 0));
    let most = 0;
    for (let i = 0; i < 12; i += 1) {
      most = Math.max(most, scheduler.heldBytes() / (3840 * 2160 * 1.5));
      await fake.deliver();
    }
    expect(most).toBe(4);
    expect(scheduler.all[0].queued).toBe(4);
  });

  it('keeps steady feeds within the slack of the slowest; a reversed clip is not held back', async () => {
    const slow = fakeSource();
    const fast = fakeSource();
    const reversed = fakeSource({ steady: false });
    const scheduler = new FeedScheduler(feedBudgets(30, false));
    const a = new ClipFeed('a', 0, 1000, slow.source, 0);
    const b = new ClipFeed('b', 0, 1000, fast.source, 0);
    const r = new ClipFeed('r', 0, 1000, reversed.source, 0);
    scheduler.add(a);
    scheduler.add(b);
    scheduler.add(r);
    await slow.deliver();
    for (let i = 0; i < 10; i += 1) {
      await fast.deliver();
      await reversed.deliver();
    }
    // a holds frame 0: b gets a pull while it is at most `slack` (2) frames ahead, so it stops at 3.
    expect(b.newestLocal).toBe(3);
    expect(fast.pending()).toBe(0);
    expect(r.newestLocal).toBe(9);
  });

  it('makes a late feed jump to the key frame after the playhead instead of decoding what it missed', async () => {
    const fake = fakeSource({ keys: [0, 60, 120] });
    const scheduler = new FeedScheduler(feedBudgets(30, false));
    const feed = new ClipFeed('c', 0, 1000, fake.source, 0);
    scheduler.add(feed);
    await fake.deliver();
    scheduler.setPlayhead(50);
    await fake.deliver();
    await fake.deliver();
    expect(fake.opened).toEqual([0, 60]);
    expect(feed.stats.skips).toBe(1);
  });

  it('does not restart a feed whose next key frame lies at or past its end', async () => {
    const fake = fakeSource({ keys: [0, 200] });
    const scheduler = new FeedScheduler(feedBudgets(30, false));
    const feed = new ClipFeed('c', 0, 100, fake.source, 0);
    scheduler.add(feed);
    await fake.deliver();
    scheduler.setPlayhead(50);
    for (let i = 0; i < 3; i += 1) await fake.deliver();
    expect(fake.opened).toEqual([0]);
    expect(feed.newestLocal).toBeGreaterThan(1);
  });

  it('removes a feed whose decode fails and says so', async () => {
    const fake = fakeSource({ fail: true });
    const errors: string[] = [];
    const scheduler = new FeedScheduler(feedBudgets(30, false), (feed, error) => errors.push(`${feed.clipId}: ${(error as Error).message}`));
    scheduler.add(new ClipFeed('c', 0, 100, fake.source, 0));
    await fake.deliver();
    expect(errors).toEqual(['c: the decoder broke']);
    expect(scheduler.all).toEqual([]);
    expect(fake.disposed()).toBe(true);
  });
});
