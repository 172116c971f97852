// The About dialog: the version, updates, credits, the third-party notices and diagnostics.
import { useEffect, useState } from 'react';
import { errorMessage } from '../../services/ipc/errors';
import { invoke } from '../../services/ipc/client';
import { Button, Dialog } from '../kit';
import { useLogShown } from '../logging';
import { UpdateSection } from '../updates/UpdateWidgets';
import { DiagnosticsSection } from './DiagnosticsSection';

export const OPEN_SOURCE =
  "Durira is built with open-source software. Each component's licence and copyright notice is in the third-party notices, also saved as third-party-notices.txt beside the durira program.";
export const OPENMOJI =
  'All emojis designed by OpenMoji – the open-source emoji and icon project. License: CC BY-SA 4.0';
export const noticesFailed = (message: string) => `The notices could not be loaded: ${message}`;

/** The notices text, a separately loaded part of the page. */
const loadNotices = () => import('./third-party-notices.txt?raw').then((module) => module.default);

export function AboutDialog({ open, onOpenChange, notices = loadNotices }: { open: boolean; onOpenChange: (open: boolean) => void; notices?: () => Promise<string> }) {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    if (!open) return;
    let live = true;
    invoke('update_status').then(
      (status) => live && setVersion(status.current),
      () => live && setVersion(null),
    );
    return () => {
      live = false;
    };
  }, [open]);

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      size="lg"
      title="About Durira"
      description={version !== null ? `Version ${version}` : undefined}
      footer={
        <Button variant="outline" onClick={() => onOpenChange(false)}>
          Close
        </Button>
      }
    >
      <UpdateSection />
      <p>{OPEN_SOURCE}</p>
      <section className="about-section" aria-labelledby="about-credits">
        <h3 id="about-credits">Credits</h3>
        <p>
          Stickers: {OPENMOJI} (https://openmoji.org, https://creativecommons.org/licenses/by-sa/4.0/). The emoji are OpenMoji's, unchanged.
        </p>
        <p>Icons: Lucide (https://lucide.dev), under the ISC License.</p>
      </section>
      <Notices load={notices} />
      <DiagnosticsSection />
    </Dialog>
  );
}

function Notices({ load }: { load: () => Promise<string> }) {
  const [text, setText] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  useLogShown(failure);
  if (text !== null) {
    return (
      <pre className="about-notices" tabIndex={0} aria-label="Third-party notices">
        {text}
      </pre>
    );
  }
  return (
    <div className="about-section">
      <Button
        variant="outline"
        loading={loading}
        onClick={async () => {
          setLoading(true);
          setFailure(null);
          try {
            setText(await load());
          } catch (error) {
            setFailure(noticesFailed(errorMessage(error)));
          } finally {
            setLoading(false);
          }
        }}
      >
        Show the third-party notices
      </Button>
      {failure && (
        <p role="alert" className="field-error">
          {failure}
        </p>
      )}
    </div>
  );
}
