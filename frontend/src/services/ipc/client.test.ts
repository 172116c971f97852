import { describe, expect, it } from 'vitest';
import { Channel, IpcClient, LOST_CONNECTION, parseChannelCounts, unhandledSentence, type SocketLike } from './client';
import { withCancel } from './cancel';
import { exchange } from './answers';

class FakeSocket implements SocketLike {
  readyState = 0;
  onopen: ((ev: unknown) => void) | null = null;
  onclose: ((ev: unknown) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  open() {
    this.readyState = 1;
    this.onopen?.({});
  }
  send(value: unknown) {
    this.onmessage?.({ data: JSON.stringify(value) });
  }
  close() {
    this.readyState = 3;
    this.onclose?.({});
  }
}

interface Sent {
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

function setup(answer: (sent: Sent, socket: FakeSocket) => Response | Promise<Response>) {
  const sent: Sent[] = [];
  const sockets: FakeSocket[] = [];
  const client = new IpcClient({
    reconnectMs: 1,
    fetch: async (url, init) => {
      const entry = { url, headers: init.headers as Record<string, string>, body: init.body };
      sent.push(entry);
      return answer(entry, sockets[sockets.length - 1]);
    },
    openSocket: () => {
      const socket = new FakeSocket();
      sockets.push(socket);
      queueMicrotask(() => socket.open());
      return socket;
    },
  });
  return { client, sent, sockets };
}

/** The client as the wire sees it: any name with any arguments, as a misspelt call would reach it. */
interface Wire {
  invoke(name: string, args?: object): Promise<unknown>;
  invokeRaw(name: string, bytes: Uint8Array, options?: { headers?: Record<string, string> }): Promise<unknown>;
}
const wire = (client: IpcClient) => client as unknown as Wire;

const json = (status: number, value: unknown, headers: Record<string, string> = {}) =>
  new Response(JSON.stringify(value), { status, headers: { 'content-type': 'application/json', ...headers } });

describe('IpcClient calls', () => {
  it('posts camelCase JSON arguments and resolves the JSON answer', async () => {
    const { client, sent } = setup(() => json(200, { enabled: false, current: '0.1.1' }));
    await expect(client.invoke('update_status')).resolves.toEqual({ enabled: false, current: '0.1.1' });
    await expect(wire(client).invoke('media_convert', { path: 'media/a.mp4', width: null })).resolves.toBeTruthy();
    expect(sent[0]).toMatchObject({ url: '/ipc/update_status', body: '{}' });
    expect(sent[0].headers['Content-Type']).toBe('application/json');
    expect(JSON.parse(sent[1].body as string)).toEqual({ path: 'media/a.mp4', width: null });
  });

  it('sends raw bytes untouched with text headers and reads raw answers as bytes', async () => {
    const { client, sent } = setup(
      () => new Response(new Uint8Array([]), { status: 200, headers: { 'content-type': 'application/octet-stream' } }),
    );
    const bytes = new Uint8Array([0xff, 0xd8, 0, 1]);
    const answer = (await wire(client).invokeRaw('media_put_thumb', bytes, { headers: { 'x-at-ms': '1235' } })) as Uint8Array;
    expect(answer).toBeInstanceOf(Uint8Array);
    expect(answer.length).toBe(0);
    expect(sent[0].body).toBe(bytes);
    expect(sent[0].headers).toEqual({ 'x-at-ms': '1235', 'Content-Type': 'application/octet-stream' });
  });

  // A raw answer whose body comes in pieces over a byte stream, as the browser's answers do.
  const rawPieces = (pieces: number[][], length: number) => {
    const stream = new ReadableStream({
      type: 'bytes',
      start(controller) {
        for (const piece of pieces) controller.enqueue(new Uint8Array(piece));
        controller.close();
      },
    });
    return new Response(stream, { status: 200, headers: { 'content-type': 'application/octet-stream', 'content-length': String(length) } });
  };

  it('reads a raw answer of a known length whole, however its body is cut', async () => {
    const { client } = setup(() => rawPieces([[1, 2], [3], [4, 5, 6]], 6));
    await expect(wire(client).invoke('media_read', { path: 'media/a.mp4', start: 0, end: 6 })).resolves.toEqual(new Uint8Array([1, 2, 3, 4, 5, 6]));
  });

  it('rejects a raw answer that ends before its length', async () => {
    const { client } = setup(() => rawPieces([[1, 2], [3]], 6));
    await expect(wire(client).invoke('media_read', { path: 'media/a.mp4', start: 0, end: 6 })).rejects.toBe('Durira did not answer: the answer ended after 3 of 6 bytes');
  });

  it.each([
    ['a sentence rejection', json(422, 'no project is open'), 'no project is open'],
    ['a coded rejection', json(422, { code: 'nothing_pending', message: 'no update is waiting' }), { code: 'nothing_pending', message: 'no update is waiting' }],
    ['a malformed request', json(400, 'the body is not JSON'), 'the body is not JSON'],
    ['an unknown name', json(404, { unhandled: 'App_log' }), unhandledSentence('App_log')],
    ['a refused origin', new Response('', { status: 403 }), 'Durira refused the call'],
  ])('rejects %s with its error value', async (_case, response, expected) => {
    const { client } = setup(() => response);
    await expect(wire(client).invoke('App_log')).rejects.toEqual(expected);
  });

  it('rejects with a sentence when the host does not answer', async () => {
    const client = new IpcClient({
      fetch: () => Promise.reject(new TypeError('Failed to fetch')),
      openSocket: () => new FakeSocket(),
    });
    await expect(wire(client).invoke('app_log')).rejects.toBe('Durira did not answer: Failed to fetch');
  });
});

describe('IpcClient byte reads off the main thread', () => {
  // The same answers through the page's fetch and through the off-thread exchange must settle the same way.
  const answers: [string, () => Response | Promise<Response>][] = [
    ['bytes', () => new Response(new Uint8Array([7, 8, 9]), { status: 200, headers: { 'content-type': 'application/octet-stream', 'content-length': '3' } })],
    ['no bytes past the end', () => new Response(new Uint8Array([]), { status: 200, headers: { 'content-type': 'application/octet-stream' } })],
    ['a rejection', () => json(422, 'could not open media/a.mp4: No such file or directory')],
    ['a refusal', () => new Response('', { status: 403 })],
    ['an unknown name', () => json(404, { unhandled: 'media_read' })],
    ['no answer', () => Promise.reject(new TypeError('Failed to fetch'))],
  ];

  it.each(answers)('settles %s as the main-thread read does, and only media_read goes off the thread', async (_case, answer) => {
    const settle = (p: Promise<unknown>) => p.then((value) => ({ value }), (error: unknown) => ({ error }));
    const here = setup(answer).client;
    const offThread: string[] = [];
    const fetched: string[] = [];
    const fetcher = async (url: string) => {
      fetched.push(url);
      return answer();
    };
    const there = new IpcClient({
      fetch: fetcher,
      openSocket: () => new FakeSocket(),
      offThread: (url, init) => {
        offThread.push(url);
        return exchange(fetcher, url, init);
      },
    });
    const args = { path: 'media/a.mp4', start: 0, end: 3 };
    expect(await settle(wire(there).invoke('media_read', args))).toEqual(await settle(wire(here).invoke('media_read', args)));
    await settle(wire(there).invoke('media_size', { path: 'media/a.mp4' }));
    expect(offThread).toEqual(['/ipc/media_read']);
    expect(fetched).toEqual(['/ipc/media_read', '/ipc/media_size']);
  });
});

describe('IpcClient channels and events', () => {
  it('passes a channel as its id and resolves only after every counted message arrived', async () => {
    const got: unknown[] = [];
    const progress = new Channel<number>((n) => got.push(n));
    let socket!: FakeSocket;
    const { client, sent } = setup((_s, s) => {
      socket = s;
      s.send({ channel: 1, message: 0.25 });
      return json(200, null, { 'x-durira-channel-counts': '1=3' });
    });
    let done = false;
    const call = wire(client).invoke('speech_download', { pack: 'en', progress }).then(() => (done = true));
    await new Promise((r) => setTimeout(r, 5));
    expect(JSON.parse(sent[0].body as string)).toEqual({ pack: 'en', progress: { __channel: 1 } });
    expect(done).toBe(false);
    socket.send({ channel: 1, message: 0.5 });
    await new Promise((r) => setTimeout(r, 1));
    expect(done).toBe(false);
    socket.send({ channel: 1, message: 1 });
    await call;
    expect(got).toEqual([0.25, 0.5, 1]);
  });

  it('rejects a waiting call when the socket closes before its messages arrived', async () => {
    let socket!: FakeSocket;
    const { client } = setup((_s, s) => {
      socket = s;
      return json(200, null, { 'x-durira-channel-counts': '1=2' });
    });
    const call = wire(client).invoke('media_convert', { onProgress: new Channel() });
    await new Promise((r) => setTimeout(r, 5));
    socket.close();
    await expect(call).rejects.toBe(LOST_CONNECTION);
  });

  it('delivers app events to their listeners until unsubscribed, and reconnects', async () => {
    const { client, sockets } = setup(() => json(200, null));
    const got: unknown[] = [];
    const stop = client.listen('close-requested', (payload) => got.push(payload));
    client.listen('media-imported', () => got.push('other'));
    await new Promise((r) => setTimeout(r, 1));
    sockets[0].send({ event: 'close-requested' });
    sockets[0].close();
    await new Promise((r) => setTimeout(r, 10));
    expect(sockets.length).toBe(2);
    sockets[1].send({ event: 'close-requested', payload: 7 });
    stop();
    sockets[1].send({ event: 'close-requested' });
    expect(got).toEqual([null, 7]);
  });

  it.each([
    ['1=3,2=0', [[1, 3], [2, 0]]],
    [' 4 = 1 , junk, 5=x', [[4, 1]]],
    [null, []],
  ])('reads the channel counts %s', (header, expected) => {
    expect([...parseChannelCounts(header)]).toEqual(expected);
  });
});

describe('withCancel', () => {
  it('sends the cancel command and rejects at once with the abort reason when asked', async () => {
    const abort = new AbortController();
    const cancelled: string[] = [];
    let finish!: (v: string) => void;
    const result = withCancel({
      signal: abort.signal,
      call: () => new Promise<string>((r) => (finish = r)),
      cancel: async () => {
        cancelled.push('net_cancel');
        throw 'no such request';
      },
      rejectOnAbort: true,
    });
    abort.abort('stopped');
    await expect(result).rejects.toBe('stopped');
    expect(cancelled).toEqual(['net_cancel']);
    finish('late');
  });

  it('keeps waiting for the native answer when the family says so', async () => {
    const abort = new AbortController();
    let finish!: (v: string) => void;
    const result = withCancel({
      signal: abort.signal,
      call: () => new Promise<string>((r) => (finish = r)),
      cancel: async () => null,
      rejectOnAbort: false,
    });
    abort.abort('stopped');
    finish('ended');
    await expect(result).resolves.toBe('ended');
  });
});
