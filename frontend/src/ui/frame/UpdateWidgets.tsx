// The update store's pieces of the frame: the restart button, the failed-installation banner, the
// required-update dialog and the About dialog's update section.
import { useState } from 'react';
import { asSentence } from '../../services/ipc/errors';
import { requiredUpdateTexts, updateSummary, useUpdates } from '../../services/updates';
import { Button, Dialog, Progress } from '../kit';
import { useCloseFlow } from './CloseFlow';

export function RestartToUpdate() {
  const phase = useUpdates((s) => s.phase);
  const request = useCloseFlow();
  if (phase.kind !== 'ready' && phase.kind !== 'installing') return null;
  return (
    <Button variant="primary" loading={phase.kind === 'installing'} onClick={() => request('update')}>
      Restart to update
    </Button>
  );
}

export function InstallFailureBanner() {
  const failure = useUpdates((s) => s.installFailure);
  const dismiss = useUpdates((s) => s.dismissInstallFailure);
  if (failure === null) return null;
  return (
    <div role="alert" className="frame-banner">
      <span>The update could not be installed: {asSentence(failure.message)}</span>
      <Button variant="ghost" size="sm" onClick={dismiss}>
        Dismiss
      </Button>
    </div>
  );
}

export function RequiredUpdateDialog() {
  const { phase, required, check } = useUpdates();
  const request = useCloseFlow();
  const [notNow, setNotNow] = useState(false);
  const hidden = !required || phase.kind === 'idle' || phase.kind === 'checking' || phase.kind === 'current' || (notNow && phase.kind === 'failed');
  const texts = requiredUpdateTexts(phase);
  return (
    <Dialog
      open={!hidden}
      onOpenChange={() => {}}
      dismissible={false}
      title="An update is required"
      description={texts.lead}
      footer={
        phase.kind === 'failed' ? (
          <>
            <Button variant="outline" onClick={() => setNotNow(true)}>
              Not now
            </Button>
            <Button
              onClick={() => {
                setNotNow(false);
                void check();
              }}
            >
              Try again
            </Button>
          </>
        ) : (
          <Button disabled={phase.kind !== 'ready' && phase.kind !== 'installing'} loading={phase.kind === 'installing'} onClick={() => request('update')}>
            Restart to update
          </Button>
        )
      }
    >
      <p>{texts.detail}</p>
      {phase.kind === 'downloading' && <Progress stage="Downloading the update" percent={phase.progress * 100} />}
    </Dialog>
  );
}

export function UpdateSection() {
  const enabled = useUpdates((s) => s.enabled);
  const phase = useUpdates((s) => s.phase);
  const summary = updateSummary(enabled, phase);
  if (summary === null) return null;
  return (
    <section className="about-section" aria-label="Updates">
      <p>{summary}</p>
    </section>
  );
}
