// Whether an element has come within 200 pixels of view, the view being the box that actually scrolls
// it: a card inside a panel's own scroll box is near when it nears that box's edges, not the window's.
import { useEffect, useState, type RefObject } from 'react';

const NEAR = '200px';

const scrolls = (overflow: string): boolean => overflow === 'auto' || overflow === 'scroll' || overflow === 'overlay';

/**
 * The nearest ancestor that scrolls its content up and down, or null for the viewport. A box that may
 * scroll but holds all its content (it grows with it) clips nothing, so the search goes past it; so
 * does one that only scrolls sideways by a few pixels, which would see a whole column as near.
 */
export function scrollingAncestor(element: Element): Element | null {
  for (let at = element.parentElement; at !== null; at = at.parentElement) {
    if (scrolls(getComputedStyle(at).overflowY) && at.scrollHeight > at.clientHeight + 1) return at;
  }
  return null;
}

/** True once the element has come within 200 pixels of its scrolling view; it stays true. */
export function useDrawWhenNear(target: RefObject<Element | null>): boolean {
  const [near, setNear] = useState(typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    const element = target.current;
    if (near || element === null) return;
    const observer = new IntersectionObserver((entries) => {
      if (!entries.some((e) => e.isIntersecting)) return;
      observer.disconnect();
      setNear(true);
    }, { root: scrollingAncestor(element), rootMargin: NEAR });
    observer.observe(element);
    return () => observer.disconnect();
  }, [near, target]);
  return near;
}
