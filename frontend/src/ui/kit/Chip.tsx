// Toggle chips and the horizontally scrolling row that holds them.
import { ChevronLeft, ChevronRight } from 'lucide';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ButtonHTMLAttributes, type ReactNode } from 'react';
import { cx } from './cx';
import { Icon } from './Icon';

interface ChipProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  selected: boolean;
  count?: number;
}

export function Chip({ selected, count, className, children, ...rest }: ChipProps) {
  return (
    <button {...rest} type="button" aria-pressed={selected} className={cx('chip', selected && 'is-selected', className)}>
      {children}
      {count !== undefined && <span className="chip-count tabular">{count}</span>}
    </button>
  );
}

export interface ScrollState {
  scrollLeft: number;
  scrollWidth: number;
  clientWidth: number;
}

/** Which fades show: the start one past 1 pixel of scroll, the end one while more than 1 pixel remains. */
export function fadesOf({ scrollLeft, scrollWidth, clientWidth }: ScrollState): { start: boolean; end: boolean } {
  return { start: scrollLeft > 1, end: scrollWidth - clientWidth - scrollLeft > 1 };
}

/** The sideways step of a wheel over the row, or 0 when the row cannot move that way. */
export function wheelStep(state: ScrollState, deltaX: number, deltaY: number): number {
  const delta = Math.abs(deltaX) > Math.abs(deltaY) ? deltaX : deltaY;
  const { start, end } = fadesOf(state);
  if ((delta < 0 && !start) || (delta > 0 && !end)) return 0;
  return delta;
}

function prefersReducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

export function ChipRow({ legend, children }: { legend: string; children: ReactNode }) {
  const row = useRef<HTMLDivElement>(null);
  const [fades, setFades] = useState({ start: false, end: false });
  const update = useCallback(() => {
    if (row.current) setFades(fadesOf(row.current));
  }, []);

  useLayoutEffect(update, [children, update]);
  useEffect(() => {
    const element = row.current!;
    const observer = new ResizeObserver(update);
    observer.observe(element);
    for (const chip of element.children) observer.observe(chip);
    const onWheel = (event: WheelEvent) => {
      if (event.ctrlKey) return;
      const step = wheelStep(element, event.deltaX, event.deltaY);
      if (step === 0) return;
      event.preventDefault();
      element.scrollLeft += step;
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      observer.disconnect();
      element.removeEventListener('wheel', onWheel);
    };
  }, [children, update]);

  const page = (direction: 1 | -1) => {
    const element = row.current!;
    element.scrollBy({ left: direction * element.clientWidth * 0.8, behavior: prefersReducedMotion() ? 'auto' : 'smooth' });
  };

  return (
    <fieldset className="chip-row-frame">
      <legend className="sr-only">{legend}</legend>
      {fades.start && (
        <button type="button" className="chip-fade chip-fade-start" aria-label="Scroll back" tabIndex={-1} onClick={() => page(-1)}>
          <Icon icon={ChevronLeft} size={14} />
        </button>
      )}
      <div ref={row} className="chip-row" onScroll={update}>
        {children}
      </div>
      {fades.end && (
        <button type="button" className="chip-fade chip-fade-end" aria-label="Scroll on" tabIndex={-1} onClick={() => page(1)}>
          <Icon icon={ChevronRight} size={14} />
        </button>
      )}
    </fieldset>
  );
}
