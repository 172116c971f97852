// The fields the step-by-step studios' start and script steps share.
import type { AccountEntry } from '../../services/studio/host';
import { lengthLabel, TONES } from '../../model/studio/story/draft';
import { Button, Field, Input, Select, TextArea } from '../kit';
import { ConnectAccounts } from './StudioSteps';

/** What is chosen, in a line, and the button that shows or hides the choices. */
export function ChoiceLine({ line, open, busy, change, onOpen }: { line: string; open: boolean; busy: boolean; change: string; onOpen: (open: boolean) => void }) {
  return (
    <div className="studio-row">
      <span className="studio-note">{line}</span>
      <Button variant="outline" size="sm" disabled={busy} onClick={() => onOpen(!open)}>{open ? 'Done' : change}</Button>
    </div>
  );
}

export function TopicField({ hint, topic, busy, onTopic }: { hint: string; topic: string; busy: boolean; onTopic: (topic: string) => void }) {
  return (
    <Field label="Topic" hint={hint}>
      <TextArea rows={2} value={topic} disabled={busy} onChange={(e) => onTopic(e.target.value)} />
    </Field>
  );
}

export function LengthChoice({ lengths, seconds, busy, onSeconds }: { lengths: readonly number[]; seconds: number; busy: boolean; onSeconds: (seconds: number) => void }) {
  return (
    <Field label="Length">
      <Select value={String(seconds)} disabled={busy} onValueChange={(v) => onSeconds(Number(v))}
        options={lengths.map((s) => ({ value: String(s), label: lengthLabel(s) }))} />
    </Field>
  );
}

interface ToneProps {
  tone: string;
  label?: (tone: string) => string;
  busy: boolean;
  onTone: (tone: string) => void;
  /** Who the video is for, where the studio asks. */
  audience?: { value: string; onChange: (audience: string) => void };
}

export function ToneChoice({ tone, label = (t) => t, busy, onTone, audience }: ToneProps) {
  const field = (
    <Field label="Tone">
      <Select value={tone} disabled={busy} onValueChange={onTone} options={TONES.map((t) => ({ value: t, label: label(t) }))} />
    </Field>
  );
  if (audience === undefined) return field;
  return (
    <div className="studio-row">
      {field}
      <Field label="Audience" hint="Who it is for, in a few words.">
        <Input value={audience.value} disabled={busy} onChange={(e) => audience.onChange(e.target.value)} />
      </Field>
    </div>
  );
}

interface ScriptProps {
  label: string;
  rows: number;
  hint: string;
  error?: string | null;
  script: string;
  busy: boolean;
  onScript: (script: string) => void;
}

export function ScriptField({ label, rows, hint, error, script, busy, onScript }: ScriptProps) {
  return (
    <Field label={label} hint={hint} error={error}>
      <TextArea rows={rows} value={script} disabled={busy} onChange={(e) => onScript(e.target.value)} />
    </Field>
  );
}

interface WriterProps {
  /** The listed language-model accounts, null while they are read. */
  accounts: readonly AccountEntry[] | null;
  missing: string;
  chosen: string | null;
  hint: string | undefined;
  busy: boolean;
  onChoose: (account: string) => void;
  onConnect: () => void;
}

/** The account that writes the script, or what to connect when there is none. */
export function WriterChoice({ accounts, missing, chosen, hint, busy, onChoose, onConnect }: WriterProps) {
  if (accounts === null) return null;
  if (accounts.length === 0) return <ConnectAccounts missing={missing} onConnect={onConnect} />;
  return (
    <Field label="Write with" hint={hint}>
      <Select value={chosen} disabled={busy} onValueChange={onChoose} options={accounts.map((a) => ({ value: a.id, label: a.title }))} />
    </Field>
  );
}

interface LookProps {
  looks: readonly { key: string; name: string }[];
  chosen: string;
  tagline: string;
  busy: boolean;
  onChoose: (look: string) => void;
}

export function LookChoice({ looks, chosen, tagline, busy, onChoose }: LookProps) {
  return (
    <Field label="Look" hint={tagline}>
      <Select value={chosen} disabled={busy} onValueChange={onChoose} options={looks.map((l) => ({ value: l.key, label: l.name }))} />
    </Field>
  );
}
