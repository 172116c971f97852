// The studio panel of the library drawer: the selected studio's card, the accounts it will use,
// what is still to connect, and the button that opens the studio.
import { useEffect, useRef, useState } from 'react';
import { accountsText, providerAccounts, type ProviderAccounts } from '../../services/accounts';
import { Button } from '../kit';
import { AccountsScreen } from '../accounts/AccountsScreen';
import { whiteboardBoards } from '../../services/studio/whiteboard/boards';
import { StudioDialog } from './StudioDialog';
import { missingNote, STUDIO_CARDS, usesRows, type KnownAccounts, type StudioName } from './studios';

interface StudioPanelProps {
  shown: boolean;
  studio: StudioName;
  accounts?: ProviderAccounts;
}

export function StudioPanel({ shown, studio, accounts = providerAccounts }: StudioPanelProps) {
  const [known, setKnown] = useState<KnownAccounts>({ studio: null, images: null });
  const [accountsOpen, setAccountsOpen] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const panel = useRef<HTMLDivElement>(null);

  // Automation: a whiteboard render plan cut into boards, as the timeline would get them.
  useEffect(() => {
    const element = panel.current as (HTMLDivElement & { duriraWhiteboard?: unknown }) | null;
    if (element === null) return;
    element.duriraWhiteboard = { boards: (plan: unknown) => whiteboardBoards(plan) };
    return () => {
      delete element.duriraWhiteboard;
    };
  }, []);

  // Read again whenever the card comes back into view: accounts may have been connected in the Accounts
  // screen or from inside the studio.
  useEffect(() => {
    if (!shown || accountsOpen || dialogOpen) return;
    let live = true;
    accounts.studioAccounts().then((studio) => live && setKnown((k) => ({ ...k, studio })), () => {});
    accounts.imageAccounts().then((images) => live && setKnown((k) => ({ ...k, images })), () => {});
    return () => {
      live = false;
    };
  }, [shown, accountsOpen, dialogOpen, accounts]);

  const card = STUDIO_CARDS[studio];
  const note = missingNote(studio, known);
  const rows = usesRows(studio, known);

  return (
    <div className="studio-panel" hidden={!shown} ref={panel}>
      <div className="studio-card">
        <h4 className="studio-card-name">{card.name}</h4>
        <p className="studio-card-pitch">{card.pitch}</p>
        <Button onClick={() => setDialogOpen(true)}>
          {card.action}
        </Button>
        <ol className="studio-steps" aria-label={`How the ${card.name} works`}>
          {card.steps.map((step) => (
            <li key={step}>{step}</li>
          ))}
        </ol>
        {rows.length > 0 && (
          <dl className="studio-uses">
            {rows.map((row) => (
              <div key={row.label}>
                <dt>{row.label}</dt>
                <dd>{accountsText(row.accounts)}</dd>
              </div>
            ))}
          </dl>
        )}
        {note !== null && (
          <div className="studio-missing">
            <p>{note}</p>
            <Button variant="outline" onClick={() => setAccountsOpen(true)}>
              Connect accounts…
            </Button>
          </div>
        )}
      </div>
      <StudioDialog studio={studio} open={dialogOpen} onOpenChange={setDialogOpen} onConnect={() => setAccountsOpen(true)} connecting={accountsOpen} />
      <AccountsScreen open={accountsOpen} onOpenChange={setAccountsOpen} />
    </div>
  );
}
