// The Story's storyboard in the running program: a one-minute script is cut into scenes by the scene
// director and given painted pictures, on the page's studio host and the real net_fetch. Ollama stands in
// for the language model on 127.0.0.1 (its director's answer has a reversed range and leaves the last line
// out), and a local HTTPS server speaks OpenAI's picture format (no model or picture account can be had
// here). The pictures land whole in the project under names made safe from the model's text; a picture
// answer that is a web page ends the step in a sentence and keeps nothing half-made.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, readdir } from 'node:fs/promises';
import http from 'node:http';
import https from 'node:https';
import { tmpdir } from 'node:os';
import { crc32 } from 'node:zlib';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { answerJson as answer, closeServer, listenLocal, makeTestCertificate, readBody } from '../lib/local-servers.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const storyModules = pageScript('storyEntry.ts');

const SYLLABLES = ['ka', 'lo', 'mi', 'ne', 'ru', 'ta', 'vo', 'si', 'pe', 'du'];
const word = (n) => SYLLABLES[n % 10] + SYLLABLES[Math.floor(n / 10) % 10] + SYLLABLES[Math.floor(n / 100) % 10];
// 17 sentences of eight words: 136 words, a minute of narration.
const LINES = Array.from({ length: 17 }, (_, s) => {
  const run = Array.from({ length: 8 }, (_, k) => word(s * 8 + k));
  return `${run[0][0].toUpperCase()}${run[0].slice(1)} ${run.slice(1).join(' ')}.`;
});
const SCRIPT = `${LINES.slice(0, 9).join(' ')}\n${LINES.slice(9).join(' ')}`;
const EVIL = `../../etc/passwd\u0000/${'x'.repeat(300)}`;

const chatReply = (body, content) => ({
  id: 'chatcmpl-e2e', object: 'chat.completion', created: 1765929600, model: body.model,
  choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }],
  usage: { prompt_tokens: 120, completion_tokens: 80, total_tokens: 200 },
});

// The director groups the lines in pairs, two pictures each; the pair 2-3 comes reversed and line 16 is left out.
function storyboard(user) {
  const lines = [...user.matchAll(/^\[(\d+)\] /gm)].length;
  const scenes = [];
  for (let from = 0; from + 1 < lines; from += 2) {
    const pictures = [`wide shot of scene ${from} at dawn`, `close-up of scene ${from} at noon`];
    if (from === 0) pictures[0] = EVIL;
    scenes.push({ from: from === 2 ? 3 : from, to: from === 2 ? 2 : from + 1, pictures, search_queries: ['sky'], mood: 'inspirational' });
  }
  return { scenes };
}

function ollamaServer(seen) {
  return http.createServer(async (request, response) => {
    if (request.method === 'GET' && request.url === '/v1/models') {
      return answer(response, 200, { object: 'list', data: [{ id: 'qwen3:4b', object: 'model', created: 1765929600, owned_by: 'library' }] });
    }
    const body = JSON.parse(await readBody(request));
    const [system, user] = [body.messages[0].content, body.messages[1].content];
    seen.push({ system, user, body });
    if (system.startsWith('You are a video director')) return answer(response, 200, chatReply(body, JSON.stringify(storyboard(user))));
    const scenes = [...user.matchAll(/^Scene (\d+) - write (\d+) new picture/gm)].map(([, index, n]) => ({
      index: Number(index), pictures: Array.from({ length: Number(n) }, (_, k) => `medium shot ${k} of scene ${index} at dusk`),
    }));
    return answer(response, 200, chatReply(body, JSON.stringify({ scenes })));
  });
}

// The picture with a text chunk naming `n` after its header, so that every answer is a file of its own.
function numbered(picture, n) {
  const data = Buffer.from(`Comment\0picture ${n}`, 'latin1');
  const chunk = Buffer.alloc(12 + data.length);
  chunk.writeUInt32BE(data.length, 0);
  chunk.write('tEXt', 4, 'latin1');
  data.copy(chunk, 8);
  chunk.writeUInt32BE(crc32(chunk.subarray(4, 8 + data.length)), 8 + data.length);
  return Buffer.concat([picture.subarray(0, 33), chunk, picture.subarray(33)]);
}

function openAiServer(certificate, picture, seen) {
  return https.createServer({ key: certificate.key, cert: certificate.cert }, async (request, response) => {
    const body = JSON.parse(await readBody(request));
    seen.push({ path: request.url, authorization: request.headers.authorization, body });
    if (body.prompt.startsWith('HTML')) {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      return response.end('<html><body>Sign in to this network first</body></html>');
    }
    answer(response, 200, { created: 1765929600, data: [{ b64_json: numbered(picture, seen.length).toString('base64') }] });
  });
}

