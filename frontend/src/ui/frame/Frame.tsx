// The frame that is always on screen: the header with its tool buttons and the program-wide dialogs.
import { Keyboard, Settings, Sun } from 'lucide';
import { useEffect, useState } from 'react';
import { closeWindow, onCloseRequested, setCloseGuard } from '../../services/ipc/closeBridge';
import { listen } from '../../services/ipc/client';
import { useRecent } from '../../services/recent';
import { useTheme } from '../../services/preferences/theme';
import { actionOf } from '../../services/shortcuts/store';
import { isTypingTarget, modalOpen } from '../../services/shortcuts/targets';
import { useUpdates } from '../../services/updates';
import { IconButton } from '../kit';
import { ProblemLog } from '../logging';
import { SettingsDialog } from '../settings/SettingsDialog';
import { ShortcutsDialog } from '../shortcuts/ShortcutsDialog';
import { StartScreen } from './StartScreen';

export interface FrameProps {
  /** Files dropped onto the window with a project open, for the editor store. */
  onMediaImported?: (payload: unknown) => void;
  /** Files dropped with no project open, for the editor store to start a project from. */
  onDroppedWithoutProject?: (payload: unknown) => void;
}

const NO_JOBS: readonly never[] = [];

export function Frame({ onMediaImported, onDroppedWithoutProject }: FrameProps) {
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const theme = useTheme((state) => state.theme);
  const toggleTheme = useTheme((state) => state.toggleTheme);

  useEffect(() => useUpdates.getState().watch(), []);

  useEffect(() => {
    setCloseGuard(false).catch(() => {});
    // With nothing to lose, a stopped close goes straight on.
    let stop: (() => void) | null = null;
    let live = true;
    onCloseRequested(() => {
      closeWindow().catch(() => {});
    }).then((unlisten) => (live ? (stop = unlisten) : unlisten()));
    const stopImported = listen('media-imported', (payload) => onMediaImported?.(payload));
    const stopDropped = listen('media-dropped-without-project', (payload) => onDroppedWithoutProject?.(payload));
    return () => {
      live = false;
      stop?.();
      stopImported();
      stopDropped();
    };
  }, [onMediaImported, onDroppedWithoutProject]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = actionOf(event);
      if (action === 'save') {
        // Caught even while typing, so the browser's own save never opens.
        event.preventDefault();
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

  return (
    <div className="frame">
      <ProblemLog project={null} exportJobs={NO_JOBS} lastImport={null} />
      <header className="frame-header">
        <h1 className="frame-name">Durira</h1>
        <div className="frame-tools">
          <IconButton label="Keyboard shortcuts" icon={Keyboard} shortcut="?" onClick={() => setShortcutsOpen(true)} />
          <IconButton label="Settings" icon={Settings} shortcut="Ctrl+," onClick={() => setSettingsOpen(true)} />
          <IconButton label="Light theme" icon={Sun} aria-pressed={theme === 'light'} onClick={toggleTheme} />
        </div>
      </header>
      <main className="frame-main">
        <StartScreen recent={useRecent((state) => state.recent)} refreshRecent={useRecent((state) => state.refreshRecent)} />
      </main>
      <ShortcutsDialog open={shortcutsOpen} onOpenChange={setShortcutsOpen} />
      <SettingsDialog open={settingsOpen} onOpenChange={setSettingsOpen} />
    </div>
  );
}
