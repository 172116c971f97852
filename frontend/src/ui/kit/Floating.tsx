// Renders floating things at the end of the body and places them once their size is known.
import { useLayoutEffect, useRef, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { moveTo, rectOf, viewportSize, type Size } from './placement';

export function Portal({ children }: { children: ReactNode }) {
  return createPortal(children, document.body);
}

/** Measures the element after each render and moves it where `place` says. */
export function usePlacement<T extends HTMLElement>(
  place: (size: Size, viewport: Size) => { top: number; left: number },
  deps: unknown[],
  prepare?: (element: T) => void,
): RefObject<T | null> {
  const ref = useRef<T | null>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    prepare?.(element);
    const { width, height } = rectOf(element);
    moveTo(element, place({ width, height }, viewportSize()));
    element.setAttribute('data-placed', '');
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
  return ref;
}
