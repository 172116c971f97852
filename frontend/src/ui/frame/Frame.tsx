// The frame that is always on screen: the header with the project's buttons and the tool buttons,
// the banners, the start screen or the workspace, and the program-wide dialogs.
import { Info, Keyboard, Settings, Sun, Users } from 'lucide';
import { useEffect, useRef, useState } from 'react';
import { DisposableStore } from '../../base/lifecycle';
import { exportNews, exportStatusText, exportsActive, useExportJobs, type ExportJob } from '../../services/exports/exportJobs';
import { useTheme } from '../../services/preferences/theme';
import { editorStore, useEditor, useProject } from '../../services/editor';
import type { ProjectHost } from '../../services/project/projectHost';
import { actionOf } from '../../services/shortcuts/store';
import { isTypingTarget, modalOpen } from '../../services/shortcuts/targets';
import { useUpdates } from '../../services/updates';
import { AboutDialog } from '../about/AboutDialog';
import { Badge, Button, IconButton, Tooltip } from '../kit';
import { ProblemLog, useLogShown } from '../logging';
import { SettingsDialog } from '../settings/SettingsDialog';
import { ShortcutsDialog } from '../shortcuts/ShortcutsDialog';
import { Workspace } from '../workspace/Workspace';
import { AccountsScreen } from '../accounts/AccountsScreen';
import { CloseFlowProvider, useCloseFlow } from '../closing/CloseFlow';
import { RecoveryDialog } from './RecoveryDialog';
import { StartScreen } from './StartScreen';
import { InstallFailureBanner, RequiredUpdateDialog, RestartToUpdate } from '../updates/UpdateWidgets';

export const NOT_WHILE_EXPORTING = 'Wait for the exports to end, or cancel them';

export function Frame({ host }: { host: ProjectHost }) {
  useEffect(() => useUpdates.getState().watch(), []);

  // Drops on the window: into the open project, or a new project started from them.
  useEffect(() => {
    const subscriptions = new DisposableStore();
    const keep = (stop: () => void) => void subscriptions.add(stop);
    void host.onDropImported((files) => void editorStore.getState().addDropped(files)).then(keep);
    void host.onDropWithoutProject((drop) => void editorStore.getState().startFromDrop(drop)).then(keep);
    return () => subscriptions.dispose();
  }, [host]);

  return (
    <CloseFlowProvider>
      <FrameBody />
    </CloseFlowProvider>
  );
}

function FrameBody() {
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [accountsOpen, setAccountsOpen] = useState(false);
  const theme = useTheme((state) => state.theme);
  const toggleTheme = useTheme((state) => state.toggleTheme);
  const session = useEditor((s) => s.session);
  const unsaved = useProject((s) => s?.dirty === true);
  const project = useProject((s) => s?.project ?? null);
  const busy = useEditor((s) => s.busy);
  const error = useEditor((s) => s.error);
  const lastImport = useEditor((s) => s.lastImport);
  const dismissError = useEditor((s) => s.dismissError);
  const jobs = useExportJobs((s) => s.jobs);
  const request = useCloseFlow();
  useLogShown(error);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = actionOf(event);
      if (action === 'save') {
        // Caught even while typing, so the browser's own save never opens.
        event.preventDefault();
        if (editorStore.getState().session !== null) void editorStore.getState().save();
        return;
      }
      if ((action !== 'settings' && action !== 'shortcuts') || modalOpen() || isTypingTarget(event.target)) return;
      event.preventDefault();
      if (action === 'settings') setSettingsOpen(true);
      else setShortcutsOpen(true);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const exporting = exportsActive(jobs);
  const status = exportStatusText(jobs);
  const names = session && project
    ? { projectName: session.name, documentName: project.name, mediaPaths: project.media.map((m) => m.path) }
    : null;

  return (
    <div className="frame">
      <ProblemLog project={names} exportJobs={jobs} lastImport={lastImport} />
      <header className="frame-header">
        <div className="frame-title">
          <h1 className="frame-name">Durira</h1>
          {session && (
            <span className="frame-project">
              {session.name}
              {unsaved && (
                <>
                  {/* Outside the tooltip's flex box, which would drop a leading space. */}{' '}
                  <Tooltip content="Unsaved changes">
                    <span className="frame-unsaved">· unsaved</span>
                  </Tooltip>
                </>
              )}
            </span>
          )}
        </div>
        <div className="frame-tools">
          {busy !== null && !busy.startsWith('Importing') && <Badge tone="info">{busy}…</Badge>}
          {session && status !== null && <Badge tone="info">{status}</Badge>}
          {session && <ExportNews jobs={jobs} />}
          {session && (
            <>
              <Button variant="secondary" aria-keyshortcuts="Control+E" onClick={() => useExportJobs.getState().setOpen(true)}>
                Export
              </Button>
              <Button variant="secondary" aria-keyshortcuts="Control+S" disabled={busy !== null || !unsaved} onClick={() => void editorStore.getState().save()}>
                Save
              </Button>
              {exporting ? (
                <Tooltip content={NOT_WHILE_EXPORTING}>
                  <Button variant="outline" disabled>
                    Close project
                  </Button>
                </Tooltip>
              ) : (
                <Button variant="outline" disabled={busy !== null} onClick={() => request('project')}>
                  Close project
                </Button>
              )}
            </>
          )}
          <RestartToUpdate />
          <IconButton label="Keyboard shortcuts" icon={Keyboard} shortcut="?" onClick={() => setShortcutsOpen(true)} />
          <IconButton label="Accounts" icon={Users} onClick={() => setAccountsOpen(true)} />
          <IconButton label="Settings" icon={Settings} shortcut="Ctrl+," onClick={() => setSettingsOpen(true)} />
          <IconButton label="About Durira" icon={Info} onClick={() => setAboutOpen(true)} />
          <IconButton label="Light theme" icon={Sun} aria-pressed={theme === 'light'} onClick={toggleTheme} />
        </div>
      </header>
      {error && (
        <div role="alert" className="frame-banner">
          <span>{error}</span>
          <Button variant="ghost" size="sm" onClick={dismissError}>
            Dismiss
          </Button>
        </div>
      )}
      <InstallFailureBanner />
      <RequiredUpdateDialog />
      <main className={session ? 'frame-main frame-main-workspace' : 'frame-main'}>
        {session ? <Workspace key={session.root} /> : <StartScreen />}
      </main>
      <RecoveryDialog />
      <ShortcutsDialog open={shortcutsOpen} onOpenChange={setShortcutsOpen} />
      <SettingsDialog open={settingsOpen} onOpenChange={setSettingsOpen} />
      <AccountsScreen open={accountsOpen} onOpenChange={setAccountsOpen} />
      <AboutDialog open={aboutOpen} onOpenChange={setAboutOpen} />
    </div>
  );
}

/** A hidden live region that tells of each export that ended. */
function ExportNews({ jobs }: { jobs: readonly ExportJob[] }) {
  const before = useRef(jobs);
  const [news, setNews] = useState('');
  useEffect(() => {
    const told = exportNews(before.current, jobs);
    before.current = jobs;
    if (told.length > 0) setNews(told.join(' '));
  }, [jobs]);
  return (
    <div className="sr-only" role="status" aria-live="polite" aria-label="Export news">
      {news}
    </div>
  );
}
