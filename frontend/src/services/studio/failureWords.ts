// The one sentence the studios and voice tools show for any failure: provider errors by kind in the
// account's name, speech-worker failures, a stop, and anything else.

import { providerFailureText, sentence } from '../../model/captions/autoCaptionTexts';
import { PROVIDERS } from '../../model/providers/catalogue';
import { isProviderError } from '../../model/providers/errors';
import { LOCAL_ACCOUNT } from '../captions/speechClient';
import { SpeechFailure } from '../voice/localVoice';

export const STOPPED = 'Stopped.';

/** The account's title: the catalogue's, this computer's for local recognition, else its id. */
function titleOf(id: string): string {
  if (id === LOCAL_ACCOUNT.id) return LOCAL_ACCOUNT.title;
  return PROVIDERS.find((p) => p.id === id)?.title ?? id;
}

const isLocal = (id: string) => PROVIDERS.find((p) => p.id === id)?.connection === 'local';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error ?? ''));

const isAbort = (error: unknown) => error instanceof DOMException && error.name === 'AbortError';

export function failureWords(error: unknown, accountId?: string | null): string {
  if (isAbort(error)) return STOPPED;
  if (isProviderError(error)) {
    const t = titleOf(error.provider);
    const detail = error.message.startsWith(`${error.provider}: `) ? error.message.slice(error.provider.length + 2) : error.message;
    switch (error.kind) {
      case 'bad-request':
        return sentence(`${t} could not take the request: ${detail}`);
      case 'refused':
        return `${t} refused the words it was given. Change them, or use another account.`;
      case 'network':
        return isLocal(error.provider)
          ? `${t} is not running on this computer. Start it (Accounts says how), or choose another account to write with, then try again.`
          : sentence(`Durira could not reach ${t} (${detail}). Check the internet connection, then try again`);
      case 'malformed':
        return sentence(`${t}'s answer could not be read (${detail}). Try again`);
      case 'cancelled':
        return STOPPED;
      default:
        // No key, a refused key, no credit, limits and an unwell service read as they do for captions.
        return providerFailureText(error, t);
    }
  }
  if (error instanceof SpeechFailure) {
    if (error.code === 'stopped' || error.code === 'ended')
      return "Durira's speech worker stopped before it had heard the whole take. Try again, and if it stops again, use Save diagnostics in About Durira and send the file to support.";
    if (error.code === 'pack_missing') return 'The pack for this language is not on this computer. Download it, then try again.';
    return sentence(`Hearing the take on this computer failed: ${error.message}`);
  }
  const message = messageOf(error);
  if (message.trim() === '') return sentence('');
  return sentence(accountId ? `${titleOf(accountId)} failed: ${message}` : message);
}
