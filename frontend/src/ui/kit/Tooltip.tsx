// A tooltip: opens 400 ms after a mouse rests on its child, or at once on keyboard focus.
import { cloneElement, useCallback, useEffect, useId, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { cx } from './cx';
import { Portal, usePlacement } from './Floating';
import { placeBeside, rectOf, type Side } from './placement';

export const TOOLTIP_DELAY_MS = 400;

interface TooltipProps {
  content: ReactNode;
  side?: Side;
  describes?: boolean;
  children: ReactElement<Record<string, unknown>>;
  /** Classes of the anchor that wraps the child, for placing it in a layout. */
  className?: string;
}

export function Tooltip({ content, side = 'top', describes = true, children, className }: TooltipProps) {
  const [open, setOpen] = useState(false);
  const id = useId();
  const wrapper = useRef<HTMLSpanElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancel = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);
  const close = useCallback(() => {
    cancel();
    setOpen(false);
  }, [cancel]);

  useEffect(() => cancel, [cancel]);
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopImmediatePropagation();
      event.preventDefault();
      close();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [open, close]);

  const anchor = () => (wrapper.current?.firstElementChild ?? wrapper.current) as Element;
  const ref = usePlacement<HTMLDivElement>(
    (size, viewport) => placeBeside(rectOf(anchor()), size, viewport, side, 6, 'center'),
    [open, content, side],
  );

  const child = describes && open ? cloneElement(children, { 'aria-describedby': id }) : children;
  return (
    <span
      ref={wrapper}
      className={cx('tooltip-anchor', className)}
      onPointerEnter={(event) => {
        if (event.pointerType !== 'mouse') return;
        cancel();
        timer.current = setTimeout(() => setOpen(true), TOOLTIP_DELAY_MS);
      }}
      onPointerLeave={close}
      onPointerDown={close}
      onFocus={(event) => {
        if ((event.target as Element).matches(':focus-visible')) setOpen(true);
      }}
      onBlur={close}
    >
      {child}
      {open && (
        <Portal>
          <div ref={ref} id={id} role="tooltip" className="tooltip floating">
            {content}
          </div>
        </Portal>
      )}
    </span>
  );
}
