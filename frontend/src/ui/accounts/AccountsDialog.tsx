// The Accounts dialog: a tab per kind of account, each with the cards of its providers in catalogue order.
import { useEffect, useState } from 'react';
import { PROVIDERS, type Connection } from '../../model/providers/catalogue';
import { ACCOUNT_KINDS, ACCOUNTS_WORDS, type ConnectionSettings } from '../../model/providers/connections';
import type { TestWords } from '../../model/providers/testOutcome';
import { loadSettings } from '../../services/providers/connectionSettings';
import type { ProviderContext } from '../../services/providers/context';
import { Button, Dialog, Tabs } from '../kit';
import { ProviderCard } from './ProviderCard';
import './accounts.css';

export interface AccountsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  context: ProviderContext;
  /** Test results per provider, kept by the opener while the program runs. */
  results: ReadonlyMap<string, TestWords>;
  onResult: (provider: string, result: TestWords | undefined) => void;
  log: (text: string) => void;
}

const KEYED = PROVIDERS.filter((p) => p.keyAccount !== null);

export function AccountsDialog({ open, onOpenChange, context, results, onResult, log }: AccountsDialogProps) {
  const [kind, setKind] = useState<Connection>('free-tier');
  const [expanded, setExpanded] = useState<string | null>(null);
  const [saved, setSaved] = useState<Record<string, boolean | undefined>>({});
  const [failure, setFailure] = useState<string | null>(null);
  const [settings, setSettings] = useState<Record<string, ConnectionSettings>>({});

  useEffect(() => {
    if (!open) return;
    let current = true;
    setKind('free-tier');
    setExpanded(null);
    setFailure(null);
    setSaved({});
    setSettings(Object.fromEntries(PROVIDERS.map((p) => [p.id, loadSettings(p.id)])));
    for (const provider of KEYED) {
      context.vault.has(provider.keyAccount!).then(
        (has) => current && setSaved((was) => ({ ...was, [provider.id]: has })),
        (error: unknown) => {
          if (!current) return;
          setSaved((was) => ({ ...was, [provider.id]: false }));
          setFailure(ACCOUNTS_WORDS.noAnswer(error instanceof Error ? error.message : String(error)));
        },
      );
    }
    return () => {
      current = false;
    };
  }, [open, context]);

  const about = ACCOUNT_KINDS.find((k) => k.kind === kind)!;
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      size="lg"
      title="Accounts"
      description={ACCOUNTS_WORDS.description}
      footer={
        <Button variant="outline" onClick={() => onOpenChange(false)}>
          Close
        </Button>
      }
    >
      {failure && (
        <p role="alert" className="account-said is-bad">
          {failure}
        </p>
      )}
      <Tabs
        label="Kinds of account"
        tabs={ACCOUNT_KINDS.map((k) => ({ value: k.kind, label: k.label }))}
        value={kind}
        onValueChange={(next) => {
          setKind(next);
          setExpanded(null);
        }}
      >
        <p className="accounts-about">{about.about}</p>
        <div className="account-cards">
          {PROVIDERS.filter((p) => p.connection === kind).map((descriptor) => (
            <ProviderCard
              key={descriptor.id}
              descriptor={descriptor}
              context={context}
              expanded={expanded === descriptor.id}
              onToggle={() => setExpanded((was) => (was === descriptor.id ? null : descriptor.id))}
              saved={descriptor.keyAccount ? saved[descriptor.id] : true}
              onSaved={(has) => setSaved((was) => ({ ...was, [descriptor.id]: has }))}
              settings={settings[descriptor.id] ?? {}}
              onSettings={(next) => setSettings((was) => ({ ...was, [descriptor.id]: next }))}
              result={results.get(descriptor.id)}
              onResult={(result) => onResult(descriptor.id, result)}
              log={log}
            />
          ))}
        </div>
      </Tabs>
    </Dialog>
  );
}
