// Opening a provider's key page in the user's browser, through the native opener that checks the same rule.

import { PROVIDERS } from '../../model/providers/catalogue';
import type { BridgeIpc } from './bridge';
import { pageIpc } from './bridge';

export class LinkError extends Error {
  override readonly name = 'LinkError';
}

export const LINK_REFUSED = "Durira opens only the providers' own pages";
export const LINK_FAILED = 'the page could not be opened';

const SITE_HOSTS = ['durira.app', 'www.durira.app'];

export const LINK_HOSTS: readonly string[] = [
  ...new Set([...PROVIDERS.flatMap((p) => (p.keyUrl ? [new URL(p.keyUrl).hostname] : [])), ...SITE_HOSTS]),
];

export async function openLink(address: string, ipc: Pick<BridgeIpc, 'invoke'> = pageIpc): Promise<void> {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    throw new LinkError(LINK_REFUSED);
  }
  if (url.protocol !== 'https:' || url.port !== '' || url.username !== '' || url.password !== '' || !LINK_HOSTS.includes(url.hostname)) {
    throw new LinkError(LINK_REFUSED);
  }
  try {
    await ipc.invoke('app_open_link', { url: url.href });
  } catch (failure) {
    throw new LinkError(typeof failure === 'string' ? failure : LINK_FAILED);
  }
}
