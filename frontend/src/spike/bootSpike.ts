// The measuring page, started instead of the editor when the harness asks for it.

export const NOT_BUILT = 'The measuring page is not part of this build.';

export function bootSpike(root: HTMLElement): void {
  const note = document.createElement('p');
  note.textContent = NOT_BUILT;
  root.replaceChildren(note);
}
