// The offline mix and the preview's sound engine in the real program: WAV clips made by ffmpeg are imported
// into a project and read back through the media library; their mix is checked sample by sample against
// the decoded files under the clips' gains and chains, reversed and sped-up clips by their samples and
// pitch, and the engine plays them on the window's audio context.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFile, mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ffmpeg } from '../lib/media.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const mixScript = pageScript('mixEntry.ts');

// Page helpers over the open project: the media library's sound opener, files decoded by the context
// itself, and clips and sequences built from media names.
function installHelpers() {
  const m = globalThis.__mix;
  const session = () => m.store.getState().session;
  const fileName = (x) => x.path.split('/').pop();
  const media = (name) => session().project.media.find((x) => fileName(x).startsWith(name.replace('.wav', '')));
  globalThis.__t = {
    opener() {
      const s = session();
      const library = new m.MediaLibrary(s.media);
      return { library, open: m.librarySoundOpener(library, (id) => s.project.media.find((x) => x.id === id)) };
    },
    async decoded(name) {
      const reader = session().media;
      const file = media(name).path;
      const bytes = await reader.read(file, 0, await reader.size(file));
      const buffer = await new OfflineAudioContext(2, 1, 48000).decodeAudioData(bytes.slice().buffer);
      return [0, 1].map((c) => buffer.getChannelData(Math.min(c, buffer.numberOfChannels - 1)));
    },
    clip: (name, fields) => m.newMediaClip({ mediaId: media(name).id, stream: 'audio', ...fields }),
    sequence: (tracks) => m.newSequence('s', { tracks: tracks.map((clips, i) => ({ ...m.newTrack(`t${i}`, 'audio'), clips })) }),
  };
}

