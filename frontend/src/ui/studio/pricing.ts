// The price line of a language-model step; empty where the account has no price.
import type { Usage } from '../../model/providers/pricing';
import type { StudioHost } from '../../services/studio/host';

export function llmCost(host: Pick<StudioHost, 'cost'>, account: string | null, usage: Usage): string {
  if (account === null) return '';
  try {
    return host.cost(account, 'llm', usage);
  } catch {
    return '';
  }
}
