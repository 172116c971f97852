// The provider accounts the studios can use. Connecting accounts is not part of this build, so
// every list is empty: nothing is connected.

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
  studioAccounts: async () => ({ languageModels: [], stockLibraries: [], voices: [] }),
  imageAccounts: async () => [],
};

const KIND_TEXT: Record<ConnectionKind, string> = { 'free-tier': 'free tier', 'paid-key': 'paid key', local: 'this computer' };

/** "Gemini (free tier), Ollama (this computer)". */
export function accountsText(accounts: readonly ProviderAccount[]): string {
  return accounts.map((account) => `${account.title} (${KIND_TEXT[account.connection]})`).join(', ');
}
