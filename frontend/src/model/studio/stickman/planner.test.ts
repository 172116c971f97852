import { describe, expect, it } from 'vitest';
import { pyJoinSplit, type PyValue } from '../../py';
import { readDirection } from './director';
import { lookNamed, paceNamed } from './directorLooks';
import { MOTION_MANIFEST, MotionPack } from './motionPack';
import {
  TITLED_POINTS_NOTE, VERTICAL_NOTE, WIDE_NOTE, applyDirection, chunkSystem, coverScript, languageNote, mostChunkScenes, piecesOf, plainScenes, planUsage,
  plannerPrompt, rationTitles, readChunkAnswer,
} from './planner';
import { PlanReport, type Scene, readScene } from './scene';

const pack = new MotionPack(MOTION_MANIFEST, new Map());
const words = (n: number, from = 0) => Array.from({ length: n }, (_, k) => `word${from + k}`).join(' ');
const sceneValue = (narration: string, extra: Record<string, PyValue> = {}): PyValue => ({
  narration, duration_seconds: 4, background: 'street', location: 'a street',
  characters: [{ id: 'hero', action: 'walk', start: 0, end: 4, x: 0.4, y: 0.95, scale: 0.6 }, { id: 'pal', action: 'idle', start: 0, end: 4, x: 0.7, y: 0.95, scale: 0.5 }],
  ...extra,
});
const scene = (narration: string, extra: Record<string, PyValue> = {}) => readScene(sceneValue(narration, extra), 0, pack)!;
const cover = (scenes: Scene[], script: string, maxSceneWords = 46) => coverScript(scenes, script, { catalogue: pack, maxSceneWords });
const joined = (scenes: Scene[]) => scenes.map((s) => s.narration).join(' ');

describe('reading a chunk answer', () => {
  const scenes = (n: number) => Array.from({ length: n }, (_, i) => ({ narration: `s${i}`, duration_seconds: 2 }));

  it('limits a chunk to max(4, a quarter of its words + 2) scenes', () => {
    expect([mostChunkScenes(0), mostChunkScenes(8), mostChunkScenes(20), mostChunkScenes(112.5)]).toEqual([4, 4, 7, 30]);
    expect(readChunkAnswer(JSON.stringify(scenes(9)), 20)).toEqual({ reason: '9 scenes for a 20-word chunk is not a plan' });
    expect(readChunkAnswer(JSON.stringify(scenes(7)), 20)).toEqual({ scenes: scenes(7), salvaged: false });
  });

  it.each([
    ['a fenced array', `\`\`\`json\n${JSON.stringify(scenes(2))}\n\`\`\``, scenes(2), false],
    ['an array inside prose', `Sure! ${JSON.stringify(scenes(2))} Enjoy.`, scenes(2), false],
    ['an object with scenes', JSON.stringify({ scenes: scenes(3) }), scenes(3), false],
    ['an array of objects and other values', JSON.stringify([1, 'x', ...scenes(2)]), scenes(2), false],
    ['a cut-off array', JSON.stringify(scenes(3)).slice(0, -12), scenes(2), true],
    ['a cut-off object with scenes', JSON.stringify({ scenes: [{ duration_seconds: 1 }, ...scenes(2)] }).slice(0, -12), [{ duration_seconds: 1 }, ...scenes(1)], true],
  ])('reads %s', (_, text, values, salvaged) => {
    expect(readChunkAnswer(text, 40)).toEqual({ scenes: values, salvaged });
  });

  it.each([
    ['prose', 'I would stage it with two figures.'],
    ['lists nested 10,000 deep', `${'['.repeat(10000)}${']'.repeat(10000)}`],
    ['objects nested 10,000 deep', `[${'{"narration":'.repeat(10000)}1${'}'.repeat(10000)}]`],
    ['a cut-off reply nested 10,000 deep', `{"scenes": [${'{"narration": ['.repeat(10000)}`],
  ])('finds no JSON in %s', (_, text) => {
    expect(readChunkAnswer(text, 40)).toEqual({ reason: 'no JSON in the reply' });
  });
});

