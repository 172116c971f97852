// The close flow: running exports first, then unsaved changes, then the project closes and, for
// the window or an update, the window closes or the update installs.
import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { DisposableStore } from '../../base/lifecycle';
import { closeWindow, onCloseRequested, setCloseGuard } from '../../services/ipc/closeBridge';
import { exportsActive, stopAllExports, useExportJobs } from '../../services/exports/exportJobs';
import { editorStore, useEditor, useProject } from '../../services/editor';
import { useUpdates } from '../../services/updates';
import { Button, Dialog } from '../kit';

export type LeaveReason = 'project' | 'window' | 'update';
type Step = 'exports' | 'unsaved';

const CloseFlowContext = createContext<(reason: LeaveReason) => void>(() => {});

export function useCloseFlow(): (reason: LeaveReason) => void {
  return useContext(CloseFlowContext);
}

export const unsavedTitle = (name: string | null | undefined) => `Save changes to ${name ? name : 'this project'}?`;
export const UNSAVED_RESTART = 'Changes made since the last save are lost if Durira restarts without saving them.';
export const UNSAVED_CLOSE = 'Changes made since the last save are lost if you close without saving them.';
export const exportsDescription = (reason: LeaveReason) =>
  `${reason === 'update' ? 'Restarting to update' : 'Closing Durira'} stops the exports that are running or waiting, and removes their unfinished files.`;

const hasUnsaved = () => editorStore.getState().session?.dirty === true;

async function proceed(reason: LeaveReason, discard: boolean): Promise<void> {
  if (editorStore.getState().session !== null) await editorStore.getState().closeProject({ discard });
  if (editorStore.getState().session !== null) return;
  if (reason === 'window') await closeWindow().catch(() => {});
  else if (reason === 'update') await useUpdates.getState().install();
}

export function CloseFlowProvider({ children }: { children: ReactNode }) {
  const [dialog, setDialog] = useState<{ reason: LeaveReason; step: Step } | null>(null);
  const [stopping, setStopping] = useState(false);
  const session = useEditor((s) => s.session);
  const dirty = useProject((s) => s?.dirty === true);
  const busy = useEditor((s) => s.busy !== null);
  const jobs = useExportJobs((s) => s.jobs);
  const keepExporting = useRef<HTMLButtonElement>(null);
  const save = useRef<HTMLButtonElement>(null);

  const armed = dirty || exportsActive(jobs);
  useEffect(() => {
    setCloseGuard(armed).catch(() => {});
  }, [armed]);

  const unsavedCheck = (reason: LeaveReason) => {
    if (hasUnsaved()) setDialog({ reason, step: 'unsaved' });
    else {
      setDialog(null);
      void proceed(reason, false);
    }
  };

  const request = useRef<(reason: LeaveReason) => void>(() => {});
  request.current = (reason) => {
    if (reason !== 'project' && exportsActive(useExportJobs.getState().jobs)) {
      setDialog({ reason, step: 'exports' });
      return;
    }
    unsavedCheck(reason);
  };

  useEffect(() => {
    const subscriptions = new DisposableStore();
    void onCloseRequested(() => request.current('window')).then((unlisten) => void subscriptions.add(unlisten));
    return () => subscriptions.dispose();
  }, []);

  const reason = dialog?.reason ?? 'project';
  const close = () => setDialog(null);

  return (
    <CloseFlowContext.Provider value={(r) => request.current(r)}>
      {children}
      <Dialog
        open={dialog?.step === 'exports'}
        onOpenChange={(open) => !open && close()}
        title="An export is still running"
        description={exportsDescription(reason)}
        dismissible={!stopping}
        initialFocus={keepExporting}
        footer={
          <>
            <Button
              variant="destructive"
              loading={stopping}
              onClick={async () => {
                setStopping(true);
                try {
                  await stopAllExports();
                } finally {
                  setStopping(false);
                }
                unsavedCheck(reason);
              }}
            >
              {reason === 'update' ? 'Stop exports and restart' : 'Stop exports and close'}
            </Button>
            <Button ref={keepExporting} variant="outline" disabled={stopping} onClick={close}>
              Keep exporting
            </Button>
          </>
        }
      />
      <Dialog
        open={dialog?.step === 'unsaved'}
        onOpenChange={(open) => !open && close()}
        title={unsavedTitle(session?.name)}
        description={reason === 'update' ? UNSAVED_RESTART : UNSAVED_CLOSE}
        initialFocus={save}
        footer={
          <>
            <Button
              variant="outline"
              disabled={busy}
              onClick={() => {
                close();
                void proceed(reason, true);
              }}
            >
              Don't save
            </Button>
            <Button variant="ghost" disabled={busy} onClick={close}>
              Cancel
            </Button>
            <Button
              ref={save}
              variant="primary"
              disabled={busy}
              onClick={async () => {
                await editorStore.getState().save();
                close();
                if (!hasUnsaved()) void proceed(reason, false);
              }}
            >
              Save
            </Button>
          </>
        }
      />
    </CloseFlowContext.Provider>
  );
}
