// Caption clips in the real program: a real SubRip file with a byte-order mark, CR LF line ends, tags,
// overlapping cues and a block without timing becomes one caption clip on a new Captions track; the
// transcript edits, splits and merges lines, each one undo step; the caption inspector restyles one
// caption or its whole track; the export dialog saves SRT and VTT files that ffmpeg reads as subtitles;
// a file over 16 MiB is refused with its size.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { savedProject } from '../lib/saved-project.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const SRT = [
  '1', '00:00:01,000 --> 00:00:02,000', '<i>Hello</i> there.', '',
  '2', 'this block lost its timing', '',
  '3', '00:00:02,500 --> 00:00:04,000', '{\\an8}Second <b>caption</b> here.', '',
  '4', '00:00:03,500 --> 00:00:05,000', 'Overlapping words.', '',
].join('\r\n');

describe('caption clips, the transcript and subtitle files', () => {
  let user;
  let durira;
  let page;
  let root;
  let sources;
  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');
  const saved = () => savedProject(page, root);
  const captionClips = async () => (await saved()).sequences[0].tracks.filter((t) => t.kind === 'caption').flatMap((t) => t.clips);
  const texts = async () => (await captionClips()).map((c) => c.text);
  const undo = () => page.getByRole('button', { name: 'Undo', exact: true }).click();
  const panel = () => page.locator('.captions-panel');
  const status = () => panel().getByRole('status').first();
  const transcript = () => panel().getByRole('list', { name: 'Transcript' });
  const inspector = () => page.getByRole('region', { name: 'Inspector', exact: true }).locator('.caption-inspector');
  const ffprobe = (file) => execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type,codec_name', '-of', 'csv=p=0', file], { encoding: 'utf8' }).trim();
  const cueTexts = (file) => execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-i', file, '-f', 'srt', '-'], { encoding: 'utf8' });

  before(async () => {
    user = await privateUser();
    sources = path.join(user.folders.base, 'sources');
    await mkdir(sources);
    await writeFile(path.join(sources, 'talk.srt'), '\uFEFF' + SRT);
    durira = await startDurira({ user });
    page = durira.page;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.getByRole('textbox', { name: 'Name' }).fill('Captions');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    root = path.join(user.videos, 'Durira Projects', 'Captions');
    await page.getByRole('tab', { name: 'Captions', exact: true }).click();
    await panel().getByRole('button', { name: 'Import SRT or VTT' }).waitFor();
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user.remove();
  });

  test('importing a SubRip file makes one caption clip on a new Captions track and says what was left out', async () => {
    await answerDialog(path.join(sources, 'talk.srt'));
    await panel().getByRole('button', { name: 'Import SRT or VTT' }).click();
    await waitFor(async () => (await status().textContent()) === 'talk.srt: 3 captions imported, and 1 block it could not read left out.',
      { timeout: 10000, what: 'the import message' });
    const project = await saved();
    const track = project.sequences[0].tracks[0];
    assert.deepEqual([track.kind, track.name, track.clips.length], ['caption', 'Captions', 1]);
    const clip = track.clips[0];
    assert.equal(clip.preset, 'trend-clean');
    assert.equal(clip.text, 'Hello there. Second caption here. Overlapping words.');
    assert.deepEqual([clip.start, clip.start + clip.duration], [30, 150]);
    for (let i = 1; i < clip.words.length; i += 1) assert.ok(clip.words[i].start >= clip.words[i - 1].end, JSON.stringify(clip.words));
  });

  test('the transcript edits a line as one undo step', async () => {
    await panel().getByRole('tab', { name: 'Transcript' }).click();
    const field = transcript().getByRole('textbox', { name: 'Words at 0:01.0' });
    assert.equal(await field.inputValue(), 'Hello there.');
    await field.fill('Hello  everyone.');
    await field.press('Enter');
    await waitFor(async () => (await texts())[0]?.startsWith('Hello everyone.'), { what: 'the edited words' });
    await undo();
    assert.ok((await texts())[0].startsWith('Hello there.'));
  });

  test('splitting at the cursor and merging back are one undo step each', async () => {
    const field = transcript().getByRole('textbox', { name: 'Words at 0:02.5' });
    await field.click();
    await field.press('Home');
    await transcript().getByRole('button', { name: 'Split the caption at the cursor' }).nth(1).click();
    await waitFor(async () => (await captionClips()).length === 2, { what: 'the split caption' });
    assert.deepEqual(await texts(), ['Hello there.', 'Second caption here. Overlapping words.']);

    await transcript().getByRole('button', { name: 'Merge with the next caption' }).click();
    await waitFor(async () => (await captionClips()).length === 1, { what: 'the merged caption' });
    assert.equal((await texts())[0], 'Hello there. Second caption here. Overlapping words.');
    await undo();
    assert.equal((await captionClips()).length, 2);
    await undo();
    assert.equal((await captionClips()).length, 1);
  });

  test('find and replace rewrites every match as one undo step', async () => {
    const find = panel().getByRole('group', { name: 'Find and replace' });
    await find.getByRole('textbox', { name: 'Find' }).fill('OVERLAPPING');
    await find.getByText('1 match', { exact: true }).waitFor();
    const replacement = find.getByRole('textbox', { name: 'Replace with' });
    await replacement.fill('Crossing');
    await replacement.press('Enter');
    await find.getByText('1 replaced.').waitFor();
    await waitFor(async () => (await texts())[0].endsWith('Crossing words.'), { what: 'the replaced word' });
    await undo();
    assert.ok((await texts())[0].endsWith('Overlapping words.'));
    await find.getByRole('textbox', { name: 'Find' }).fill('');
  });

  test('the caption inspector changes this caption or all on its track', async () => {
    const field = transcript().getByRole('textbox', { name: 'Words at 0:02.5' });
    await field.click();
    await field.press('Home');
    await transcript().getByRole('button', { name: 'Split the caption at the cursor' }).nth(1).click();
    await waitFor(async () => (await captionClips()).length === 2, { what: 'two captions' });
    await transcript().getByRole('link', { name: 'Go to 0:01.0' }).click();
    const words = inspector().getByRole('textbox', { name: 'Words' });
    await words.waitFor();
    assert.equal(await words.inputValue(), 'Hello there.');
    await inspector().getByText('Ctrl+Enter, or leaving the field, puts them on the video, timed by their length.').waitFor();

    const changes = inspector().getByRole('group', { name: 'Changes', exact: true });
    await changes.getByRole('button', { name: 'This caption' }).waitFor();
    await inspector().getByRole('group', { name: 'Size', exact: true }).getByRole('button', { name: 'Large', exact: true }).click();
    await waitFor(async () => (await captionClips()).map((c) => c.size).join() === 'lg,md', { what: 'one caption resized' });
    await changes.getByRole('button', { name: 'All 2 on its track' }).click();
    await inspector().getByRole('group', { name: 'Position', exact: true }).getByRole('button', { name: 'Top' }).click();
    await waitFor(async () => (await captionClips()).map((c) => c.placement).join() === 'top,top', { what: 'both captions moved' });
    await undo();
    assert.deepEqual((await captionClips()).map((c) => c.placement), ['bottom', 'bottom']);

    await words.fill('Hi everyone at once.');
    await words.press('Control+Enter');
    await waitFor(async () => (await captionClips())[0].words.length === 4, { what: 'the retimed words' });
    const first = (await captionClips())[0];
    assert.equal(first.text, 'Hi everyone at once.');
    assert.equal(first.words.at(-1).end, first.duration);
  });

  test('an override and its reset, and a style from the gallery, are one undo step each', async () => {
    await transcript().getByRole('link', { name: 'Go to 0:01.0' }).click();
    await inspector().getByRole('group', { name: 'Changes', exact: true }).getByRole('button', { name: 'This caption' }).click();
    const reset = inspector().getByRole('button', { name: 'Reset to the style' });
    assert.equal(await reset.isDisabled(), true);
    await inspector().getByRole('group', { name: 'Case', exact: true }).getByRole('button', { name: 'ABC', exact: true }).click();
    await waitFor(async () => (await captionClips())[0].style.case === 'upper', { what: 'the case override' });
    await reset.click();
    await waitFor(async () => (await captionClips())[0].style.case === null, { what: 'the reset' });
    await undo();
    assert.equal((await captionClips())[0].style.case, 'upper');

    await inspector().getByRole('region', { name: 'Style', exact: true }).getByRole('button', { name: 'Change' }).click();
    await inspector().getByRole('textbox', { name: 'Search caption styles' }).fill('karaoke');
    await inspector().getByRole('button', { name: /^Use Karaoke/ }).first().click();
    await waitFor(async () => (await captionClips())[0].preset !== 'trend-clean', { what: 'the chosen style' });
    const [chosen, other] = await captionClips();
    assert.match(chosen.preset, /karaoke/);
    assert.equal(chosen.style.case, null);
    assert.equal(other.preset, 'trend-clean');
    await undo();
    assert.equal((await captionClips())[0].preset, 'trend-clean');
  });

  test('the export dialog saves SRT and VTT files that ffmpeg reads as subtitles', async () => {
    await page.keyboard.press('Control+e');
    const dialog = page.getByRole('dialog', { name: 'Export' });
    const group = dialog.getByRole('group', { name: 'Captions', exact: true });
    await group.getByText("A subtitle file to upload beside the video. VTT keeps each word's time.").waitFor();
    for (const [kind, codec] of [['srt', 'subrip'], ['vtt', 'webvtt']]) {
      const target = path.join(sources, `out-${kind}`);
      await answerDialog(target);
      await group.getByRole('button', { name: `Save as ${kind.toUpperCase()}` }).click();
      const file = `${target}.${kind}`;
      await group.getByText(`Saved ${file}.`).waitFor();
      assert.equal(ffprobe(file), `${codec},subtitle`);
      const read = cueTexts(file).replace(/<[^>]*>/g, '');
      assert.match(read, /Hi everyone at once\./);
      assert.match(read, /Overlapping words\./);
    }
    const asked = (await readFile(path.join(user.dialogs, 'asked.jsonl'), 'utf8')).trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(asked.at(-1).defaultName, 'Captions.vtt');
    await page.keyboard.press('Escape');
  });

  test('a file over 16 MiB is refused with its size, and a file without words adds nothing', async () => {
    const big = path.join(sources, 'big.srt');
    await writeFile(big, Buffer.alloc(17 * 1024 * 1024, 'a'));
    await answerDialog(big);
    await panel().getByRole('button', { name: 'Import SRT or VTT' }).click();
    await waitFor(async () => (await status().textContent()) === `The file could not be read: the file is ${17 * 1024 * 1024} bytes, more than a subtitle file can be.`,
      { timeout: 10000, what: 'the size refusal' });
    const empty = path.join(sources, 'empty.vtt');
    await writeFile(empty, 'WEBVTT\n\n00:01.000 --> 00:02.000\n<b></b>\n');
    const before = (await captionClips()).length;
    await answerDialog(empty);
    await panel().getByRole('button', { name: 'Import SRT or VTT' }).click();
    await waitFor(async () => (await status().textContent()) === 'empty.vtt: the file has no words to caption.', { what: 'the no-words message' });
    assert.equal((await captionClips()).length, before);
  });
});
