import { describe, expect, it } from 'vitest';
import { newMediaClip, newSequence, newTrack, type Clip, type MediaClip, type Track } from '../../model/document/project';
import { resolveCompounds } from '../../model/plan';
import type { FramedPicture, FrameSource, PlayerMedia } from '../media/frameSources';
import type { Picture } from '../media/mediaLibrary';
import { Player, SOUND_CANNOT_PLAY, percentile95, type Cue, type PlayerAudio } from './player';

const track = (id: string, clips: Clip[]): Track => ({ ...newTrack(id, 'video'), clips });

function sequenceOf(clips: Clip[]) {
  const s = newSequence('s', { tracks: [track('v', clips)], fps: { numerator: 30, denominator: 1 } });
  return resolveCompounds(s, [s]);
}

const picture = (label: string) => ({ label, width: 16, height: 9, rotation: 0, flip: false, source: {}, release: () => {} }) as unknown as Picture;
const labelOf = (p: Picture | undefined) => (p as unknown as { label: string } | undefined)?.label;

/** A clock the test moves, and animation frames the test runs one at a time. */
function harness() {
  let now = 100;
  const frames: (() => void)[] = [];
  return {
    clock: () => now,
    advance: (seconds: number) => {
      now += seconds;
    },
    requestFrame: (callback: () => void) => frames.push(callback),
    cancelFrame: () => {},
    /** Runs the next animation frame after `seconds`. */
    tick: async (seconds: number) => {
      now += seconds;
      const next = frames.shift();
      next?.();
      for (let i = 0; i < 10; i += 1) await Promise.resolve();
    },
    pending: () => frames.length,
  };
}

/** Media whose video feeds decode at once, every local frame in turn; 'still' ids are pictures. */
function fakeMedia(options: { perPull?: number } = {}) {
  const log = { stills: 0, pictures: [] as number[] };
  const source = (clip: MediaClip, endFrame: number): FrameSource => ({
    frameBytes: 100,
    steady: true,
    open(from) {
      let local = from;
      return {
        next: async (): Promise<FramedPicture | null> => {
          if (local >= endFrame) return null;
          const out = { local, frame: picture(`${clip.id}:${local}`) };
          local += options.perPull ?? 1;
          return out;
        },
        close: async () => {},
      };
    },
    release: () => {},
    restartPoint: async (local) => local,
    dispose: () => {},
  });
  const media: PlayerMedia = {
    isStill: (id) => id === 'still',
    videoSource: async (clip, _rate, endFrame) => source(clip, endFrame),
    pictureAt: async (clip, local) => {
      log.pictures.push(local);
      return picture(`${clip.id}@${local}`);
    },
    still: async () => {
      log.stills += 1;
      return picture('still');
    },
  };
  return { media, log };
}

