// The sound-chain worklet in the real program's page: a real WAV clip made by ffmpeg, played through the
// "durira-sound-chain" node in an offline context, against the same chain run directly on its samples.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const soundScript = pageScript('soundEntry.ts');

describe('the sound-chain worklet', () => {
  let user, durira, page, scratch, clip;

  before(async () => {
    scratch = await mkdtemp(path.join(tmpdir(), 'durira-sound-'));
    const wav = path.join(scratch, 'voice.wav');
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=220:sample_rate=48000:duration=2',
      '-f', 'lavfi', '-i', 'anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=2:seed=7',
      '-filter_complex', '[0][1]amerge=inputs=2', '-ac', '2', '-c:a', 'pcm_s16le', wav]);
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', wav], { encoding: 'utf8' }));
    assert.deepEqual([probe.streams[0].channels, probe.streams[0].sample_rate], [2, '48000']);
    clip = (await readFile(wav)).toString('base64');
    user = await privateUser();
    durira = await startDurira({ user });
    page = durira.page;
    await page.evaluate(await soundScript);
  });

  after(async () => {
    await durira?.browser.close().catch(() => {});
    if (durira?.child.exitCode === null) await durira.stop();
    await user?.remove();
    await rm(scratch, { recursive: true, force: true });
  });

  test('a clip played through the chain node sounds as the chain run on its samples', async () => {
    const result = await page.evaluate(async (base64) => {
      const { SoundChainProcessor, chainSettings, makeChainNode } = globalThis.__sound;
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const settings = chainSettings([
        { id: 'voice-1', type: 'voice-enhance', enabled: true, params: {} },
        { id: 'eq-1', type: 'equaliser', enabled: true, params: { preset: 'voice-clarity', b1: -6, b2: -2, b3: 1, b4: 4, b5: 2 } },
        { id: 'loud-1', type: 'loudness', enabled: true, params: { target: -14, measured: -20, peak: -3 } },
      ]);
      const context = new OfflineAudioContext(2, 96000, 48000);
      const buffer = await context.decodeAudioData(bytes.buffer);
      const chain = await makeChainNode(context, settings);
      const source = new AudioBufferSourceNode(context, { buffer });
      source.connect(chain.input);
      chain.output.connect(context.destination);
      source.start(0);
      const rendered = await context.startRendering();

      const direct = [0, 1].map((c) => buffer.getChannelData(c).slice());
      new SoundChainProcessor(settings, 48000, 2).process(direct);
      let difference = 0;
      let changed = 0;
      for (const c of [0, 1]) {
        const heard = rendered.getChannelData(c);
        for (let k = 0; k < heard.length; k += 1) {
          difference = Math.max(difference, Math.abs(heard[k] - direct[c][k]));
          changed = Math.max(changed, Math.abs(heard[k] - buffer.getChannelData(c)[k]));
        }
      }
      return { difference, changed, gain: settings.gain };
    }, clip);
    assert.equal(result.gain, 1.5);
    assert.ok(result.changed > 0.05, `the chain changed the clip by at most ${result.changed}`);
    assert.ok(result.difference < 1e-6, `worklet and direct chain differ by ${result.difference}`);
  });

  test('a failed module load is forgotten and the next request loads it', async () => {
    const result = await page.evaluate(async () => {
      const { makeChainNode } = globalThis.__sound;
      const context = new OfflineAudioContext(2, 128, 48000);
      const settings = { enhance: false, equaliser: null, gain: 6 };
      const failed = await makeChainNode(context, settings, '/assets/no-such-worklet.js').then(() => 'made', (e) => e.name);
      const chain = await makeChainNode(context, settings);
      const again = await makeChainNode(context, settings);
      chain.disconnect();
      again.disconnect();
      return { failed, made: chain.input instanceof AudioWorkletNode && again.input !== chain.input };
    });
    assert.equal(result.failed, 'AbortError');
    assert.equal(result.made, true);
  });

  test('a stopped chain node plays nothing more', async () => {
    const peaks = await page.evaluate(async () => {
      const { makeChainNode } = globalThis.__sound;
      const context = new OfflineAudioContext(2, 48000, 48000);
      const chain = await makeChainNode(context, { enhance: false, equaliser: null, gain: 0 });
      const source = new ConstantSourceNode(context, { offset: 0.5 });
      source.connect(chain.input);
      chain.output.connect(context.destination);
      source.start(0);
      context.suspend(0.25).then(() => {
        chain.input.port.postMessage('stop');
        return context.resume();
      });
      const rendered = await context.startRendering();
      const data = rendered.getChannelData(1);
      const peak = (from, to) => data.subarray(from, to).reduce((m, x) => Math.max(m, Math.abs(x)), 0);
      return { before: peak(0, 12000), after: peak(24000, 48000) };
    });
    assert.equal(peaks.before, 0.5);
    assert.equal(peaks.after, 0);
  });
});