describe('the chunk requests\' system text', () => {
  it('lists the actions with their kinds and aims for the pace\'s scene seconds', () => {
    const prompt = plannerPrompt(pack, paceNamed('fast'));
    expect(prompt.startsWith('You are a storyboard artist for viral stick-figure animation')).toBe(true);
    expect(prompt).toContain('Return ONLY a JSON array. No prose, no markdown fence.');
    expect(prompt).toContain('\n- walk: steady forward walk (loops — good for any duration)\n');
    expect(prompt).toContain('\n- jump_forward: running jump across a gap (travels)\n');
    expect(prompt).toContain('\n- punch: throwing a single punch\n');
    expect(prompt).toContain('Each scene is 0-20 seconds. Aim for 2-4.5.');
    expect(plannerPrompt(pack, paceNamed('slow'))).toContain('Aim for 6-10.');
  });

  it.each([
    ['9:16', VERTICAL_NOTE, WIDE_NOTE],
    ['16:9', WIDE_NOTE, VERTICAL_NOTE],
    ['1:1', null, null],
  ])('adds the frame note for %s', (aspect, note, not) => {
    const system = chunkSystem({ catalogue: pack, pace: paceNamed('balanced'), aspect, titledPoints: false, look: null, directorBlock: null });
    if (note) expect(system).toContain(note);
    if (not) expect(system).not.toContain(not);
    if (!note) expect(system).not.toMatch(/THIS VIDEO IS/);
  });

  it('follows with the list, pace, look, language and director notes in order', () => {
    const direction = readDirection(JSON.stringify({ cast: [{ id: 'hero', role: 'r' }] }), ['a.']).direction!;
    const system = chunkSystem({ catalogue: pack, pace: paceNamed('fast'), aspect: '9:16', titledPoints: true, look: lookNamed('psych_paper'), language: 'fr', directorBlock: '\nDIRECTOR' });
    const at = ['THIS VIDEO IS VERTICAL', TITLED_POINTS_NOTE, 'PACE: FAST.', 'THE LOOK OF THIS VIDEO: PSYCHOLOGY PAPER.\n- Psychology explainer on cream paper.', '- Prefer these backgrounds, in this order of fit: paper, room, street.', 'THE NARRATION IS IN FRENCH.', 'DIRECTOR'].map((t) => system.indexOf(t));
    expect(at.every((i, k) => i > 0 && (k === 0 || i > at[k - 1]))).toBe(true);
    expect(direction.cast[0]).toMatchObject({ hair: 'short', accessory: 'none', build: 'adult' });
    expect(chunkSystem({ catalogue: pack, pace: paceNamed('balanced'), titledPoints: false, look: lookNamed('midnight_classic'), directorBlock: null })).not.toContain('Prefer these backgrounds');
  });

  it.each([
    ['en', null],
    ['en-GB', null],
    ['de', '- Write every caption (title) in German, uppercase.'],
    ['pt-BR', '- Write every caption (title) in Portuguese, uppercase.'],
    ['ja', '- Write every caption (title) in Japanese, in normal script (this language has no capital letters).'],
  ])('writes the language note for %s', (code, line) => {
    const note = languageNote(code);
    if (line === null) expect(note).toBeNull();
    else expect(note!.split('\n')).toContain(line);
  });
});

