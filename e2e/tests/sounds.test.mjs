// The sound features in the real program: beat markers on a 120 BPM click track made by ffmpeg, ducking
// it under a synthesised whoosh, a sound effect kept as a WAV and placed on a free sound track, and a take
// from Chromium's fake microphone kept as a 24-bit WAV; every file is checked with ffprobe.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile, readdir, stat } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startEditorProject } from '../lib/editor-project.mjs';
import { waitFor } from '../lib/user-window.mjs';

const probe = (file) => JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-show_streams', '-show_format', file], { encoding: 'utf8' }));

describe('the sound features', () => {
  let opened;
  let page;
  let root;
  const saved = async () => {
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    return JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8')).sequences[0];
  };
  const clipOf = (sequence, mediaPath) => {
    const media = sequence.tracks.flatMap((t) => t.clips);
    return media.find((c) => c.mediaId === mediaPath);
  };
  const result = () => page.locator('.sound-tool-result').textContent();

  before(async () => {
    // A 10 ms burst of 1 kHz every half second from 0.25 s: 120 BPM.
    // Chromium's fake microphone: a steady tone with a beep.
    opened = await startEditorProject({
      project: 'Sounds',
      media: { 'clicks.wav': ['-f', 'lavfi', '-i', "aevalsrc='if(lt(mod(t-0.25+0.5,0.5),0.01),0.8*sin(2*PI*1000*t),0)':s=44100:d=12", '-c:a', 'pcm_s16le'] },
      env: { DURIRA_TEST_FAKE_MEDIA: '1' },
      startTimeout: 90000,
    });
    ({ page, root } = opened);
    await page.locator('.timeline-clip').first().waitFor();
  });

  // The sound tools sit in the inspector's Sound tab.
  const soundTab = () => page.getByRole('region', { name: 'Inspector', exact: true }).getByRole('tab', { name: 'Sound', exact: true }).click();

  after(() => opened?.close());

  test('the beats of a 120 BPM click track are marked every half second', async () => {
    await page.locator('.timeline-clip').first().click();
    await soundTab();
    await page.getByRole('button', { name: 'Mark the beats' }).click();
    await waitFor(async () => (await page.locator('.sound-tool-result').count()) > 0, { timeout: 60000, what: 'the beats' });
    assert.match(await result(), /^Marked \d+ beats at 120 BPM\.$/);
    const sequence = await saved();
    const clip = sequence.tracks.flatMap((t) => t.clips)[0];
    const fps = sequence.fps.numerator / sequence.fps.denominator;
    const frames = clip.markers.map((m) => m.frame);
    assert.ok(frames.length >= 20, `${frames.length} markers`);
    assert.ok(clip.markers.every((m) => m.label === 'Beat' && m.colour === 'info'));
    // Each marker is within a frame of a click (0.25 s + n × 0.5 s) and one half second after the last.
    for (const frame of frames) {
      const seconds = frame / fps;
      const off = Math.abs(seconds - 0.25 - Math.round((seconds - 0.25) / 0.5) * 0.5);
      assert.ok(off <= 1 / fps + 0.01, `a marker at ${seconds} s`);
    }
    frames.slice(1).forEach((f, i) => assert.equal(Math.round((f - frames[i]) / fps / 0.5), 1));

    await page.getByRole('combobox', { name: 'Mark' }).selectOption('4');
    await page.getByRole('button', { name: 'Mark the beats' }).click();
    await waitFor(async () => /bars/.test(await result()), { timeout: 60000, what: 'the bars' });
    const bars = clipOf(await saved(), clip.mediaId).markers;
    assert.ok(bars.every((m) => m.label === 'Bar'));
    assert.equal(bars.length, Math.ceil(frames.length / 4));
  });

  test('"Add Whoosh at the playhead" keeps a 48 kHz 16-bit stereo WAV on a free sound track', async () => {
    await page.getByRole('tab', { name: 'Audio' }).click();
    await page.getByRole('button', { name: 'Add Whoosh at the playhead' }).click();
    const status = page.locator('.sounds-status');
    await waitFor(async () => /^Added/.test((await status.textContent()) ?? ''), { timeout: 30000, what: 'the whoosh' });
    assert.match(await status.textContent(), /^Added Whoosh at [0-9:;.]+\.$/);
    const kept = (await readdir(path.join(root, 'media'))).filter((n) => n.startsWith('Whoosh'));
    assert.equal(kept.length, 1, kept.join(', '));
    const [stream] = probe(path.join(root, 'media', kept[0])).streams;
    assert.deepEqual([stream.codec_name, stream.sample_rate, stream.channels, Number(stream.duration_ts)], ['pcm_s16le', '48000', 2, 43200]);
    const sequence = await saved();
    const tracks = sequence.tracks.filter((t) => t.clips.some((c) => c.kind === 'media' && c.stream === 'audio'));
    assert.equal(tracks.length, 2, 'the whoosh went onto a track of its own, the clicks track being taken');
  });

  test('"Duck under the voice" lowers the clicks under the whoosh with volume keyframes', async () => {
    const clicks = page.locator('.timeline-clip').first();
    await clicks.click();
    await soundTab();
    await page.getByRole('button', { name: 'Duck under the voice' }).click();
    await waitFor(async () => /^Ducked|^Nothing/.test((await result()) ?? ''), { timeout: 60000, what: 'the ducking' });
    assert.match(await result(), /^Ducked under the other sounds, down to −\d+\.\d dB at most\.$/);
    const sequence = await saved();
    const clip = sequence.tracks.flatMap((t) => t.clips).find((c) => c.markers.length > 0);
    const volume = clip.keyframes.volume;
    assert.ok(volume.length >= 2);
    assert.ok(volume.some((k) => k.value[0] < 1));
  });

  test('a 3 s take from the fake microphone becomes "Voice-over 1.wav", 24-bit mono', async () => {
    await page.getByRole('tab', { name: 'Audio' }).click();
    await page.getByRole('tab', { name: 'Record' }).click();
    await page.getByRole('switch', { name: 'Count in 3, 2, 1' }).click();
    await page.getByRole('switch', { name: 'Play the timeline while recording' }).click();
    await page.getByRole('button', { name: 'Record' }).click();
    const status = page.locator('.sounds-record .sounds-status');
    await waitFor(async () => (await page.getByText(/^Recording /).count()) > 0 || (await status.count()) > 0, { timeout: 30000, what: 'the recording' });
    assert.equal(await status.count(), 0, await status.first().textContent().catch(() => ''));
    const began = Date.now();
    await page.getByText(/^Recording 0:(0[3-9]|[1-5]\d)$/).waitFor({ timeout: 60000 });
    const shown = Date.now();
    await page.getByRole('button', { name: 'Stop' }).click();
    console.log(`recording shown 0:03 after ${shown - began} ms, stopped after ${Date.now() - began} ms`);
    await waitFor(async () => (await status.count()) > 0, { timeout: 30000, what: 'the take' });
    const [, shownSeconds] = /^Recorded 0:(\d\d) at [0-9:;.]+ on Audio \d+\.$/.exec(await status.textContent()) ?? [];
    assert.ok(shownSeconds !== undefined, await status.textContent());
    const takes = (await readdir(path.join(root, 'media'))).filter((n) => n.startsWith('Voice-over'));
    assert.equal(takes.length, 1, takes.join(', '));
    const file = path.join(root, 'media', takes[0]);
    const { streams: [stream] } = probe(file);
    assert.deepEqual([stream.codec_name, stream.channels, stream.bits_per_sample], ['pcm_s24le', 1, 24]);
    const samples = Number(stream.duration_ts);
    const rate = Number(stream.sample_rate);
    assert.equal(Math.round(samples / rate), Number(shownSeconds));
    assert.ok(samples / rate >= 2.5, `${samples / rate} s`);
    assert.equal((await stat(file)).size, 44 + 3 * samples);
    const sequence = await saved();
    const fps = sequence.fps.numerator / sequence.fps.denominator;
    assert.ok(sequence.tracks.some((t) => t.clips.some((c) => c.stream === 'audio' && c.start === 0 && Math.abs(c.duration - (samples / rate) * fps) <= 1)));
    assert.match(takes[0], /^Voice-over 1\b/);
  });

  test('a sound-effect card dropped on a lane is kept, placed at the drop and selected', async () => {
    await page.evaluate(() => {
      const lanes = document.querySelector('.timeline-lanes');
      const box = lanes.getBoundingClientRect();
      const data = new DataTransfer();
      data.setData('application/x-durira-sound', JSON.stringify({ effect: 'pop' }));
      const at = { clientX: box.left + 200, clientY: box.top + 5, dataTransfer: data, bubbles: true, cancelable: true };
      lanes.dispatchEvent(new DragEvent('dragover', at));
      lanes.dispatchEvent(new DragEvent('drop', at));
    });
    await waitFor(async () => (await readdir(path.join(root, 'media'))).some((n) => n.startsWith('Pop')), { timeout: 30000, what: 'the dropped pop' });
    await waitFor(async () => (await page.locator('.timeline-clip-selected').count()) === 1, { what: 'the dropped clip selected' });
    // Saved until the document holds the pop: under load a save can take longer than `saved` waits.
    let pop;
    await waitFor(async () => {
      await saved();
      const document = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
      const media = document.media.find((m) => m.path.startsWith('media/Pop'));
      pop = media && document.sequences[0].tracks.flatMap((t) => t.clips).find((c) => c.mediaId === media.id);
      return Boolean(pop);
    }, { timeout: 30000, what: 'the saved pop' });
    const zoom = 2;
    assert.ok(Math.abs(pop.start - 200 / zoom) <= 1, `the pop starts at ${pop.start}`);
  });
});
