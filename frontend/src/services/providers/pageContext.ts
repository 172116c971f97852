// The page's shared provider context: the Credential Manager vault, the bridge fetch, the page log
// and the short longest wait of interactive screens.

import { appLogger } from '../logging/logger';
import { makeBridgeFetch } from './bridge';
import { INTERACTIVE_LONGEST_WAIT_MS } from './broker';
import { ProviderContext, type ProviderLogger } from './context';
import { StockSearchStore } from './media/stock';
import { CredentialManagerVault } from './vault';

/** Writes provider events to the page log as "EVENT {details}". */
export const pageProviderLogger: ProviderLogger = (level, event, details) => {
  appLogger()
    .log(level, `${event} ${JSON.stringify(details)}`)
    .catch(() => {});
};

let shared: ProviderContext | null = null;

export function pageProviderContext(): ProviderContext {
  return (shared ??= new ProviderContext({
    vault: new CredentialManagerVault(),
    fetch: makeBridgeFetch(),
    logger: pageProviderLogger,
    longestWaitMs: INTERACTIVE_LONGEST_WAIT_MS,
    stockStore: new StockSearchStore(),
  }));
}