function playerWith(clips: Clip[], extra: { audio?: PlayerAudio | null; perPull?: number } = {}) {
  const h = harness();
  const { media, log } = fakeMedia({ perPull: extra.perPull });
  const drawn: Map<string, Picture>[] = [];
  const problems: string[] = [];
  const player = new Player({
    sequence: sequenceOf(clips),
    media,
    render: (_layers, pictures) => {
      drawn.push(new Map(pictures));
      return { waiting: null };
    },
    audio: extra.audio ?? null,
    startWait: 0.2,
    systemClock: h.clock,
    requestFrame: h.requestFrame,
    cancelFrame: h.cancelFrame,
    onProblem: (text) => problems.push(text),
  });
  const until = async (check: () => boolean) => {
    for (let i = 0; i < 200 && !check(); i += 1) {
      h.advance(0.005);
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  };
  return { player, h, log, drawn, problems, until, last: () => drawn[drawn.length - 1] };
}

const video = (id: string, start: number, duration: number) => newMediaClip({ id, start, duration, mediaId: 'm' });

describe('Player while paused', () => {
  it('shows the frame it was sought to and settles on the last of a scrub', async () => {
    const { player, log, until, last } = playerWith([video('a', 0, 90)]);
    player.seek(10);
    player.seek(20);
    player.seek(30);
    await until(() => player.settled);
    expect(player.settled).toBe(true);
    expect(labelOf(last().get('a'))).toBe('a@30');
    // one fetch in flight per clip: 10 first, then the newest wanted, 30; 20 is never fetched
    expect(log.pictures).toEqual([10, 30]);
  });
});

describe('Player playing', () => {
  it('plays on the system clock at the sequence rate and shows the feed frames', async () => {
    const { player, h, until, last } = playerWith([video('a', 0, 90)]);
    player.play();
    await until(() => player.state === 'playing');
    expect(player.stats().clock).toBe('system');
    await h.tick(0.5);
    await h.tick(1 / 30);
    const frame = player.frame;
    // the start lead is 0.06 s and each paint aims 1/60 s or the median gap ahead
    expect(frame).toBeGreaterThanOrEqual(14);
    expect(frame).toBeLessThanOrEqual(17);
    expect(labelOf(last().get('a'))).toBe(`a:${frame}`);
  });

  it('starts again at 0 when played from the last frame, and at the loop start with a loop', async () => {
    const { player, until } = playerWith([video('a', 0, 60)]);
    player.seek(59);
    player.play();
    await until(() => player.state === 'playing');
    expect(player.frame).toBe(0);
    player.pause();
    player.setLoop({ from: 10, to: 40 });
    player.seek(59);
    player.play();
    await until(() => player.state === 'playing');
    expect(player.frame).toBe(10);
  });

  it('returns to the loop start on reaching the loop end', async () => {
    const { player, h, until } = playerWith([video('a', 0, 300)]);
    player.setLoop({ from: 10, to: 40 });
    player.seek(10);
    player.play();
    await until(() => player.state === 'playing');
    await h.tick(1.2);
    await until(() => player.state === 'playing');
    expect(player.frame).toBe(10);
    expect(player.state).toBe('playing');
  });

  it('pauses on the last frame at the end of the sequence', async () => {
    const { player, h, until } = playerWith([video('a', 0, 30)]);
    player.play();
    await until(() => player.state === 'playing');
    await h.tick(2);
    expect(player.state).toBe('paused');
    expect(player.frame).toBe(29);
  });

  it('fetches a still picture once, without a feed', async () => {
    const still = newMediaClip({ id: 's', start: 0, duration: 90, mediaId: 'still' });
    const { player, h, log, until, last } = playerWith([still]);
    player.play();
    await until(() => player.state === 'playing');
    for (let i = 0; i < 5; i += 1) await h.tick(1 / 30);
    expect(log.stills).toBe(1);
    expect(labelOf(last().get('s'))).toBe('still');
    expect(player.stats().layers).toEqual([]);
  });

  it('draws a paint only when its frame or pictures differ from the last drawn', async () => {
    const still = newMediaClip({ id: 's', start: 0, duration: 90, mediaId: 'still' });
    const { player, h, drawn, until } = playerWith([still]);
    player.play();
    await until(() => player.state === 'playing');
    for (let i = 0; i < 3; i += 1) await h.tick(1 / 30);
    expect(labelOf(drawn[drawn.length - 1].get('s'))).toBe('still');
    const before = drawn.length;
    const frame = player.frame;
    // animation frames faster than the sequence's: the second lands on the same frame
    await h.tick(0.001);
    expect(player.frame).toBe(frame);
    expect(drawn.length).toBe(before);
    await h.tick(1 / 30);
    expect(player.frame).toBeGreaterThan(frame);
    expect(drawn.length).toBe(before + 1);
  });

  it('counts the older of two frames decoded between paints as dropped', async () => {
    const { player, h, until } = playerWith([video('a', 0, 300)]);
    player.play();
    await until(() => player.state === 'playing');
    await h.tick(0.1);
    await h.tick(0.1);
    await h.tick(0.1);
    const [layer] = player.stats().layers;
    expect(layer.clipId).toBe('a');
    expect(layer.shown).toBeGreaterThan(0);
    expect(layer.dropped).toBeGreaterThan(0);
  });

  it('plays the picture on the system clock when the sound cannot start, and says so once', async () => {
    const cues: Cue[] = [];
    let stops = 0;
    const audio: PlayerAudio = {
      context: { currentTime: 0 },
      playing: 0,
      prepare: async () => {},
      start: (cue) => cues.push(cue),
      stop: () => {
        stops += 1;
      },
      resume: async () => false,
      heardTime: () => 0,
    };
    const { player, h, problems, until } = playerWith([video('a', 0, 300)], { audio });
    player.play();
    await until(() => player.state === 'playing');
    await h.tick(0.2);
    expect(player.stats().clock).toBe('system');
    expect(problems).toEqual([SOUND_CANNOT_PLAY]);
    expect(cues).toEqual([]);
    expect(stops).toBeGreaterThan(0);
    expect(player.frame).toBeGreaterThan(0);
  });

  it('follows the sound engine heard time when sound runs', async () => {
    let heard = 50;
    const cues: Cue[] = [];
    const audio: PlayerAudio = {
      context: { get currentTime() { return heard; } },
      playing: 1,
      prepare: async () => {},
      start: (cue) => cues.push(cue),
      stop: () => {},
      resume: async () => true,
      heardTime: () => heard,
    };
    const { player, h, until } = playerWith([video('a', 0, 300)], { audio });
    player.play();
    await until(() => player.state === 'playing');
    expect(cues[0]).toMatchObject({ startFrame: 0, startTime: 50.06, rate: 1 });
    // a paint before the sound is heard keeps the start frame up
    await h.tick(0);
    expect(player.frame).toBe(0);
    heard += 1.06;
    await h.tick(0);
    expect(player.frame).toBe(30);
    expect(player.stats().clock).toBe('audio');
    // the distance from the clock counts from the start on, within a frame
    expect(player.stats().syncMs).toBeLessThan(1000 / 30);
  });
});

describe('percentile95', () => {
  it.each([
    [[], 0],
    [[5], 5],
    [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20], 20],
    [[3, 1, 2], 3],
  ])('of %j is %d', (values, expected) => {
    expect(percentile95(values)).toBe(expected);
  });
});
