import { describe, expect, it } from 'vitest';
import { LINK_FAILED, LINK_HOSTS, LINK_REFUSED, LinkError, openLink } from './links';

function opener(failure?: unknown) {
  const asked: unknown[] = [];
  return {
    asked,
    ipc: {
      invoke: async (name: string, args: unknown) => {
        asked.push([name, args]);
        if (failure !== undefined) throw failure;
        return null;
      },
    } as Parameters<typeof openLink>[1],
  };
}

describe('opening a provider page', () => {
  it('lists the key page hosts of the providers and the program site, without repeats', () => {
    expect(LINK_HOSTS).toHaveLength(18);
    expect(LINK_HOSTS).toContain('portal.azure.com');
    expect(LINK_HOSTS).toContain('www.durira.app');
  });

  it('opens a key page with its path and fragment unchanged, and the default port dropped', async () => {
    const { ipc, asked } = opener();
    await openLink('https://portal.azure.com:443/#create/Microsoft.CognitiveServicesSpeechServices', ipc);
    expect(asked).toEqual([['app_open_link', { url: 'https://portal.azure.com/#create/Microsoft.CognitiveServicesSpeechServices' }]]);
  });

  it.each(['https://portal.azure.com:8443/', 'http://platform.openai.com/api-keys', 'https://x.platform.openai.com/', 'https://me@platform.openai.com/', 'https://example.com/', 'not an address'])(
    'refuses %s before asking',
    async (address) => {
      const { ipc, asked } = opener();
      await expect(openLink(address, ipc)).rejects.toEqual(new LinkError(LINK_REFUSED));
      expect(asked).toEqual([]);
    },
  );

  it.each([
    ['the system could not open the page in a browser', 'the system could not open the page in a browser'],
    [new Error('gone'), LINK_FAILED],
  ])('turns the command failing with %j into a LinkError', async (failure, message) => {
    const error = await openLink('https://console.groq.com/keys', opener(failure).ipc).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(LinkError);
    expect((error as LinkError).message).toBe(message);
  });
});
