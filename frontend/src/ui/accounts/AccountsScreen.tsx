// The header's Accounts dialog; its Test results live here, with the opener, while the program runs.
import { useCallback, useState } from 'react';
import type { TestWords } from '../../model/providers/testOutcome';
import { appLogger } from '../../services/logging/logger';
import { pageProviderContext } from '../../services/providers/pageContext';
import { AccountsDialog } from './AccountsDialog';

export interface AccountsScreenProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

const warn = (text: string) => {
  appLogger()
    .log('warn', text)
    .catch(() => {});
};

export function AccountsScreen({ open, onOpenChange }: AccountsScreenProps) {
  const [results, setResults] = useState<ReadonlyMap<string, TestWords>>(new Map());
  const onResult = useCallback((provider: string, result: TestWords | undefined) => {
    setResults((was) => {
      const next = new Map(was);
      if (result) next.set(provider, result);
      else next.delete(provider);
      return next;
    });
  }, []);
  return <AccountsDialog open={open} onOpenChange={onOpenChange} context={pageProviderContext()} results={results} onResult={onResult} log={warn} />;
}
