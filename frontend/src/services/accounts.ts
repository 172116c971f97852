// The provider accounts the studios can use, as the studio cards show them: the studio host's accounts by use.

import { studioHost } from './studio/host';
import { imageService } from './studio/images';

export type ConnectionKind = 'free-tier' | 'paid-key' | 'local';

export interface ProviderAccount {
  readonly title: string;
  readonly connection: ConnectionKind;
}

export interface StudioAccounts {
  readonly languageModels: readonly ProviderAccount[];
  readonly stockLibraries: readonly ProviderAccount[];
  readonly voices: readonly ProviderAccount[];
}

export interface ProviderAccounts {
  studioAccounts(): Promise<StudioAccounts>;
  imageAccounts(): Promise<readonly ProviderAccount[]>;
}

export const providerAccounts: ProviderAccounts = {
  studioAccounts: async () => {
    const { llm, stock, voice } = await studioHost().accounts();
    return { languageModels: llm, stockLibraries: stock, voices: voice };
  },
  imageAccounts: () => imageService().accounts(),
};

const KIND_TEXT: Record<ConnectionKind, string> = { 'free-tier': 'free tier', 'paid-key': 'paid key', local: 'this computer' };

/** "Gemini (free tier), Ollama (this computer)". */
export function accountsText(accounts: readonly ProviderAccount[]): string {
  return accounts.map((account) => `${account.title} (${KIND_TEXT[account.connection]})`).join(', ');
}