describe('the offline mix and the sound engine', () => {
  let user, durira, page, sources;

  before(async () => {
    user = await privateUser();
    sources = path.join(user.folders.base, 'sources');
    await mkdir(sources);
    const tone = (hz, seconds, seed) => ['-f', 'lavfi', '-i', `sine=frequency=${hz}:sample_rate=48000:duration=${seconds}`,
      '-f', 'lavfi', '-i', `anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=${seconds}:seed=${seed}`,
      '-filter_complex', '[0][1]amerge=inputs=2', '-ac', '2', '-c:a', 'pcm_s16le'];
    ffmpeg(tone(440, 3, 1), path.join(sources, 'first.wav'));
    ffmpeg(tone(660, 3, 2), path.join(sources, 'second.wav'));
    ffmpeg(tone(220, 3, 3), path.join(sources, 'voice.wav'));
    ffmpeg(['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000:duration=6', '-c:a', 'pcm_s16le'], path.join(sources, 'a440.wav'));
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', path.join(sources, 'first.wav')], { encoding: 'utf8' }));
    assert.deepEqual([probe.streams[0].channels, probe.streams[0].sample_rate], [2, '48000']);

    durira = await startDurira({ user });
    page = durira.page;
    await page.goto(`${durira.origin}/no-editor-here`);
    await page.evaluate(await mixScript);
    await page.evaluate(() => globalThis.__mix.store.getState().createProject('Sound'));
    const names = ['first.wav', 'second.wav', 'voice.wav', 'a440.wav'];
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(names.map((n) => path.join(sources, n))) + '\n');
    const kinds = await page.evaluate(async () => {
      const { store } = globalThis.__mix;
      await store.getState().importDialog();
      return store.getState().lastImport.map((o) => o.kind);
    });
    assert.deepEqual(kinds, ['added', 'added', 'added', 'added']);
    await page.evaluate(installHelpers);
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  test('two clips on two tracks mix to the sum of their samples under their gains, a third through its chain', async () => {
    const result = await page.evaluate(async () => {
      const { mixSequence, SoundChainProcessor, chainSettings } = globalThis.__mix;
      const t = globalThis.__t;
      const linear = { type: 'linear' };
      const enhance = [{ id: 'voice-1', type: 'voice-enhance', enabled: true, params: {} }];
      // 30 fps, so a frame is 1600 samples.
      const first = t.clip('first.wav', { id: 'a', start: 0, duration: 90, keyframes: { volume: [{ frame: 0, value: [0.2], easing: linear }, { frame: 45, value: [1], easing: linear }] } });
      const second = t.clip('second.wav', { id: 'b', start: 15, duration: 60, values: { volume: [0.5] } });
      const voice = t.clip('voice.wav', { id: 'c', start: 30, duration: 45, sourceIn: 6, values: { volume: [0.8] }, effects: enhance });
      const { library, open } = t.opener();
      const mix = await mixSequence(t.sequence([[first], [second], [voice]]), open);
      library.close();

      const [a, b, c] = await Promise.all(['first.wav', 'second.wav', 'voice.wav'].map((n) => t.decoded(n)));
      const chained = c.map((data) => data.slice(9600, 9600 + 72000));
      new SoundChainProcessor(chainSettings(enhance), 48000, 2).process(chained);
      const gainA = (k) => Math.min(1, 0.2 + (0.8 * k) / (45 * 1600));
      let worst = 0;
      let loudest = 0;
      for (let ch = 0; ch < 2; ch += 1) {
        for (let k = 0; k < 144000; k += 1) {
          let expected = a[ch][k] * gainA(k);
          if (k >= 24000 && k < 120000) expected += 0.5 * b[ch][k - 24000];
          if (k >= 48000 && k < 120000) expected += 0.8 * chained[ch][k - 48000];
          worst = Math.max(worst, Math.abs(mix.channels[ch][k] - expected));
          loudest = Math.max(loudest, Math.abs(expected));
        }
      }
      return { length: mix.channels[0].length, rate: mix.sampleRate, worst, loudest, loudness: mix.loudness.integrated, enhanced: Math.abs(chained[0][30000] - c[0][9600 + 30000]) };
    });
    assert.deepEqual([result.length, result.rate], [144000, 48000]);
    // The page's decoder and the context's scale 16-bit samples by 1/32767 and 1/32768: they differ by
    // less than half a 16-bit step, far below a sample out of place.
    assert.ok(result.worst < 2e-5, `mix and expected sum differ by up to ${result.worst}`);
    assert.ok(result.loudest > 0.2, `${result.loudest}`);
    assert.ok(result.enhanced > 1e-3, 'the chain changed the voice');
    assert.ok(result.loudness > -30 && result.loudness < 0, `${result.loudness}`);
  });

  test('a reversed clip plays its samples backwards; speed changes pitch unless the clip keeps it', async () => {
    const result = await page.evaluate(async () => {
      const { mixSequence } = globalThis.__mix;
      const t = globalThis.__t;
      const mixOf = async (clip) => {
        const { library, open } = t.opener();
        try {
          return (await mixSequence(t.sequence([[clip]]), open)).channels;
        } finally {
          library.close();
        }
      };
      // Rising zero crossings per second over the middle of the sound, and the quietest 50 ms block.
      const measure = (data) => {
        const middle = data.subarray(4800, data.length - 4800);
        const at = [];
        for (let k = 1; k < middle.length; k += 1) if (middle[k - 1] < 0 && middle[k] >= 0) at.push(k - 1 + middle[k - 1] / (middle[k - 1] - middle[k]));
        let quietest = Infinity;
        for (let k = 0; k + 2400 <= middle.length; k += 2400) {
          let sum = 0;
          for (let i = k; i < k + 2400; i += 1) sum += middle[i] * middle[i];
          quietest = Math.min(quietest, Math.sqrt(sum / 2400));
        }
        return { hz: ((at.length - 1) * 48000) / (at[at.length - 1] - at[0]), quietest, length: data.length };
      };

      const [a] = await t.decoded('first.wav');
      const [backwards] = await mixOf(t.clip('first.wav', { id: 'r', start: 0, duration: 60, sourceIn: 15, reversed: true }));
      let worst = 0;
      for (let k = 0; k < 96000; k += 1) worst = Math.max(worst, Math.abs(backwards[k] - a[119999 - k]));

      const curve = [{ frame: 0, speed: 0.5, slope: 0 }, { frame: 60, speed: 2, slope: 0 }];
      const speeds = {};
      for (const [name, fields] of Object.entries({
        rate: { speed: 2, keepPitch: false },
        pitch: { speed: 2, keepPitch: true },
        slow: { speed: 0.5, keepPitch: true },
        curve: { curve, keepPitch: true },
      })) {
        const [left] = await mixOf(t.clip('a440.wav', { id: name, start: 0, duration: 60, ...fields }));
        speeds[name] = measure(left);
      }
      return { worst, speeds };
    });
    assert.ok(result.worst < 1e-5, `the reversed clip differs by ${result.worst}`);
    const { rate, pitch, slow, curve } = result.speeds;
    assert.ok(Math.abs(rate.hz - 880) < 2, `speed 2 without keeping pitch: ${rate.hz} Hz`);
    for (const [name, heard] of [['pitch', pitch], ['slow', slow], ['curve', curve]]) {
      assert.ok(Math.abs(heard.hz - 440) < 2, `${name}: ${heard.hz} Hz`);
      // ffmpeg's sine is at 1/8 of full scale, an RMS of 0.0884 in every block; a gap or a doubled overlap would show.
      assert.ok(heard.quietest > 0.08 && heard.quietest < 0.097, `${name}: a 50 ms block at RMS ${heard.quietest}`);
    }
    assert.ok(rate.quietest > 0.08 && rate.quietest < 0.097);
  });

  test('a clip whose sound cannot be read, or a rate the context refuses, fails the mix with a sentence', async () => {
    const errors = await page.evaluate(async () => {
      const { mixSequence } = globalThis.__mix;
      const t = globalThis.__t;
      const { library, open } = t.opener();
      const failing = async () => {
        throw new Error('the file ended half-way');
      };
      const clip = t.clip('first.wav', { id: 'a', start: 0, duration: 30 });
      const messages = await Promise.all([
        mixSequence(t.sequence([[clip]]), failing).then(() => 'mixed', (e) => e.message),
        mixSequence(t.sequence([[clip]]), open, { sampleRate: 1000 }).then(() => 'mixed', (e) => e.message),
      ]);
      library.close();
      return messages;
    });
    assert.equal(errors[0], "A clip's sound could not be mixed (the file ended half-way).");
    assert.match(errors[1], /^Sound cannot be mixed at 1000 Hz \(.+\)\.$/);
  });

  test('the sound tools hear the mix: a clip measures as ffmpeg measures its file, and ducks only under other sound', async () => {
    const result = await page.evaluate(async () => {
      const { measureClip, duckUnder, soundPlan } = globalThis.__mix;
      const t = globalThis.__t;
      const { library, open } = t.opener();
      const fps = { numerator: 30, denominator: 1 };
      // Volume and an old loudness gain do not count in the measurement.
      const loudness = [{ id: 'loud-1', type: 'loudness', enabled: true, params: { target: -14, measured: -30, peak: -20 } }];
      const music = t.clip('first.wav', { id: 'music', start: 0, duration: 90, values: { volume: [0.5] }, effects: loudness });
      const [segment] = soundPlan(t.sequence([[music]]));
      const measured = await measureClip(segment, fps, open);
      const voice = t.clip('voice.wav', { id: 'voice', start: 30, duration: 30 });
      const plan = soundPlan(t.sequence([[music], [voice]]));
      const steps = [];
      const ducked = await duckUnder(plan, plan.find((s) => s.clipId === 'music'), fps, open, { onProgress: (f) => steps.push(f) });
      const alone = await duckUnder(soundPlan(t.sequence([[music]])), segment, fps, open);
      library.close();
      const lowest = Math.min(...ducked.map((p) => p.gain));
      return {
        integrated: measured.integrated,
        frames: ducked.map((p) => p.frame),
        lowest,
        before: ducked.filter((p) => p.frame < 30).every((p) => p.gain === 1),
        steps,
        alone,
      };
    });
    const ebur128 = spawnSync('ffmpeg', ['-hide_banner', '-nostats', '-nostdin', '-i', path.join(sources, 'first.wav'), '-af', 'ebur128', '-f', 'null', '-'], { encoding: 'utf8' }).stderr;
    const reference = Number(/^\s+I:\s+(-?[\d.]+) LUFS/m.exec(ebur128)[1]);
    assert.ok(Math.abs(result.integrated - reference) <= 0.1, `${result.integrated} against ffmpeg's ${reference}`);
    assert.ok(result.lowest < 0.9, `the music went down to ${result.lowest} at most`);
    assert.equal(result.before, true);
    assert.ok(result.frames.length >= 3 && result.frames[0] === 0 && result.frames.at(-1) === 89, `${result.frames}`);
    assert.deepEqual(result.steps, [1 / 3, 2 / 3, 1]);
    assert.deepEqual(result.alone, []);
  });

  test('the engine plays on the window: one chain node for the tooled clip, heard time at one second a second, stop leaves nothing', async () => {
    const result = await page.evaluate(async () => {
      const { SoundEngine, makeChainNode, soundPlan } = globalThis.__mix;
      const t = globalThis.__t;
      const enhance = [{ id: 'voice-1', type: 'voice-enhance', enabled: true, params: {} }];
      const sequence = t.sequence([
        [t.clip('first.wav', { id: 'a', start: 0, duration: 90 })],
        [t.clip('second.wav', { id: 'b', start: 0, duration: 90 })],
        [t.clip('voice.wav', { id: 'c', start: 0, duration: 90, effects: enhance })],
      ]);
      const context = new AudioContext({ sampleRate: 48000 });
      const { library, open } = t.opener();
      const chains = [];
      const failures = [];
      const engine = new SoundEngine(context, {
        open,
        chainFactory: (ctx, settings) => {
          chains.push(settings);
          return makeChainNode(ctx, settings);
        },
        onFailure: (f) => failures.push(String(f.error)),
      });
      const running = await engine.resume();
      await engine.prepare(soundPlan(sequence), 0, sequence.fps);
      engine.start({ startFrame: 0, startTime: context.currentTime + 0.05, rate: 1, fps: sequence.fps });
      await new Promise((r) => setTimeout(r, 300));
      const wall0 = performance.now();
      const heard0 = engine.heardFrame();
      const scheduled = engine.scheduled;
      await new Promise((r) => setTimeout(r, 1000));
      const heard1 = engine.heardFrame();
      const perSecond = (heard1 - heard0) / 30 / ((performance.now() - wall0) / 1000);
      const chainsMade = [...chains];
      const tooled = engine.voices.get('c');
      const chained = tooled.entry !== tooled.gain && engine.voices.get('a').entry === engine.voices.get('a').gain;

      // Stopping while the voices are being opened leaves none behind, then or later.
      const preparing = engine.prepare(soundPlan(sequence), 30, sequence.fps);
      engine.stop();
      await preparing;
      await new Promise((r) => setTimeout(r, 300));
      const after = { playing: engine.playing, scheduled: engine.scheduled };
      library.close();
      await context.close();
      return { running, chains: chainsMade, failures, scheduled, perSecond, chained, after };
    });
    assert.equal(result.running, true);
    assert.deepEqual(result.failures, []);
    assert.deepEqual(result.chains, [{ enhance: true, equaliser: null, gain: 0 }]);
    assert.equal(result.chained, true);
    assert.ok(result.scheduled >= 3, `${result.scheduled} buffer sources scheduled`);
    assert.ok(Math.abs(result.perSecond - 1) < 0.15, `heard time ran at ${result.perSecond} s a second`);
    assert.deepEqual(result.after, { playing: 0, scheduled: 0 });
  });
});