describe('the script cover', () => {
  it('keeps scenes that speak the script as they are', () => {
    const script = `${words(10)}. ${words(10, 10)}.`;
    const [out, stats] = cover([scene(`${words(10)}.`), scene(`${words(10, 10)}.`)], script);
    expect(out.map((s) => s.narration)).toEqual([`${words(10)}.`, `${words(10, 10)}.`]);
    expect(stats).toEqual({ scenes_in: 2, coverage: 1, gaps: 0, gap_words: 0, invented: 0, rewritten: 0, split: 0, scenes_out: 2 });
  });

  it('rewrites a paraphrase to the script\'s words, its times stretched and word indexes mapped', () => {
    const script = 'The young woman finally walked into the quiet office at nine. Then the phone rang.';
    const paraphrase = scene('The woman finally walked into her office. Then the phone rang.', {
      characters: [{ id: 'hero', action: 'walk', start: 0, end: 2, x: 0.4, y: 0.95, scale: 0.6, word_index: 3 }, { id: 'hero', action: 'idle', start: 2, end: 4, x: 0.4, y: 0.95, scale: 0.6, word_index: 5 }],
    });
    const [out, stats] = cover([paraphrase], script);
    expect(out).toHaveLength(1);
    expect(out[0].narration).toBe(script);
    expect(out[0].duration_seconds).toBeCloseTo(15 / 2.5, 9);
    const beats = out[0].characters.filter((b) => b.word_index >= 0).map((b) => b.word_index);
    // "walked" (3) is the script's word 4; "her" (5) has no match and takes the place of "into" (4 → 5).
    expect(beats).toEqual([4, 5]);
    expect(out[0].characters.at(-1)!.end).toBeCloseTo(6, 9);
    expect(stats).toMatchObject({ rewritten: 1, invented: 0, gaps: 0 });
  });

  it('drops a scene about words that are not in the script', () => {
    const script = `${words(12)}.`;
    const [out, stats] = cover([scene(`${words(12)}.`), scene('Dragons circled the burning castle all night long.')], script);
    expect(joined(out)).toBe(script);
    expect(stats).toMatchObject({ scenes_in: 2, invented: 1, scenes_out: 1 });
  });

  it('stages 12 words no scene covers as plain scenes in their place, like the scene before', () => {
    const script = `${words(8)}. ${words(12, 100)}. ${words(8, 200)}.`;
    const report = new PlanReport();
    const [out, stats] = coverScript([scene(`${words(8)}.`), scene(`${words(8, 200)}.`)], script, { catalogue: pack, maxSceneWords: 46, report });
    expect(out.map((s) => s.narration)).toEqual([`${words(8)}.`, `${words(12, 100)}.`, `${words(8, 200)}.`]);
    expect(out.map((s) => s.index)).toEqual([0, 1, 2]);
    expect(out[1]).toMatchObject({ background: 'street', location: 'a street', camera: 'static', caption: '' });
    expect(new Set(out[1].characters.map((b) => `${b.character_id} ${b.action} ${b.x}`))).toEqual(new Set(['hero idle 0.4']));
    expect(stats).toMatchObject({ gaps: 1, gap_words: 12, invented: 0, scenes_out: 3 });
    expect(stats.coverage).toBeCloseTo(16 / 28, 3);
  });

  it('uses the gap\'s planned scenes when the model staged it again', () => {
    const script = `${words(8)}. ${words(12, 100)}.`;
    const planned = [scene(`${words(12, 100)}.`, { caption: 'AGAIN' })];
    const [out] = coverScript([scene(`${words(8)}.`)], script, { catalogue: pack, maxSceneWords: 46, plannedGaps: new Map([[0, planned]]) });
    expect(out.map((s) => s.caption)).toEqual(['', 'AGAIN']);
  });

  it('absorbs fewer than 10 unmatched words into the scene before them', () => {
    const script = `Intro words here. ${words(10)}. Some missed words. ${words(10, 50)}. The end.`;
    const [out, stats] = cover([scene(`${words(10)}.`), scene(`${words(10, 50)}.`)], script);
    expect(out.map((s) => s.narration)).toEqual([`Intro words here. ${words(10)}. Some missed words.`, `${words(10, 50)}. The end.`]);
    expect(stats).toMatchObject({ gaps: 0, rewritten: 2 });
  });

  it('stages a script no scene speaks as plain scenes, even a short one', () => {
    const [out, stats] = cover([scene('Something else entirely.')], 'Hello there.');
    expect(out.map((s) => s.narration)).toEqual(['Hello there.']);
    expect(stats).toMatchObject({ invented: 1, gaps: 1 });
  });

  it('moves a scene repeating the words before it to after them, and drops it when nothing is left', () => {
    const script = `${words(12)}. ${words(12, 12)}.`;
    const [out, stats] = cover([scene(`${words(12)}.`), scene(`${words(6)}`), scene(`${words(12, 12)}.`)], script);
    expect(out.map((s) => s.narration)).toEqual([`${words(12)}.`, `${words(12, 12)}.`]);
    expect(stats.invented).toBe(1);
  });

  it('splits a scene longer than the max scene words at sentence ends, the caption on the first piece', () => {
    const sentences = Array.from({ length: 5 }, (_, i) => `${words(10, i * 10)}.`);
    const script = sentences.join(' ');
    const long = scene(script, {
      duration_seconds: 20, caption: 'BIG DAY',
      characters: [{ id: 'hero', action: 'walk', start: 0, end: 20, x: 0.4, y: 0.95, scale: 0.6 }],
    });
    const [out, stats] = cover([long], script, 40);
    expect(out.map((s) => s.narration)).toEqual([`${sentences[0]} ${sentences[1]}`, `${sentences[2]} ${sentences[3]}`, sentences[4]]);
    expect(out.map((s) => s.caption)).toEqual(['BIG DAY', '', '']);
    const total = out.reduce((a, s) => a + s.duration_seconds, 0);
    expect(total).toBeCloseTo(20, 9);
    expect(out.map((s) => s.duration_seconds)).toEqual([8, 8, 4]);
    for (const s of out) {
      expect(s.characters.length).toBeGreaterThan(0);
      for (const b of s.characters) expect(b.end).toBeLessThanOrEqual(s.duration_seconds + 1e-9);
      for (const b of s.characters) expect(b.word_index).toBeLessThan(pyJoinSplit(s.narration).split(' ').length);
    }
    expect(stats).toMatchObject({ split: 1, scenes_out: 3 });
  });

  it('cuts plain pieces at sentences within 15 words, and runs of 15 from a piece over 24', () => {
    expect(piecesOf('One two three. Four five. Six.', 15)).toEqual(['One two three. Four five. Six.']);
    expect(piecesOf(`${words(10)}. ${words(10, 10)}.`, 15)).toEqual([`${words(10)}.`, `${words(10, 10)}.`]);
    expect(piecesOf(`${words(30)}.`, 15)).toEqual([words(15), `${words(15, 15)}.`]);
    expect(piecesOf(`${words(20)}.`, 15)).toEqual([`${words(20)}.`]);
    const plain = plainScenes(`${words(30)}.`, { catalogue: pack });
    expect(plain.map((s) => [s.background, s.location, s.camera, s.duration_seconds, s.characters[0].character_id])).toEqual([['paper', '', 'static', 6, 'hero'], ['paper', '', 'static', 6, 'hero']]);
  });
});

