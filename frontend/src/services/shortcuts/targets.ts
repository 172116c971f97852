// Which elements own the keys typed at them, and the guard that keeps browser keys out of the editor.
import { isBrowserKey } from './keys';

const TYPING_ROLES = ['combobox', 'listbox', 'option', 'menu', 'menuitem', 'spinbutton', 'tab', 'textbox'];
const TEXT_INPUT_TYPES = ['', 'text', 'search', 'email', 'url', 'tel', 'password', 'number'];

function asElement(target: EventTarget | null): Element | null {
  return target instanceof Element ? target : null;
}

function isEditable(element: Element): boolean {
  return element instanceof HTMLElement && element.isContentEditable;
}

/** Keys typed here belong to the element, not to the editor's actions. */
export function isTypingTarget(target: EventTarget | null): boolean {
  const element = asElement(target);
  if (!element) return false;
  if (element.closest('[data-owns-keys]')) return true;
  const tag = element.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (isEditable(element)) return true;
  return TYPING_ROLES.includes(element.getAttribute('role') ?? '');
}

/** An element the user writes text into. */
export function isTextEntryTarget(target: EventTarget | null): boolean {
  const element = asElement(target);
  if (!element) return false;
  if (element.tagName === 'TEXTAREA') return true;
  if (element.tagName === 'INPUT') {
    const type = (element.getAttribute('type') ?? '').toLowerCase();
    return TEXT_INPUT_TYPES.includes(type);
  }
  return isEditable(element) || element.getAttribute('role') === 'textbox';
}

/** Where the browser's own context menu stays: inputs, text areas and editable content. */
function keepsContextMenu(target: EventTarget | null): boolean {
  const element = asElement(target);
  if (!element) return false;
  return element.tagName === 'INPUT' || element.tagName === 'TEXTAREA' || isEditable(element);
}

/** Holds back the browser's keys and its context menu; returns the function that removes the guard. */
export function installBrowserGuard(target: Window): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (isBrowserKey(event.key, event.ctrlKey || event.metaKey)) event.preventDefault();
  };
  const onMenu = (event: MouseEvent) => {
    if (!keepsContextMenu(event.target)) event.preventDefault();
  };
  target.addEventListener('keydown', onKey, true);
  target.addEventListener('contextmenu', onMenu, true);
  return () => {
    target.removeEventListener('keydown', onKey, true);
    target.removeEventListener('contextmenu', onMenu, true);
  };
}

/** Whether a modal dialog of the kit is open. */
export function modalOpen(doc: Document = document): boolean {
  return doc.querySelector('[role="dialog"][aria-modal="true"]') !== null;
}
