// The modal dialog: traps the focus, closes on Escape and on its backdrop, gives the focus back.
import { X } from 'lucide';
import { useEffect, useId, useLayoutEffect, useRef, type ReactNode, type RefObject } from 'react';
import { IconButton } from './Button';
import { Portal } from './Floating';
import { cycleFocus, focusables } from './focus';

export type DialogSize = 'sm' | 'md' | 'lg' | 'xl';

interface DialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  initialFocus?: RefObject<HTMLElement | null>;
  size?: DialogSize;
  /** False while the dialog must not be dismissed (it stays open on Escape, backdrop and Close). */
  dismissible?: boolean;
}

let locks = 0;

function lockScroll(): () => void {
  if (locks++ === 0) document.body.classList.add('scroll-locked');
  return () => {
    if (--locks === 0) document.body.classList.remove('scroll-locked');
  };
}

export function Dialog(props: DialogProps) {
  if (!props.open) return null;
  return <OpenDialog {...props} />;
}

function OpenDialog({ onOpenChange, title, description, children, footer, initialFocus, size = 'md', dismissible = true }: DialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const descriptionId = useId();
  const dismiss = useRef(() => {});
  dismiss.current = () => {
    if (dismissible) onOpenChange(false);
  };

  useLayoutEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const unlock = lockScroll();
    const dialog = panel.current!;
    fallbackFocus(dialog, initialFocus).focus();
    return () => {
      unlock();
      if (before && before.isConnected && before !== document.body) before.focus();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Takes the focus back when the focused element is disabled or the focus falls to the page, and hands it to
  // the initial-focus element once that can take it.
  useEffect(() => {
    const dialog = panel.current!;
    const reclaim = () => {
      const active = document.activeElement;
      const waiting = active === dialog && enabled(initialFocus?.current) !== null;
      const lost = !active || active === document.body || isDisabled(active) || waiting;
      if (!lost || !dialog.isConnected || !isTopmost(dialog)) return;
      fallbackFocus(dialog, initialFocus).focus();
    };
    const observer = new MutationObserver(reclaim);
    observer.observe(dialog, { attributes: true, attributeFilter: ['disabled'], subtree: true, childList: true });
    const onFocusOut = () => setTimeout(reclaim, 0);
    dialog.addEventListener('focusout', onFocusOut);
    return () => {
      observer.disconnect();
      dialog.removeEventListener('focusout', onFocusOut);
    };
  }, [initialFocus]);

  return (
    <Portal>
      <div
        className="dialog-backdrop"
        onPointerDown={(event) => {
          if (event.target === event.currentTarget) dismiss.current();
        }}
      >
        <div
          ref={panel}
          role="dialog"
          aria-modal="true"
          aria-labelledby={titleId}
          aria-describedby={description ? descriptionId : undefined}
          tabIndex={-1}
          className={`dialog dialog-${size}`}
          onKeyDown={(event) => {
            if (event.key === 'Escape') {
              event.stopPropagation();
              event.preventDefault();
              dismiss.current();
            } else if (event.key === 'Tab') {
              event.preventDefault();
              event.stopPropagation();
              cycleFocus(panel.current!, event.shiftKey);
            }
          }}
        >
          <div className="dialog-head">
            <h2 id={titleId} className="dialog-title">
              {title}
            </h2>
            {description && (
              <p id={descriptionId} className="dialog-description">
                {description}
              </p>
            )}
          </div>
          <div className="dialog-body">{children}</div>
          {footer && <div className="dialog-footer">{footer}</div>}
          {dismissible && <IconButton label="Close" icon={X} size="sm" className="dialog-close" onClick={() => dismiss.current()} />}
        </div>
      </div>
    </Portal>
  );
}

const isDisabled = (element: Element) => (element as HTMLButtonElement).disabled === true;

const enabled = (element: HTMLElement | null | undefined) => (element && !isDisabled(element) ? element : null);

// The initial-focus element; while it is disabled the panel itself, so that Enter presses no other button.
// Without one, the first focusable element.
function fallbackFocus(dialog: HTMLElement, initialFocus: RefObject<HTMLElement | null> | undefined): HTMLElement {
  if (initialFocus) return enabled(initialFocus.current) ?? dialog;
  return focusables(dialog)[0] ?? dialog;
}

function isTopmost(dialog: Element): boolean {
  const all = document.querySelectorAll('[role="dialog"][aria-modal="true"]');
  return all[all.length - 1] === dialog;
}
