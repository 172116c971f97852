// Translating caption cards through a language model, batch by batch, asking once more for what an
// answer left out or gave twice; and the language-model accounts to translate with.

import {
  mergeTranslations, needsSecondAsk, readTranslation, SCHEMA_NAME, TRANSLATE_STAGE, TRANSLATE_TEMPERATURE, TRANSLATION_SCHEMA, TRANSLATION_STOPPED,
  translationBatches, translationRequest, type TranslationCard,
} from '../../model/captions/translation';
import { PROVIDERS, type Connection } from '../../model/providers/catalogue';
import type { TextAdapter } from '../providers/adapters/common';
import type { ProviderContext } from '../providers/context';
import { testProvider } from '../providers/keyTest';

export interface ModelAccount {
  readonly id: string;
  readonly title: string;
  readonly connection: Connection;
}

/** How long a server on this computer has to answer before it counts as not running. */
export const LOCAL_CHECK_MS = 2000;

/** The providers with a language model that are connected: a stored key, or a local server that answers. */
export async function languageModelAccounts(context: ProviderContext): Promise<ModelAccount[]> {
  const found: ModelAccount[] = [];
  for (const provider of PROVIDERS.filter((p) => p.capabilities.includes('llm'))) {
    const connected = provider.keyAccount !== null
      ? await context.vault.has(provider.keyAccount)
      : (await testProvider(context, provider.id, { signal: AbortSignal.timeout(LOCAL_CHECK_MS) }).catch(() => null))?.result === 'works';
    if (connected) found.push({ id: provider.id, title: provider.title, connection: provider.connection });
  }
  return found;
}

export interface TranslateOptions {
  readonly adapter: Pick<TextAdapter, 'complete'>;
  readonly cards: readonly TranslationCard[];
  readonly languageName: string;
  readonly signal: AbortSignal;
  readonly onProgress?: (done: number, all: number) => void;
}

const stopped = () => new DOMException(TRANSLATION_STOPPED, 'AbortError');

/** Each card's translation by number, or null where the model left it out twice. */
export async function translateCards({ adapter, cards, languageName, signal, onProgress }: TranslateOptions): Promise<Map<number, string | null>> {
  const batches = translationBatches(cards);
  const out = new Map<number, string | null>();
  const ask = async (batch: readonly TranslationCard[]) => {
    if (signal.aborted) throw stopped();
    const request = translationRequest(batch, languageName);
    const answer = await adapter.complete({
      system: request.system, user: request.user, jsonSchema: TRANSLATION_SCHEMA, schemaName: SCHEMA_NAME, maxTokens: request.maxTokens,
      temperature: TRANSLATE_TEMPERATURE, stage: TRANSLATE_STAGE, signal,
    });
    return readTranslation(answer.value, batch);
  };
  for (const [done, batch] of batches.entries()) {
    const first = await ask(batch);
    const second = needsSecondAsk(first) ? await ask(batch) : null;
    for (const [n, text] of mergeTranslations(batch, first, second)) out.set(n, text);
    onProgress?.(done + 1, batches.length);
  }
  return out;
}
