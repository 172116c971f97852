// The update store's screens: the header's restart button, the failed-installation strip, the
// required-update dialog and the About dialog's Updates section.
import { RotateCw } from 'lucide';
import { createContext, useContext, useEffect, useState } from 'react';
import { failureText, phaseText, requiredUpdateTexts, useUpdates, type UpdateState, type UpdateStore } from '../../services/updates';
import { NOT_SELF_UPDATING, checksChannel } from '../../services/updates/texts';
import { Button, Dialog, Icon, Progress } from '../kit';
import { useLogShown } from '../logging';
import { useUpdateChannel } from '../usePreferences';
import { useCloseFlow } from '../closing/CloseFlow';

/** The update store the screens read; the page's one store unless a test provides another. */
export const UpdateStoreContext = createContext<UpdateStore>(useUpdates);

function useUpdateState<T>(pick: (state: UpdateState) => T): T {
  return useContext(UpdateStoreContext)(pick);
}

export function RestartToUpdate() {
  const phase = useUpdateState((s) => s.phase);
  const request = useCloseFlow();
  if (phase.kind !== 'ready' && phase.kind !== 'installing') return null;
  return (
    <Button variant="primary" size="sm" title={`Durira ${phase.version} is ready`} loading={phase.kind === 'installing'} onClick={() => request('update')}>
      {phase.kind === 'ready' && <Icon icon={RotateCw} />}
      Restart to update
    </Button>
  );
}

export function InstallFailureBanner() {
  const failure = useUpdateState((s) => s.installFailure);
  const dismiss = useUpdateState((s) => s.dismissInstallFailure);
  const text = failure === null ? null : failureText(failure);
  useLogShown(text);
  if (text === null) return null;
  return (
    <div role="alert" className="frame-banner">
      <span>{text}</span>
      <Button variant="ghost" size="sm" onClick={dismiss}>
        Dismiss
      </Button>
    </div>
  );
}

export function RequiredUpdateDialog() {
  const phase = useUpdateState((s) => s.phase);
  const required = useUpdateState((s) => s.required);
  const current = useUpdateState((s) => s.current);
  const check = useUpdateState((s) => s.check);
  const request = useCloseFlow();
  const [notNow, setNotNow] = useState(false);
  // "Not now" lasts while the phase stays failed.
  useEffect(() => {
    if (phase.kind !== 'failed') setNotNow(false);
  }, [phase.kind]);
  const shown = required && ['downloading', 'ready', 'installing', 'failed'].includes(phase.kind) && !(notNow && phase.kind === 'failed');
  const texts = requiredUpdateTexts(phase, current);
  return (
    <Dialog
      open={shown}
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
            <Button onClick={() => void check()}>Try again</Button>
          </>
        ) : (
          <Button disabled={phase.kind !== 'ready'} loading={phase.kind === 'installing'} onClick={() => request('update')}>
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
  const enabled = useUpdateState((s) => s.enabled);
  const phase = useUpdateState((s) => s.phase);
  const check = useUpdateState((s) => s.check);
  const channel = useUpdateChannel();
  const status = phaseText(phase);
  useLogShown(phase.kind === 'failed' ? status : null);
  return (
    <section className="about-section" aria-labelledby="about-updates">
      <h3 id="about-updates">Updates</h3>
      {enabled === false ? (
        <p>{NOT_SELF_UPDATING}</p>
      ) : (
        <>
          <p>{checksChannel(channel)}</p>
          <Button
            variant="outline"
            loading={phase.kind === 'checking' || phase.kind === 'downloading'}
            disabled={enabled !== true || phase.kind === 'ready' || phase.kind === 'installing'}
            onClick={() => void check()}
          >
            Check for updates
          </Button>
          <p role="status" aria-live="polite" className={phase.kind === 'failed' ? 'update-status is-failed' : 'update-status'}>
            {status}
          </p>
        </>
      )}
    </section>
  );
}
