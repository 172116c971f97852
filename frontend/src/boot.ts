// The page's start, in order: the root, the harness switch, the guards, then the frame.

export const NO_ROOT = 'index.html has no #root element';

export function findRoot(doc: Document): HTMLElement {
  const root = doc.getElementById('root');
  if (!root) throw new Error(NO_ROOT);
  return root;
}

/** The harness window sets the global; a `spike` query parameter asks for the harness page too. */
export function wantsSpike(win: Window): boolean {
  return '__DURIRA_SPIKE__' in win || new URLSearchParams(win.location.search).has('spike');
}
