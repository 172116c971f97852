// The page's key vault client: asks whether a key is kept, stores and deletes keys, and hands out only
// the placeholder the network bridge fills.

import type { AnswerOf, ArgsOf } from '../ipc/commands';
import { pageIpc, type BridgeIpc } from './bridge';

type VaultCommand = 'vault_has' | 'vault_set' | 'vault_delete';

export const KEY_OPEN = 'DURIRAKEY.';
export const KEY_CLOSE = '.DURIRAKEY';

export function keyPlaceholder(account: string): string {
  return `${KEY_OPEN}${account}${KEY_CLOSE}`;
}

export class VaultError extends Error {
  override readonly name = 'VaultError';
}

export const VAULT_NO_ANSWER = 'the key vault did not answer';

/** What the provider code needs of a vault. */
export interface KeyVault {
  get(account: string): Promise<string | null>;
  set(account: string, secret: string): Promise<void>;
  delete(account: string): Promise<void>;
  has(account: string): Promise<boolean>;
}

export class CredentialManagerVault implements KeyVault {
  private readonly ipc: Pick<BridgeIpc, 'invoke'>;

  constructor(ipc: Pick<BridgeIpc, 'invoke'> = pageIpc) {
    this.ipc = ipc;
  }

  async get(account: string): Promise<string | null> {
    return (await this.has(account)) ? keyPlaceholder(account) : null;
  }

  async set(account: string, secret: string): Promise<void> {
    await this.call('vault_set', { account, secret });
  }

  async delete(account: string): Promise<void> {
    await this.call('vault_delete', { account });
  }

  async has(account: string): Promise<boolean> {
    return (await this.call('vault_has', { account })) === true;
  }

  toJSON(): string {
    return 'CredentialManagerVault';
  }

  private async call<K extends VaultCommand>(name: K, args: ArgsOf<K>): Promise<AnswerOf<K>> {
    try {
      return await this.ipc.invoke(name, args);
    } catch (failure) {
      throw new VaultError(typeof failure === 'string' ? failure : VAULT_NO_ANSWER);
    }
  }
}
