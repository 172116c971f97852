// One provider's card in the Accounts dialog: its header and badge, and when expanded its limits, key
// form, settings, Test and the cost of typical runs.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { ProviderDescriptor } from '../../model/providers/catalogue';
import {
  ACCOUNTS_WORDS, capabilityWords, CONNECTION_SENTENCES, freeTierText, keyPageText, PLANNED_RUNS, readSettings, runCostWords,
  settingsOf, START_INSTRUCTIONS, type ConnectionSettings,
} from '../../model/providers/connections';
import type { TestWords } from '../../model/providers/testOutcome';
import { testWords } from '../../model/providers/testOutcome';
import { storeSetting } from '../../services/providers/connectionSettings';
import type { ProviderContext } from '../../services/providers/context';
import { estimateCost } from '../../services/providers/estimate';
import { testExtras, testProvider } from '../../services/providers/keyTest';
import { openLink } from '../../services/providers/links';
import { adapterFor } from '../../services/providers/media/registry';
import { VaultError } from '../../services/providers/vault';
import { Badge, Button, Dialog, Field, Input } from '../kit';

export interface CardProps {
  descriptor: ProviderDescriptor;
  context: ProviderContext;
  expanded: boolean;
  onToggle: () => void;
  /** Whether a key is saved; undefined while asked. */
  saved: boolean | undefined;
  onSaved: (saved: boolean) => void;
  settings: ConnectionSettings;
  onSettings: (settings: ConnectionSettings) => void;
  result: TestWords | undefined;
  onResult: (result: TestWords | undefined) => void;
  log: (text: string) => void;
}

const failureText = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

function badgeOf({ descriptor, saved, result }: Pick<CardProps, 'descriptor' | 'saved' | 'result'>) {
  if (result) return <Badge tone={result.works ? 'success' : 'danger'}>{result.state}</Badge>;
  if (!descriptor.keyAccount) return <Badge>Not tested</Badge>;
  if (saved === undefined) return <Badge>Checking…</Badge>;
  return saved ? <Badge tone="info">Key saved</Badge> : <Badge>Not connected</Badge>;
}

function CostList({ descriptor, context }: Pick<CardProps, 'descriptor' | 'context'>) {
  const runs = PLANNED_RUNS.filter((run) => descriptor.capabilities.includes(run.capability));
  return (
    <div className="account-costs">
      <h4>What a run costs</h4>
      <dl>
        {runs.map((run) => {
          const adapter = adapterFor(context, descriptor.id, run.capability, { accountId: '', region: 'eastus' });
          const model = adapter.defaultModel(run.capability);
          const estimate = estimateCost(adapter, run.capability, run.usage, model, context);
          const known = adapter.price(run.capability, model, run.usage).known;
          return (
            <div key={run.label} className="account-cost">
              <dt>{run.label}</dt>
              <dd>{runCostWords(descriptor, run, estimate, known, model)}</dd>
            </div>
          );
        })}
      </dl>
    </div>
  );
}