describe('the storyboard with painted pictures', () => {
  const ollamaSeen = [];
  const openAiSeen = [];
  let user, durira, ollama, openAi, root, files;
  const act = (work, arg) => durira.page.evaluate(work, arg);
  const saved = async () => {
    await act(() => globalThis.__story.store.getState().session.save());
    return JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
  };

  before(async () => {
    files = await mkdtemp(path.join(tmpdir(), 'durira-story-'));
    const png = path.join(files, 'picture.png');
    execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i', 'color=c=navy:size=1024x1536', '-frames:v', '1', png]);
    const certificate = makeTestCertificate(files, ['api.openai.com']);
    ollama = ollamaServer(ollamaSeen);
    openAi = openAiServer(certificate, await readFile(png), openAiSeen);
    await listenLocal(ollama, 11434);
    const port = await listenLocal(openAi, 0);
    user = await privateUser();
    durira = await startDurira({ user, env: { DURIRA_TEST_CA_FILE: certificate.ca, DURIRA_TEST_CONNECT_TO: `api.openai.com:443:127.0.0.1:${port}` } });
    assert.equal((await durira.call('vault_set', { account: 'openai', secret: 'sk-test-story-pictures' })).value, null);
    await durira.page.goto(`${durira.origin}/no-editor-here`);
    await act(await storyModules);
    root = await act(async () => {
      await globalThis.__story.store.getState().createProject('Story board');
      return globalThis.__story.store.getState().session.root;
    });
  });

  after(async () => {
    await durira?.call('vault_delete', { account: 'openai' }).catch(() => {});
    await durira?.close().catch(() => {});
    for (const server of [ollama, openAi]) if (server) await closeServer(server);
    await user?.remove();
  });

  let board, painted;

  test('a minute of script becomes scenes that cover every line once, with 24 pictures planned', async () => {
    board = await act((ask) => globalThis.__story.board(ask), { writer: 'ollama', script: SCRIPT, seconds: 60, look: 'cosmos', pacing: 'balanced', shape: '9:16' });
    assert.equal(board.failure, undefined, board.failure);
    const director = ollamaSeen.find((s) => s.system.startsWith('You are a video director'));
    assert.match(director.user, /^\[16\] /m);
    assert.match(director.user, /^SCENE BUDGET: about 15 scenes, averaging 4s of narration each\./m);
    assert.match(director.user, /^PICTURES: this video is a sequence of painted pictures in this style: space and science made visible/m);
    assert.match(director.user, /a new picture about every 6 spoken words of its lines \(about every 2\.5 seconds\)/);
    assert.equal(director.body.response_format.json_schema.name, 'storyboard');

    const { scenes, plan } = board;
    assert.equal(scenes.map((s) => s.narration).join(' '), LINES.join(' '));
    assert.equal(scenes[1].narration, `${LINES[2]} ${LINES[3]}`);
    // Line 16 was left out: a scene of its own with the scene before's visual and no pictures of its own.
    assert.equal(scenes.at(-1).narration, LINES[16]);
    assert.equal(scenes.at(-1).visualPrompt, scenes.at(-2).visualPrompt);
    assert.deepEqual(scenes.map((s) => s.sceneIndex), scenes.map((_, i) => i));
    // 18 prompts for a budget of 24: the scenes short of theirs were asked for more.
    const more = ollamaSeen.find((s) => s.system.startsWith('You write prompts for an image model'));
    assert.match(more.user, /^Scene 0 - write 1 new picture\(s\)\.$/m);
    assert.equal(more.body.temperature, 0.8);
    assert.equal(plan.budget, 24);
    assert.equal(plan.pictures.length, 24);
    assert.equal(plan.shortfall, 0);
    assert.equal(scenes.reduce((n, s) => n + s.picturePrompts.length, 0), 24);
  });

  test('the pictures are painted at the shape’s size, kept whole in the project under safe names', async () => {
    const scenes = board.scenes.map((s) => ({ ...s, pictures: [] }));
    const result = await act((args) => globalThis.__story.paint(...args), [scenes, 'cosmos', 'openai', '9:16']);
    assert.equal(result.failure, undefined, result.failure);
    painted = result.scenes;
    assert.equal(result.painted.length, 24);
    assert.deepEqual(result.dropped, []);
    assert.equal(openAiSeen.length, 24);
    const art = board.look.art_prompt;
    for (const asked of openAiSeen) {
      assert.equal(asked.path, '/v1/images/generations');
      assert.equal(asked.authorization, 'Bearer sk-test-story-pictures');
      assert.equal(asked.body.size, '1024x1536'); // the listed size nearest 960 × 1680
      assert.ok(asked.body.prompt.endsWith(`. ${art}`), asked.body.prompt);
    }
    assert.deepEqual(result.scenes.map((s) => s.pictures.length), board.scenes.map((s) => s.picturePrompts.length));

    const media = (await saved()).media;
    assert.equal(media.length, 24);
    const names = await readdir(path.join(root, 'media'));
    assert.equal(names.length, 24);
    for (const item of media) {
      assert.match(item.path, /^media\/Scene \d+ - [^/\\]+-[0-9a-f]{12}\.png$/, item.path);
      assert.ok(!item.path.includes(String.fromCharCode(0)), item.path);
      assert.ok(!item.path.slice('media/'.length).split('/').includes('..'), item.path);
    }
    const evil = media.find((m) => m.path.startsWith('media/Scene 1 - .._'));
    assert.ok(evil, media.map((m) => m.path).join('\n'));
    assert.match(evil.path, /^media\/Scene 1 - \.\._\.\._etc_passwd__x{14}-[0-9a-f]{12}\.png$/);
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', path.join(root, evil.path)], { encoding: 'utf8' }));
    assert.deepEqual([probe.streams[0].codec_name, probe.streams[0].width, probe.streams[0].height], ['png', 1024, 1536]);
  });

  test('a picture answer that is a web page ends the step in a sentence, and the project keeps only whole pictures', async () => {
    const before = (await saved()).media.length;
    const scene = { ...board.scenes[0], picturePrompts: ['HTML please, a lighthouse'], pictures: [] };
    const result = await act((args) => globalThis.__story.paint(...args), [[scene], 'cosmos', 'openai', '9:16']);
    assert.match(result.failure, /^OpenAI's answer could not be read \(.*\)\. Try again\.$/);
    assert.equal((await saved()).media.length, before);
    assert.deepEqual(await readdir(path.join(root, '.durira', 'incoming')).catch(() => []), []);
  });
  test('the painted story lands as one batch "Add a story" with its tracks, captions and markers, and one undo removes it', async () => {
    const before = (await saved()).sequences[0];
    const scenes = painted.map((s) => ({ ...s, candidates: [], chosen: null }));
    const added = await act((ask) => globalThis.__story.add(ask), { scenes, look: 'cosmos', seconds: 60, shape: '9:16', soundEffects: true });
    assert.equal(added.failure, undefined, added.failure);
    assert.equal(added.label, 'Add a story');
    // The take and the sound design are kept as media first; the timeline changes in one step.
    assert.equal(added.stepsAfter, added.stepsBeforeBatch + 1);
    const project = await saved();
    const sequence = project.sequences[0];
    assert.deepEqual([sequence.width, sequence.height, sequence.aspect], [1080, 1920, '9:16']);
    const story = sequence.tracks.filter((t) => t.id.startsWith('story-'));
    assert.deepEqual(story.map((t) => t.name), ['Captions', 'Story look', 'Story', 'Story scenes', 'Voice', 'Sound effects']);
    assert.deepEqual(sequence.tracks.slice(0, story.length).map((t) => t.id), story.map((t) => t.id));
    assert.equal(story[3].hidden, true);
    assert.equal(sequence.markers.length, scenes.length);
    assert.deepEqual(sequence.markers.slice(0, 2).map((m) => [m.label, m.colour]), [['Scene 1', 'accent'], ['Scene 2', 'accent']]);
    const captions = story[0].clips;
    assert.equal(captions.length, scenes.length);
    assert.equal(captions[0].text, scenes[0].narration);
    assert.ok(captions.every((c) => c.words.length > 0));
    const video = story[2].clips;
    const pictures = new Set(scenes.flatMap((s) => s.pictures));
    assert.ok(video.every((c) => pictures.has(c.mediaId)), 'every shot shows a painted picture');
    assert.ok(video.every((c) => c.keyframes.scale.length >= 1 && c.effects.some((e) => e.type === 'story-grade')));
    const end = Math.max(...video.map((c) => c.start + c.duration));
    assert.equal(end, story[4].clips[0].duration);
    assert.equal(end, 1800);
    const sound = project.media.find((m) => m.path.startsWith('media/Story sound design'));
    assert.ok(sound, 'the sound design is in the project');
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', path.join(root, sound.path)], { encoding: 'utf8' })).streams[0];
    assert.deepEqual([probe.codec_name, Number(probe.sample_rate), probe.channels, Math.round(Number(probe.duration))], ['pcm_s16le', 48000, 1, 60]);

    await act(() => globalThis.__story.store.getState().session.history.undo());
    const undone = (await saved()).sequences[0];
    assert.deepEqual(undone.tracks, before.tracks);
    assert.deepEqual(undone.markers, before.markers);
    assert.deepEqual([undone.width, undone.height], [before.width, before.height]);
  });

  test('a 25 fps sequence or a take removed before adding ends in its sentence with the timeline unchanged', async () => {
    const scenes = painted.slice(0, 2).map((s) => ({ ...s, candidates: [], chosen: null }));
    const before = (await saved()).sequences[0];
    const wrongRate = await act((ask) => globalThis.__story.add(ask), { scenes, look: 'cosmos', seconds: 8, shape: '9:16', soundEffects: false, sequence: { fps: { numerator: 25, denominator: 1 } } });
    assert.equal(wrongRate.failure, 'A story is cut at 30 frames a second, and this sequence runs at 25.00.');
    const noTake = await act((ask) => globalThis.__story.add(ask), { scenes, look: 'cosmos', seconds: 8, shape: '9:16', soundEffects: false, dropTake: true });
    assert.equal(noTake.failure, "The story's voice is not in the project: make it again.");
    const after = (await saved()).sequences[0];
    assert.deepEqual(after.tracks, before.tracks);
    assert.deepEqual(after.markers, before.markers);
  });
});