describe('rationing titles', () => {
  const titled = (captions: string[]) => captions.map((caption) => scene('x', { caption }));

  it.each([
    ['a call to action before the last two scenes', ['', '', '', 'SUBSCRIBE NOW', '', ''], ['', '', '', '', '', ''], false],
    ['a call to action in the last two scenes', ['', '', '', '', 'SUBSCRIBE NOW', ''], ['', '', '', '', 'SUBSCRIBE NOW', ''], false],
    ['the same caption twice in a row', ['BIG IDEA', '', '', 'big idea', '', ''], ['BIG IDEA', '', '', '', '', ''], false],
    ['titles fewer than 3 scenes apart', ['ONE', 'TWO', 'THREE', 'FOUR', '', ''], ['ONE', '', '', 'FOUR', '', ''], false],
    ['titles 2 apart in a list', ['#1 PAUSE', '', '#2 SILENCE', '#3', '', ''], ['#1 PAUSE', '', '#2 SILENCE', '', '', ''], true],
    ['list numbers outside a list', ['#3: FOCUS', '', '', 'No. 4 - REST', '', '', '5) SLEEP', '', '', '6. EAT'], ['FOCUS', '', '', 'REST', '', '', 'SLEEP', '', '', 'EAT'], false],
  ])('removes %s', (_, captions, kept, points) => {
    const report = new PlanReport();
    expect(rationTitles(titled(captions), points, report).map((s) => s.caption)).toEqual(kept);
    const dropped = captions.filter((c, i) => c && !kept[i]).length;
    expect(report.titlesRemoved).toBe(dropped);
  });
});

describe('the director\'s looks and places', () => {
  it('gives beats their cast member\'s look and scenes the director\'s place', () => {
    const direction = readDirection(JSON.stringify({
      cast: [{ id: 'hero', role: 'r', hair: 'long', accessory: 'glasses', build: 'child' }],
      places: [{ id: 'city_park', location: 'A green city park with a pond', background: 'hills' }, { id: 'kitchen', location: 'a small kitchen', background: 'room' }],
    }), ['a.']).direction!;
    const scenes = [
      scene('x', { location: 'a green city park with a pond' }),
      scene('x', { location: 'the city park at noon' }),
      scene('x', { location: 'kitchen' }),
      scene('x', { location: 'the moon' }),
    ];
    for (const b of scenes[0].characters) if (b.character_id === 'pal') b.look = 'hair:bun;acc:none;build:adult';
    applyDirection(scenes, direction);
    expect(scenes.map((s) => s.location)).toEqual(['A green city park with a pond', 'A green city park with a pond', 'a small kitchen', 'the moon']);
    expect(new Set(scenes[0].characters.map((b) => `${b.character_id} ${b.look}`))).toEqual(new Set(['hero hair:long;acc:glasses;build:child', 'pal hair:bun;acc:none;build:adult']));
  });
});

describe('the usage estimate', () => {
  it('counts the director, the chunks with their retries and the system prompts apart', () => {
    // 300 s: m = 5, c = 7 chunks and 2 retries.
    expect(planUsage(300)).toEqual({
      requests: 10,
      inputTokens: 4810 + 22230,
      outputTokens: 13000 + 49140,
      cacheWriteTokens: 31850,
      cacheReadTokens: 60060,
    });
    // 10 s: one chunk and one retry, the director, and the writer's two requests.
    expect(planUsage(10, { requests: 2, inputTokens: 5 }).requests).toBe(5);
  });
});
