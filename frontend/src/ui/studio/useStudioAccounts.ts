// A studio's accounts, read at every opening and again when the Accounts screen closes.
import { useEffect, useState } from 'react';
import { accountsUnread } from '../../model/studio/story/draft';
import { failureWords } from '../../services/studio/failureWords';
import { LOCAL_ACCOUNT, type RecognitionAccount, type RecognitionHost } from '../../services/studio/recognitionHost';

export type Accounts<K> = { list: K } | { error: string } | null;

/** `read` changes only with the services it reads (a `useCallback`). */
export function useStudioAccounts<K>(open: boolean, connecting: boolean, read: () => Promise<K>): Accounts<K> {
  const [accounts, setAccounts] = useState<Accounts<K>>(null);
  useEffect(() => {
    if (!open || connecting) return;
    let live = true;
    setAccounts(null);
    read().then(
      (list) => live && setAccounts({ list }),
      (error: unknown) => live && setAccounts({ error: accountsUnread(failureWords(error)) }),
    );
    return () => {
      live = false;
    };
  }, [open, connecting, read]);
  return accounts;
}

export const listed = <K>(accounts: Accounts<K>): K | null => (accounts !== null && 'list' in accounts ? accounts.list : null);

/** The accounts that can hear a take back: the local one only once its English pack is there; none when unread. */
export const hearingAccounts = (recognition: RecognitionHost): Promise<RecognitionAccount[]> =>
  Promise.all([recognition.accounts(), recognition.pack('en').then((p) => p.ready, () => false)]).then(
    ([list, ready]) => list.filter((a) => a.id !== LOCAL_ACCOUNT.id || ready),
    () => [] as RecognitionAccount[],
  );

/** The draft with each chosen account that is no longer listed replaced by the first listed one. */
export function settleListed<D, F extends keyof D>(draft: D, lists: { [K in F]: readonly { id: string }[] }): D {
  let next = draft;
  for (const field of Object.keys(lists) as F[]) {
    const list = lists[field];
    const first = list[0]?.id ?? null;
    if (!list.some((a) => a.id === draft[field]) && draft[field] !== first) next = { ...next, [field]: first };
  }
  return next;
}
