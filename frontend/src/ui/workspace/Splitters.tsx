// The three splitters over the workspace grid: dragged with the pointer or moved with the arrow
// keys; Enter or a double-click puts a panel back to its default size.
import type { RefObject } from 'react';
import { Tooltip } from '../kit';
import { clampSize, dragSize, keyStep, MINIMUM, PANELS, type GridMeasure, type Panel, type PanelSizes } from './layout';

const LABELS: Record<Panel, string> = {
  library: 'Resize the library',
  inspector: 'Resize the inspector',
  timeline: 'Resize the timeline',
};

interface SplittersProps {
  grid: RefObject<HTMLElement | null>;
  measure: GridMeasure;
  /** The wanted sizes, as stored. */
  sizes: PanelSizes;
  /** The sizes as applied, within the limits of the grid now. */
  applied: PanelSizes;
  /** final: store the sizes; otherwise only apply them. */
  onSizes: (sizes: PanelSizes, final: boolean) => void;
}

export function Splitters(props: SplittersProps) {
  return PANELS.map((panel) => <Splitter key={panel} panel={panel} {...props} />);
}

function Splitter({ panel, grid, measure, sizes, applied, onSizes }: SplittersProps & { panel: Panel }) {
  const current = applied[panel] ?? measure[panel];
  const label = LABELS[panel];
  const set = (size: number | null, final: boolean) => onSizes({ ...sizes, [panel]: size }, final);
  const fromPointer = (event: React.PointerEvent) => {
    const rect = grid.current!.getBoundingClientRect();
    return clampSize(panel, dragSize(panel, rect, event.clientX, event.clientY), measure);
  };
  return (
    <Tooltip content={`${label}: drag, or use the arrow keys. Double-click to put it back.`} describes={false} className={`splitter-place splitter-place-${panel}`}>
      <div
        role="separator"
        tabIndex={0}
        aria-label={label}
        aria-orientation={panel === 'timeline' ? 'horizontal' : 'vertical'}
        aria-valuenow={Math.round(current)}
        aria-valuemin={MINIMUM[panel]}
        className={`splitter splitter-${panel}`}
        onPointerDown={(event) => {
          if (event.button !== 0) return;
          event.preventDefault();
          event.currentTarget.focus();
          event.currentTarget.setPointerCapture(event.pointerId);
        }}
        onPointerMove={(event) => {
          if (!event.currentTarget.hasPointerCapture(event.pointerId)) return;
          set(fromPointer(event), false);
        }}
        onPointerUp={(event) => {
          if (!event.currentTarget.hasPointerCapture(event.pointerId)) return;
          event.currentTarget.releasePointerCapture(event.pointerId);
          set(fromPointer(event), true);
        }}
        onPointerCancel={() => onSizes(sizes, true)}
        onDoubleClick={() => set(null, true)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            set(null, true);
            return;
          }
          const step = keyStep(panel, event.key);
          if (step === 0) return;
          event.preventDefault();
          set(clampSize(panel, current + step, measure), true);
        }}
      />
    </Tooltip>
  );
}
