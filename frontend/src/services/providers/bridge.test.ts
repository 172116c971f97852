import { describe, expect, it } from 'vitest';
import { ResponseTooLargeError } from '../../model/providers/errors';
import { BridgeError, makeBridgeFetch, type BridgeIpc } from './bridge';
import { CredentialManagerVault, VaultError } from './vault';

function answerFrame(head: unknown, body = new Uint8Array(0)): Uint8Array {
  const text = new TextEncoder().encode(JSON.stringify(head));
  const out = new Uint8Array(4 + text.length + body.length);
  new DataView(out.buffer).setUint32(0, text.length, true);
  out.set(text, 4);
  out.set(body, 4 + text.length);
  return out;
}

function readFrame(bytes: Uint8Array): { head: Record<string, unknown>; body: string } {
  const n = new DataView(bytes.buffer, bytes.byteOffset).getUint32(0, true);
  return {
    head: JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + n))),
    body: new TextDecoder().decode(bytes.subarray(4 + n)),
  };
}

/** An IPC stand-in: records every call; `answer` decides what `net_fetch` gives. */
function fakeIpc(answer: (frame: Uint8Array) => Promise<unknown>) {
  const calls: { name: string; args?: unknown; frame?: Uint8Array }[] = [];
  const ipc: BridgeIpc = {
    invoke: async (name, args) => {
      calls.push({ name, args });
      return null;
    },
    invokeRaw: (name, frame) => {
      calls.push({ name, frame });
      return answer(frame) as Promise<Uint8Array>;
    },
  };
  return { ipc, calls };
}

const ok = () => Promise.resolve(answerFrame({ status: 200, headers: [['content-type', 'application/json']] }, new TextEncoder().encode('{"a":1}')));

