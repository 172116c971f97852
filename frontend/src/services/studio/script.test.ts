import { describe, expect, it } from 'vitest';
import { ProviderError } from '../../model/providers/errors';
import { openAiCompatible } from '../providers/adapters/openaiCompatible';
import { ProviderContext } from '../providers/context';
import { FakeClock, MemoryVault, recordedFetch, type Reply, type Sent } from '../providers/testing';
import { shortenScript, writeMore, writeScript, type ScriptModel } from './script';

const words = (n: number, word = 'word') => Array.from({ length: n }, (_, i) => `${word}${i}`).join(' ');
/** `n` words in sentences of at most ten words, each ending in a full stop. */
const prose = (n: number, word: string) => {
  const parts: string[] = [];
  for (let i = 0; i < n; i += 10) parts.push(`${words(Math.min(10, n - i), `${word}${i}x`)}.`);
  return parts.join(' ');
};

const chat = (content: string, finish = 'stop'): Reply => ({
  body: JSON.stringify({ choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: finish }], usage: { prompt_tokens: 10, completion_tokens: 10 } }),
});
const scriptReply = (script: string) => chat(JSON.stringify({ script }));

function ollama(replies: (Reply | ((sent: Sent) => Reply))[]) {
  const { fetch, sent } = recordedFetch(replies);
  const context = new ProviderContext({ vault: new MemoryVault(), fetch, clock: new FakeClock(), logger: () => {} });
  const model: ScriptModel = { adapter: openAiCompatible(context, 'ollama') };
  const bodies = () => sent.map((s) => JSON.parse(s.body) as { messages: { content: string }[]; temperature: number; max_tokens: number; response_format: unknown });
  return { model, sent, bodies, user: (i: number) => bodies()[i].messages[1].content };
}

const stopMessage = { name: 'AbortError', message: 'The step was stopped.' };

describe('writeScript', () => {
  it('lengthens a script that came out short, asking for the missing words', async () => {
    const first = prose(92, 'a'); // 40 s of a 60-second target
    const more = prose(46, 'b');
    const { model, bodies, user } = ollama([scriptReply(`**Script:** ${first}`), scriptReply(more)]);
    const written = await writeScript(model, 'octopus hearts', undefined, undefined, 60, 'en');
    expect(written).toEqual({ script: `${first}\n\n${more}`, estimatedSeconds: 60 });
    expect(bodies()).toHaveLength(2);
    expect(user(0)).toContain('Target spoken length: ~60 seconds (~138 words).');
    expect(user(0)).toContain('Tone: educational\nAudience: general');
    expect(bodies()[0].temperature).toBe(0.7);
    expect(bodies()[0].response_format).toEqual({
      type: 'json_schema',
      json_schema: { name: 'script', schema: { type: 'object', properties: { outline: { type: 'string' }, script: { type: 'string' } }, required: ['script'] }, strict: false },
    });
    // A reasoning model at effort low: the answer's tokens plus 2048 for thinking.
    expect(bodies()[0].max_tokens).toBe(410 + 2048);
    expect(user(1)).toContain('Target spoken length: ~20 seconds (~46 words).');
    expect(user(1)).toContain('Write ONLY the continuation: about 46 words, and no more.');
    expect(user(1)).toContain(`<script_so_far>\n${first}\n</script_so_far>`);
    expect(bodies()[1].max_tokens).toBe(515 + 2048);
  });

  it('gives a long target its plan and 1500 more tokens, and stops after three lengthenings', async () => {
    const replies = [scriptReply(prose(40, 'a')), scriptReply(prose(40, 'b')), scriptReply(prose(40, 'c')), scriptReply(prose(40, 'd'))];
    const { model, bodies, user } = ollama(replies);
    const written = await writeScript(model, 'tides', 'calm', 'kids', 120, 'en');
    expect(bodies()).toHaveLength(4);
    expect(user(0)).toContain('about 3 sections');
    expect(bodies()[0].max_tokens).toBe(620 + 1500 + 2048);
    expect(written.estimatedSeconds).toBe(70); // 160 words
    expect(written.script.split('\n\n')).toHaveLength(4);
  });

  it('takes a prose answer as it stands, and the script between tags of one that is not JSON', async () => {
    const text = prose(140, 'p');
    const tagged = await writeScript(ollama([chat(`<outline>1. Hook</outline>\n<script>${text}</script>`)]).model, 't', 'funny', '', 60, 'en');
    expect(tagged.script).toBe(text);
    const plain = await writeScript(ollama([chat(`Here you go!\n\n${text}`)]).model, 't', '', '', 60, 'en');
    expect(plain.script).toBe(`Here you go! ${text}`);
  });

  it('keeps the script written so far when a lengthening fails', async () => {
    const first = prose(92, 'a');
    const { model, bodies } = ollama([scriptReply(first), { status: 400, body: '{"error":{"message":"model too busy"}}' }]);
    expect(await writeScript(model, 't', '', '', 60, 'en')).toEqual({ script: first, estimatedSeconds: 40 });
    expect(bodies()).toHaveLength(2);
  });

  it('stops lengthening when a continuation brings fewer than 12 words', async () => {
    const first = prose(92, 'a');
    const { model, bodies } = ollama([scriptReply(first), scriptReply(`${first} Only this.`)]);
    expect((await writeScript(model, 't', '', '', 60, 'en')).script).toBe(first);
    expect(bodies()).toHaveLength(2);
  });

  const failures: [string, Reply[], string][] = [
    ['a first request the provider refuses', [{ status: 401, body: '{"error":"no"}' }], 'ollama: no (HTTP 401)'],
    ['a reply cut off inside its JSON', [chat('{"script": "Octopuses have', 'length'), chat('{"script": "Octo', 'length')], 'ollama: no usable JSON from qwen3:4b after 2 attempt(s): no JSON in the reply; the reply begins: "{\\"script\\": \\"Octo"'],
    ['a reply nested 10,000 deep', [chat(`${'['.repeat(10000)}${']'.repeat(10000)}`), chat(`${'{"a":'.repeat(10000)}1${'}'.repeat(10000)}`)], 'ollama: no usable JSON from qwen3:4b after 2 attempt(s): the reply has no script text; the reply begins: "{\\"a\\":{\\"a\\":{\\"a\\":'],
    ['a reply whose JSON has no script', [chat('{"outline":"x"}'), chat('{"script":null}')], 'ollama: no usable JSON from qwen3:4b after 2 attempt(s): the reply has no script text; the reply begins: "{\\"script\\":null}"'],
    ['a script of nothing but marks', [scriptReply('** [pause] **')], 'the model sent back no script'],
  ];
  it.each(failures)('fails on %s', async (_, replies, message) => {
    const error = await writeScript(ollama(replies).model, 't', '', '', 60, 'en').catch((e: Error) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message.startsWith(message)).toBe(true);
  });

  it('a stop fails the step as an abort error, before or during a request', async () => {
    const stop = new AbortController();
    stop.abort();
    const none = ollama([]);
    await expect(writeScript(none.model, 't', '', '', 60, 'en', stop.signal)).rejects.toMatchObject(stopMessage);
    expect(none.sent).toHaveLength(0);

    const during = new AbortController();
    const first = prose(92, 'a');
    const { model } = ollama([
      scriptReply(first),
      () => {
        during.abort();
        return scriptReply(prose(46, 'b'));
      },
    ]);
    await expect(writeScript(model, 't', '', '', 60, 'en', during.signal)).rejects.toMatchObject(stopMessage);
  });
});

