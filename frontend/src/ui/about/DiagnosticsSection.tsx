// The About dialog's diagnostics: saves a report of this computer, the app and its log.
import { useState } from 'react';
import { editorDiagnostics, usePreviewGraphics } from '../../services/diagnostics';
import { errorMessage } from '../../services/ipc/errors';
import { editorStore } from '../../services/editor';
import { Button } from '../kit';
import { useAppLogger, useLogShown } from '../logging';

export const DIAGNOSTICS_NOTE =
  "A text file to send to support when something goes wrong: the app's version, this computer, and the app's log. No media, keys or project names.";
export const savedAt = (path: string) => `Saved ${path}. It holds no media, keys or project names.`;
export const diagnosticsFailed = (message: string) => `The diagnostics could not be saved: ${message}`;

export function DiagnosticsSection() {
  const logger = useAppLogger();
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useLogShown(failure);

  const save = async () => {
    const session = editorStore.getState().session;
    const editor = editorDiagnostics(usePreviewGraphics.getState().graphics, session?.project ?? null, session?.recentEdits() ?? []);
    setBusy(true);
    setStatus(null);
    setFailure(null);
    try {
      const path = await logger.save(editor);
      if (path !== null) setStatus(savedAt(path));
    } catch (error) {
      setFailure(diagnosticsFailed(errorMessage(error)));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="about-section" aria-labelledby="about-diagnostics">
      <h3 id="about-diagnostics">Diagnostics</h3>
      <Button variant="outline" loading={busy} onClick={() => void save()}>
        Save diagnostics…
      </Button>
      <p className="field-note">{DIAGNOSTICS_NOTE}</p>
      {status && <p role="status">{status}</p>}
      {failure && (
        <p role="alert" className="field-error">
          {failure}
        </p>
      )}
    </section>
  );
}
