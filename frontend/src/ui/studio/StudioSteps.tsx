// The frame the step-by-step studios share: the dialog with Stop and Close, the numbered steps, the progress
// line with its time left, and the pieces every start and add step shows.
import type { ReactNode } from 'react';
import { CaptionStylePicker } from '../captions/CaptionStylePicker';
import { Button, Chip, Dialog, Progress, Switch } from '../kit';
import type { StudioJob } from './useStudioJob';
import './studio.css';

interface FrameProps<S extends string> {
  title: string;
  description: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  job: StudioJob;
  steps: readonly S[];
  step: S;
  stepLabel: (step: S) => string;
  stepOpen: (step: S) => boolean;
  onStep: (step: S) => void;
  accountsError: string | null;
  /** The step's body. */
  children: ReactNode;
  /** Shown under the alert. */
  after?: ReactNode;
}

export function StudioSteps<S extends string>({ title, description, open, onOpenChange, job, steps, step: current, stepLabel, stepOpen, onStep, accountsError, children, after }: FrameProps<S>) {
  const { running, busy, left, alert } = job;
  const footer = (
    <>
      {busy && (
        <Button variant="secondary" onClick={job.stop}>
          Stop
        </Button>
      )}
      <Button variant="outline" onClick={() => onOpenChange(false)}>
        Close
      </Button>
    </>
  );
  return (
    <Dialog open={open} onOpenChange={onOpenChange} title={title} description={description} footer={footer} size="xl">
      <div className="studio">
        <nav className="studio-step-list" aria-label="Steps">
          {steps.map((step, at) => (
            <button key={step} type="button" className="studio-step-button" aria-current={current === step ? 'step' : undefined}
              disabled={busy || !stepOpen(step)} onClick={() => onStep(step)}>
              {`${at + 1}. ${stepLabel(step)}`}
            </button>
          ))}
        </nav>
        {accountsError !== null && <p className="studio-alert" role="alert">{accountsError}</p>}
        <div className="studio-body">{children}</div>
        {running !== null && <Progress stage={running.label} percent={running.share === null ? null : running.share * 100} remaining={left ?? undefined} />}
        {alert !== null && <p className="studio-alert" role="alert">{alert}</p>}
        {after}
      </div>
    </Dialog>
  );
}

/** The dialog while the draft is read. */
export function DraftReading({ title, description, open, onOpenChange }: { title: string; description: string; open: boolean; onOpenChange: (open: boolean) => void }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange} title={title} description={description} size="xl">
      <p className="studio-note">Reading the draft…</p>
    </Dialog>
  );
}

/** What is missing, and the way to the Accounts screen. */
export function ConnectAccounts({ missing, onConnect }: { missing: string; onConnect: () => void }) {
  return (
    <div className="studio-connect">
      <p>{missing}</p>
      <Button variant="outline" onClick={onConnect}>Connect accounts…</Button>
    </div>
  );
}

/** Whether the studio starts from a topic or from the user's script. */
export function StartFrom({ topic, busy, onFrom }: { topic: boolean; busy: boolean; onFrom: (from: 'topic' | 'script') => void }) {
  return (
    <div className="studio-row" role="radiogroup" aria-label="Start">
      <Chip selected={topic} disabled={busy} role="radio" aria-checked={topic} onClick={() => onFrom('topic')}>From a topic</Chip>
      <Chip selected={!topic} disabled={busy} role="radio" aria-checked={!topic} onClick={() => onFrom('script')}>From my script</Chip>
    </div>
  );
}

/** The shape of a video made on an empty timeline. */
export function ShapeChoice<A extends string>({ shapes, labels, chosen, busy, onChoose }: {
  shapes: readonly A[]; labels: Readonly<Record<A, string>>; chosen: A; busy: boolean; onChoose: (shape: A) => void;
}) {
  return (
    <div className="studio-shape" role="radiogroup" aria-label="Shape">
      <span className="label">Shape</span>
      <div className="studio-row">
        {shapes.map((s) => (
          <Chip key={s} role="radio" aria-checked={chosen === s} selected={chosen === s} disabled={busy} onClick={() => onChoose(s)}>
            {labels[s]}
          </Chip>
        ))}
      </div>
    </div>
  );
}

interface Captions {
  on: boolean;
  style: string;
}

/** Captions on or off, and their style. */
export function CaptionsChoice({ captions, busy, onChange }: { captions: Captions; busy: boolean; onChange: (captions: Captions) => void }) {
  return (
    <>
      <Switch label="Captions" checked={captions.on} disabled={busy} onCheckedChange={(on) => onChange({ ...captions, on })} />
      {captions.on && (
        <div className="studio-captions">
          <CaptionStylePicker value={captions.style} action="Use" onPick={(style) => onChange({ ...captions, style })} />
        </div>
      )}
    </>
  );
}

/** The sentence of what was added, and the way to a new draft. */
export function Added({ said, again, onAgain }: { said: string; again: string; onAgain: () => void }) {
  return (
    <div className="studio-added">
      <p role="status">{said}</p>
      <Button variant="outline" onClick={onAgain}>{again}</Button>
    </div>
  );
}