describe('writeMore', () => {
  it('appends a continuation of the extra seconds, about the script itself when there is no topic', async () => {
    const script = prose(60, 'a');
    const more = prose(100, 'b');
    const { model, user } = ollama([scriptReply(more)]);
    expect(await writeMore(model, '  ', 'calm', 'kids', script, 43.5)).toBe(`${script}\n\n${more}`);
    expect(user(0)).toContain("Topic: the script's own subject\nTone: calm\nAudience: kids");
    expect(user(0)).toContain('~43 seconds (~98 words)');
    expect(user(0)).toContain('about 100 words, and no more.');
  });

  it('leaves the script as it was when too little comes back, and asks at least 20 seconds', async () => {
    const script = prose(60, 'a');
    const { model, user } = ollama([scriptReply('Just two.')]);
    expect(await writeMore(model, 'tides', '', '', script, 3)).toBe(script);
    expect(user(0)).toContain('~20 seconds (~46 words)');
  });

  it('fails with the provider error of its one request', async () => {
    const { model } = ollama([{ status: 402, body: '{"error":"insufficient_quota"}' }]);
    await expect(writeMore(model, 't', '', '', 'A script.', 30)).rejects.toBeInstanceOf(ProviderError);
  });
});

describe('shortenScript', () => {
  it('asks for the target words and says how much of the new script was in the old one', async () => {
    const script = 'Octopuses have three hearts. Two of them stop when they swim. Their blood is blue because of copper.';
    const { model, bodies, user } = ollama([scriptReply('Narration: Octopuses have three hearts. Their blood is blue from copper, really.')]);
    const shorter = await shortenScript(model, script, 10);
    expect(shorter.script).toBe('Octopuses have three hearts. Their blood is blue from copper, really.');
    expect(shorter.estimatedSeconds).toBe(5);
    expect(shorter.fromOriginal).toBeCloseTo(9 / 11, 12);
    expect(user(0)).toBe(`Shorten this script to about 23 words; it has 18. Return the whole shortened script.\n<script>\n${script}\n</script>`);
    expect(bodies()[0].messages[0].content.startsWith('You edit narration scripts for videos.')).toBe(true);
    expect(bodies()[0].temperature).toBe(0.3);
    expect(bodies()[0].max_tokens).toBe(256 + 2048);
  });

  it('fails with "the model sent back no script" when the answer cleans to nothing', async () => {
    await expect(shortenScript(ollama([scriptReply('  [cut] ')]).model, 'One two three.', 10)).rejects.toThrow(/^the model sent back no script$/);
  });
});