export function ProviderCard(props: CardProps) {
  const { descriptor, context, expanded, onToggle, saved, onSaved, settings, onSettings, result, onResult, log } = props;
  const { title } = descriptor;
  const [typedKey, setTypedKey] = useState('');
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [testing, setTesting] = useState(false);
  const [asking, setAsking] = useState(false);
  const running = useRef<AbortController | null>(null);
  const testButton = useRef<HTMLButtonElement>(null);
  const focusTest = useRef(false);
  const needsKey = descriptor.keyAccount !== null;
  const { missing } = readSettings(descriptor.id, settings);
  const blocked = needsKey && !saved ? ACCOUNTS_WORDS.saveFirst : missing ? ACCOUNTS_WORDS.enterFirst(missing.words) : null;
  const canTest = !testing && blocked === null;

  useEffect(() => () => running.current?.abort(), []);
  // Before the dialog reclaims the focus from the Save button that was just disabled.
  useLayoutEffect(() => {
    if (focusTest.current && canTest) {
      focusTest.current = false;
      testButton.current?.focus();
    }
  }, [canTest]);

  const cleared = () => {
    running.current?.abort();
    onResult(undefined);
  };

  const save = async () => {
    setNote(null);
    setError(null);
    try {
      await context.vault.set(descriptor.keyAccount!, typedKey.trim());
    } catch (failure) {
      setError(ACCOUNTS_WORDS.notKept(failureText(failure)));
      return;
    }
    focusTest.current = true;
    setTypedKey('');
    onSaved(true);
    cleared();
    setNote(ACCOUNTS_WORDS.saved);
  };

  const remove = async () => {
    setAsking(false);
    setNote(null);
    setError(null);
    try {
      await context.vault.delete(descriptor.keyAccount!);
    } catch (failure) {
      setError(ACCOUNTS_WORDS.notRemoved(failureText(failure)));
      return;
    }
    onSaved(false);
    cleared();
    setNote(ACCOUNTS_WORDS.removed);
  };

  const test = async () => {
    running.current?.abort();
    const controller = new AbortController();
    running.current = controller;
    setTesting(true);
    setNote(null);
    setError(null);
    try {
      const outcome = await testProvider(context, descriptor.id, { settings, signal: controller.signal });
      if (running.current !== controller) return;
      const words = testWords(outcome, descriptor, testExtras(descriptor.id));
      onResult(words);
      if (!words.works) log(`shown: ${title}'s Test: ${words.state}`);
    } catch (failure) {
      if (running.current !== controller) return;
      setError(failure instanceof VaultError ? ACCOUNTS_WORDS.notRead(failure.message) : failureText(failure));
    } finally {
      if (running.current === controller) {
        running.current = null;
        setTesting(false);
      }
    }
  };

  const getKey = async () => {
    setNote(null);
    setError(null);
    const where = keyPageText(descriptor.keyUrl!);
    try {
      await openLink(descriptor.keyUrl!);
      setNote(ACCOUNTS_WORDS.opened(where));
    } catch (failure) {
      setError(ACCOUNTS_WORDS.notOpened(failureText(failure), descriptor.keyUrl!));
    }
  };

  const panel = `account-${descriptor.id}`;
  return (
    <section className="account-card" aria-label={title}>
      <button type="button" className="account-card-head" aria-expanded={expanded} aria-controls={panel} onClick={onToggle}>
        <span className="account-card-title">{title}</span>
        <span className="account-card-can">{capabilityWords(descriptor)}</span>
        {badgeOf(props)}
      </button>
      {expanded && (
        <div id={panel} className="account-card-body">
          <p>{CONNECTION_SENTENCES[descriptor.connection]}</p>
          {descriptor.note && <p className="account-note">{descriptor.note}</p>}
          {descriptor.connection === 'free-tier' && <p className="account-limits">{freeTierText(descriptor)}</p>}
          {START_INSTRUCTIONS[descriptor.id] && <p>{START_INSTRUCTIONS[descriptor.id]}</p>}
          {descriptor.keyUrl && (
            <p className="account-key-page">
              <Button size="sm" variant="outline" onClick={() => void getKey()}>
                Get a key
              </Button>{' '}
              <span>{keyPageText(descriptor.keyUrl)}</span>
            </p>
          )}
          {settingsOf(descriptor.id).map((setting) => {
            const typed = settings[setting.name] ?? '';
            const broken = typed !== '' && !setting.valid(setting.normalise(typed)) ? setting.broken : null;
            return (
              <Field key={setting.name} label={setting.label} hint={setting.hint} error={broken}>
                <Input
                  value={typed}
                  placeholder={setting.placeholder}
                  spellCheck={false}
                  autoComplete="off"
                  onChange={(event) => {
                    storeSetting(setting, event.currentTarget.value);
                    onSettings({ ...settings, [setting.name]: event.currentTarget.value });
                    cleared();
                  }}
                />
              </Field>
            );
          })}
          {needsKey && (
            <form
              className="account-key-form"
              onSubmit={(event) => {
                event.preventDefault();
                if (typedKey.trim() !== '') void save();
              }}
            >
              <Field label="API key" hint={saved ? ACCOUNTS_WORDS.savedHint : ACCOUNTS_WORDS.unsavedHint(title)}>
                <Input
                  type="password"
                  value={typedKey}
                  autoComplete="off"
                  spellCheck={false}
                  placeholder={saved ? 'A key is saved' : 'Paste the key'}
                  onChange={(event) => setTypedKey(event.currentTarget.value)}
                />
              </Field>
              <Button type="submit" size="sm" disabled={typedKey.trim() === ''}>
                Save
              </Button>
            </form>
          )}
          <div className="account-actions">
            <Button ref={testButton} size="sm" variant="secondary" disabled={!canTest} loading={testing} onClick={() => void test()}>
              Test
            </Button>
            {blocked && <span className="account-blocked">{blocked}</span>}
            {needsKey && saved && (
              <Button size="sm" variant="ghost" onClick={() => setAsking(true)}>
                Remove key
              </Button>
            )}
          </div>
          <div aria-live="polite">
            {result && <p className={result.works ? 'account-said is-good' : 'account-said is-bad'}>{result.sentence}</p>}
            {note && <p className="account-said">{note}</p>}
          </div>
          {error && (
            <p role="alert" className="account-said is-bad">
              {error}
            </p>
          )}
          <CostList descriptor={descriptor} context={context} />
        </div>
      )}
      <Dialog
        open={asking}
        onOpenChange={setAsking}
        size="sm"
        title="Remove key"
        description={ACCOUNTS_WORDS.removeAsk(title)}
        footer={
          <>
            <Button variant="outline" onClick={() => setAsking(false)}>
              Keep it
            </Button>
            <Button variant="destructive" onClick={() => void remove()}>
              Remove
            </Button>
          </>
        }
      />
    </section>
  );
}
