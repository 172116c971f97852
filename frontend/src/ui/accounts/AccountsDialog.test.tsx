// @vitest-environment happy-dom
import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { TestWords } from '../../model/providers/testOutcome';
import { ProviderContext } from '../../services/providers/context';
import { FakeClock, MemoryVault, recordedFetch } from '../../services/providers/testing';
import type { KeyVault } from '../../services/providers/vault';
import { VaultError } from '../../services/providers/vault';
import { rootForEachTest } from '../testRoot';
import { AccountsDialog } from './AccountsDialog';

const { render } = rootForEachTest();

const flush = () =>
  act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });

const byText = (text: string) => [...document.querySelectorAll<HTMLElement>('button, [role="tab"]')].find((b) => b.textContent?.trim() === text);
const card = (title: string) => document.querySelector<HTMLElement>(`section[aria-label="${title}"]`)!;
const click = (element: HTMLElement | undefined) => act(() => element!.click());

function type(input: HTMLInputElement, value: string) {
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function show(vault: KeyVault) {
  const results = new Map<string, TestWords>();
  const { fetch } = recordedFetch([]);
  const context = new ProviderContext({ vault, fetch, clock: new FakeClock() });
  const draw = () =>
    render(
      <AccountsDialog
        open
        onOpenChange={() => {}}
        context={context}
        results={results}
        onResult={(id, result) => {
          if (result) results.set(id, result);
          else results.delete(id);
          draw();
        }}
        log={() => {}}
      />,
    );
  draw();
  return { context, results };
}

beforeEach(() => localStorage.clear());

describe('the Accounts dialog', () => {
  it('shows every keyed card as not connected, and the alert, when the keyring does not answer', async () => {
    const failing: KeyVault = Object.assign(new MemoryVault(), { has: () => Promise.reject(new VaultError('the key vault did not answer')) });
    show(failing);
    await flush();
    expect(document.querySelector('[role="alert"]')?.textContent).toBe('The system keyring did not answer: the key vault did not answer');
    const badges = [...document.querySelectorAll('.account-card-head')].map((head) => head.lastElementChild?.textContent);
    expect(badges).toEqual(Array(8).fill('Not connected'));
  });

  it('stores a Cloudflare account ID lower-cased and trimmed, and keeps Test disabled while it is broken', async () => {
    show(new MemoryVault(['cloudflare']));
    await flush();
    await click(card('Cloudflare Workers AI').querySelector('button')!);
    const field = card('Cloudflare Workers AI').querySelector<HTMLInputElement>('input:not([type="password"])')!;
    type(field, ' 0123456789ABCDEF0123456789abcde ');
    const test = byText('Test')!;
    expect(test.hasAttribute('disabled')).toBe(true);
    expect(card('Cloudflare Workers AI').textContent).toContain('An account ID is 32 characters: the digits 0 to 9 and the letters a to f.');
    expect(card('Cloudflare Workers AI').textContent).toContain('Enter the account ID first.');
    type(field, ' 0123456789ABCDEF0123456789abcdef ');
    expect(localStorage.getItem('durira:cloudflare-account-id')).toBe('0123456789abcdef0123456789abcdef');
    expect(byText('Test')!.hasAttribute('disabled')).toBe(false);
    type(field, '');
    expect(localStorage.getItem('durira:cloudflare-account-id')).toBeNull();
  });

  it('saves a trimmed key, clears the field and moves on to Test; removes it after asking', async () => {
    const vault = new MemoryVault();
    show(vault);
    await flush();
    await click(byText('Paid keys'));
    await click(card('OpenAI').querySelector('button')!);
    expect(byText('Save')!.hasAttribute('disabled')).toBe(true);
    expect(card('OpenAI').textContent).toContain('Save a key first.');
    const key = card('OpenAI').querySelector<HTMLInputElement>('input[type="password"]')!;
    expect([key.autocomplete, key.getAttribute('spellcheck'), key.placeholder]).toEqual(['off', 'false', 'Paste the key']);
    type(key, '  sk-test-0123456789  ');
    act(() => byText('Save')!.focus());
    await click(byText('Save'));
    await flush();
    expect(vault.keys.get('openai')).toBe('sk-test-0123456789');
    expect(key.value).toBe('');
    expect(card('OpenAI').textContent).toContain('Saved in the system keyring on this computer. Test it next.');
    expect(card('OpenAI').textContent).not.toContain('sk-test');
    expect(document.activeElement?.textContent).toBe('Test');
    await click(byText('Remove key'));
    expect(document.body.textContent).toContain('Remove the key from this computer? To use OpenAI again, you would paste it again.');
    await click(byText('Remove'));
    await flush();
    expect(vault.keys.has('openai')).toBe(false);
    expect(card('OpenAI').textContent).toContain('The key was removed from this computer.');
  });

  it('prices the runs of a paid provider: up to for writing, about for the rest', async () => {
    show(new MemoryVault());
    await flush();
    await click(byText('Paid keys'));
    await click(card('OpenAI').querySelector('button')!);
    const costs = [...card('OpenAI').querySelectorAll('.account-cost')].map((row) => [row.querySelector('dt')!.textContent, row.querySelector('dd')!.textContent]);
    expect(costs).toEqual([
      ["A 10-scene story's script", 'Up to $0.015 on gpt-5.4-mini'],
      ['A one-minute whiteboard plan', 'Up to $0.16 on gpt-5.4-mini'],
      ['Ten pictures', 'About $0.53 on gpt-image-2'],
      ['Ten minutes of captions', 'About $0.06 on whisper-1'],
    ]);
  });

  it('shows a free tier within its limits, and a local server as free', async () => {
    show(new MemoryVault());
    await flush();
    await click(card('Pexels').querySelector('button')!);
    expect(card('Pexels').querySelector('.account-cost dd')!.textContent).toBe('Free within your free tier');
    await click(byText('No account: on this computer'));
    await click(card('Ollama').querySelector('button')!);
    expect(card('Ollama').querySelector('.account-cost dd')!.textContent).toBe('Free: it runs on this computer');
    expect(card('Ollama').querySelector('.account-card-head')!.lastElementChild!.textContent).toBe('Not tested');
  });
});