describe('bridgeFetch', () => {
  it('frames the head in its key order with sorted lower-case headers and the body', async () => {
    const { ipc, calls } = fakeIpc(ok);
    const response = await makeBridgeFetch(ipc)('https://api.openai.com/v1/chat/completions', {
      method: 'post',
      headers: { 'X-Two': 'b', Authorization: 'Bearer DURIRAKEY.openai.DURIRAKEY', 'x-two': 'c' },
      body: '{"q":1}',
      maxBytes: 0,
    });
    const { head, body } = readFrame(calls[0].frame!);
    expect(Object.keys(head)).toEqual(['id', 'method', 'url', 'headers', 'maxBytes']);
    expect(head.id).toMatch(/^[0-9a-f]{32}$/);
    expect(head).toMatchObject({
      method: 'POST',
      url: 'https://api.openai.com/v1/chat/completions',
      headers: [['authorization', 'Bearer DURIRAKEY.openai.DURIRAKEY'], ['content-type', 'text/plain;charset=UTF-8'], ['x-two', 'b, c']],
      maxBytes: 0,
    });
    expect(body).toBe('{"q":1}');
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toBe('application/json');
    expect(await response.json()).toEqual({ a: 1 });
  });

  it('leaves out a maxBytes that is not a safe whole number, and GETs by default', async () => {
    for (const maxBytes of [1.5, -1, Number.MAX_SAFE_INTEGER + 2]) {
      const { ipc, calls } = fakeIpc(ok);
      await makeBridgeFetch(ipc)('http://localhost:8080/v1/models', { maxBytes });
      const { head } = readFrame(calls[0].frame!);
      expect(head.method).toBe('GET');
      expect('maxBytes' in head).toBe(false);
    }
  });

  it('sends a form with its multipart boundary unless a content-type was set', async () => {
    const { ipc, calls } = fakeIpc(ok);
    const form = new FormData();
    form.append('file', new Blob(['RIFF'], { type: 'audio/wav' }), 'a.wav');
    await makeBridgeFetch(ipc)('https://api.groq.com/openai/v1/audio/transcriptions', { method: 'POST', body: form });
    const { head, body } = readFrame(calls[0].frame!);
    const type = (head.headers as string[][]).find(([name]) => name === 'content-type')![1];
    const boundary = /^multipart\/form-data; boundary=(.+)$/.exec(type)![1];
    expect(body).toContain(`--${boundary}`);
    expect(body).toContain('RIFF');
  });

  it('gives two calls different ids, and cancels only the aborted one', async () => {
    const pending: ((value: unknown) => void)[] = [];
    const { ipc, calls } = fakeIpc(() => new Promise((resolve) => pending.push(resolve)));
    const fetch = makeBridgeFetch(ipc);
    const controller = new AbortController();
    const first = fetch('https://api.openai.com/a', { signal: controller.signal });
    const second = fetch('https://api.openai.com/b');
    await Promise.resolve();
    controller.abort();
    await expect(first).rejects.toMatchObject({ name: 'AbortError', message: 'The request was cancelled.' });
    pending[1](answerFrame({ status: 200, headers: [] }));
    expect((await second).status).toBe(200);
    const ids = calls.filter((c) => c.name === 'net_fetch').map((c) => readFrame(c.frame!).head.id);
    expect(ids[0]).not.toBe(ids[1]);
    expect(calls.filter((c) => c.name === 'net_cancel').map((c) => c.args)).toEqual([{ id: ids[0] }]);
  });

  it('fails at once when the signal is already aborted', async () => {
    const { ipc, calls } = fakeIpc(ok);
    await expect(makeBridgeFetch(ipc)('https://api.openai.com/', { signal: AbortSignal.abort() })).rejects.toMatchObject({ name: 'AbortError' });
    expect(calls).toEqual([]);
  });

  it.each([
    ['a 204 has no body', answerFrame({ status: 204, headers: [] }, new TextEncoder().encode('x')), (r: Response) => expect(r.body).toBeNull()],
  ])('%s', async (_name, frame, check) => {
    const { ipc } = fakeIpc(() => Promise.resolve(frame));
    check(await makeBridgeFetch(ipc)('https://api.openai.com/'));
  });

  it.each([
    ['a status of 700', () => Promise.resolve(answerFrame({ status: 700, headers: [] })), new BridgeError('network', 'the provider answered with HTTP 700')],
    ['an answer of 3 bytes', () => Promise.resolve(new Uint8Array(3)), new BridgeError('network', "the network bridge's answer was cut short")],
    ['a head running past the end', () => Promise.resolve(new Uint8Array([200, 0, 0, 0, 123])), new BridgeError('network', "the network bridge's answer was cut short")],
    ['a bridge refusal', () => Promise.reject({ kind: 'not-allowed', message: 'Durira does not connect to http://localhost: only the local AI servers\' ports are allowed on this computer' }), new BridgeError('not-allowed', "Durira does not connect to http://localhost: only the local AI servers' ports are allowed on this computer")],
    ['a too-large answer', () => Promise.reject({ kind: 'too-large', message: 'the answer is too long', limit: 5242880 }), new ResponseTooLargeError(5242880)],
    ['a text failure', () => Promise.reject('Durira did not answer: socket hang up'), new BridgeError('network', 'the network bridge did not answer')],
  ])('maps %s', async (_name, answer, expected) => {
    const { ipc } = fakeIpc(answer);
    const failure = await makeBridgeFetch(ipc)('https://api.openai.com/').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(expected.constructor);
    expect(failure).toMatchObject({ name: expected.name, message: expected.message, ...('kind' in expected ? { kind: expected.kind } : {}) });
  });

  it('turns a cancelled bridge error into the abort error', async () => {
    const { ipc } = fakeIpc(() => Promise.reject({ kind: 'cancelled', message: 'the request was cancelled' }));
    await expect(makeBridgeFetch(ipc)('https://api.openai.com/')).rejects.toMatchObject({ name: 'AbortError' });
  });
});

describe('CredentialManagerVault', () => {
  function vaultOver(answers: Record<string, unknown>) {
    const calls: [string, unknown][] = [];
    const vault = new CredentialManagerVault({
      invoke: (async (name: string, args: unknown) => {
        calls.push([name, args]);
        const answer = answers[name];
        if (answer instanceof Error) throw answer.message === 'text' ? 'not a Durira account name' : { weird: true };
        return answer;
      }) as BridgeIpc['invoke'],
    });
    return { vault, calls };
  }

  it('hands out the placeholder, never the key', async () => {
    const { vault, calls } = vaultOver({ vault_has: true, vault_set: null });
    await vault.set('openai', 'sk-live-secret-value');
    expect(await vault.get('openai')).toBe('DURIRAKEY.openai.DURIRAKEY');
    expect(calls).toEqual([
      ['vault_set', { account: 'openai', secret: 'sk-live-secret-value' }],
      ['vault_has', { account: 'openai' }],
    ]);
    expect(JSON.stringify({ vault })).toBe('{"vault":"CredentialManagerVault"}');
  });

  it('gives null without a key and VaultErrors for failures', async () => {
    expect(await vaultOver({ vault_has: false }).vault.get('groq')).toBeNull();
    await expect(vaultOver({ vault_delete: new Error('text') }).vault.delete('OpenAI')).rejects.toEqual(new VaultError('not a Durira account name'));
    await expect(vaultOver({ vault_has: new Error('other') }).vault.has('groq')).rejects.toMatchObject({
      name: 'VaultError',
      message: 'the key vault did not answer',
    });
  });
});
