import { afterEach, describe, expect, it, vi } from 'vitest';

import { appHost } from './spikeHost';

afterEach(() => vi.unstubAllGlobals());

describe('appHost', () => {
  it('sends the result only after every log line, in order', async () => {
    const sent: string[] = [];
    vi.stubGlobal('fetch', async (address: string, init: { body: string }) => {
      const name = address.replace('/ipc/', '');
      // A log line answers late; the result would overtake it if it were not held back.
      if (name === 'spike_log') await new Promise((resolve) => setTimeout(resolve, 20));
      sent.push(name === 'spike_log' ? (JSON.parse(init.body) as { line: string }).line : name);
      return new Response('null', { status: 200, headers: { 'content-type': 'application/json' } });
    });
    const host = appHost();
    host.log('one');
    host.log('failed: the clip is wrong');
    await host.finish({ ok: false });
    expect(sent).toEqual(['one', 'failed: the clip is wrong', 'spike_finish']);
  });
});
