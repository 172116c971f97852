// Boots the editor page.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { findRoot, wantsSpike } from './boot';
import { installErrorCapture } from './services/logging/errorCapture';
import { appLogger } from './services/logging/logger';
import { applyDensity } from './services/preferences/preferences';
import { applyTheme } from './services/preferences/theme';
import { registerFonts } from './services/fonts/registerFonts';
import { projectHost } from './services/editor';
import { installBrowserGuard } from './services/shortcuts/targets';
import { Frame } from './ui/frame/Frame';
import './ui/styles/tokens.css';
import './ui/styles/kit.css';
import './ui/styles/app.css';
import './ui/styles/timelineDialogs.css';
import './ui/styles/library.css';
import './ui/styles/stickers.css';

const root = findRoot(document);

if (wantsSpike(window)) {
  import('./spike/bootSpike').then(({ bootSpike }) => bootSpike(root));
} else {
  installBrowserGuard(window);
  installErrorCapture(window, appLogger());
  applyDensity(document.documentElement);
  applyTheme(document.documentElement);
  registerFonts(document.fonts);
  createRoot(root).render(
    <StrictMode>
      <Frame host={projectHost} />
    </StrictMode>,
  );
}
