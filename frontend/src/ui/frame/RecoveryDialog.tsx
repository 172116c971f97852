// Asks whether to recover the changes an earlier run left unsaved.
import { useRef } from 'react';
import { useEditor } from '../../services/editor';
import { Button, Dialog } from '../kit';

export const recoveryText = (name: string) =>
  `${name} has changes that were not saved the last time it closed. Recover them, or open the project as it was last saved.`;

export function RecoveryDialog() {
  const pending = useEditor((s) => s.pendingRecovery);
  const busy = useEditor((s) => s.busy !== null);
  const resolve = useEditor((s) => s.resolveRecovery);
  const recover = useRef<HTMLButtonElement>(null);
  return (
    <Dialog
      open={pending !== null}
      onOpenChange={(open) => !open && !busy && void resolve(true)}
      title="Recover unsaved changes?"
      description={pending ? recoveryText(pending.name) : undefined}
      initialFocus={recover}
      footer={
        <>
          <Button variant="outline" disabled={busy} onClick={() => void resolve(false)}>
            Discard them
          </Button>
          <Button ref={recover} disabled={busy} onClick={() => void resolve(true)}>
            Recover changes
          </Button>
        </>
      }
    />
  );
}
