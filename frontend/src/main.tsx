// Boots the editor page.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { findRoot, wantsSpike } from './boot';
import { installErrorCapture } from './services/logging/errorCapture';
import { appLogger } from './services/logging/logger';
import { applyDensity } from './services/preferences/preferences';
import { applyTheme } from './services/preferences/theme';
import { editorStore } from './services/project/editor';
import type { DropWithoutProject, ImportedFile } from './services/project/projectHost';
import { installBrowserGuard } from './services/shortcuts/targets';
import { Frame } from './ui/frame/Frame';
import './ui/styles/tokens.css';
import './ui/styles/kit.css';
import './ui/styles/app.css';

const root = findRoot(document);

// Drops on the window reach the editor store: imported files while a project is open, else a drop
// to start a project from.
function forwardImported(files: unknown): void {
  if (Array.isArray(files)) void editorStore.getState().addDropped(files as ImportedFile[]);
}

function forwardDrop(drop: unknown): void {
  if (typeof drop === 'object' && drop !== null) void editorStore.getState().startFromDrop(drop as DropWithoutProject);
}

if (wantsSpike(window)) {
  import('./spike/bootSpike').then(({ bootSpike }) => bootSpike(root));
} else {
  installBrowserGuard(window);
  installErrorCapture(window, appLogger());
  applyDensity(document.documentElement);
  applyTheme(document.documentElement);
  createRoot(root).render(
    <StrictMode>
      <Frame onMediaImported={forwardImported} onDroppedWithoutProject={forwardDrop} />
    </StrictMode>,
  );
}
