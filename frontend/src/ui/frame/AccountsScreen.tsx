// The accounts screen. Connecting provider accounts is not part of this build: it says so and
// lists nothing as connected.
import { Button, Dialog } from '../kit';

export interface AccountsScreenProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export const NO_ACCOUNTS = 'No provider account is connected. Connecting accounts is not part of this version of Durira.';

export function AccountsScreen({ open, onOpenChange }: AccountsScreenProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange} title="Accounts" description={NO_ACCOUNTS} footer={<Button variant="outline" onClick={() => onOpenChange(false)}>Close</Button>} />
  );
}
