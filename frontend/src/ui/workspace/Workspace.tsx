// The editor workspace: the library drawer, the preview, the inspector and the timeline in one
// grid with three splitters, and the export dialog.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useExportJobs } from '../../services/exports/exportJobs';
import { ExportDialog } from '../export/ExportDialog';
import { SelectionPanel, type SelectionSlots } from '../selection/SelectionPanel';
import { useEditor } from '../../services/editor';
import { actionOf } from '../../services/shortcuts/store';
import { modalOpen } from '../../services/shortcuts/targets';
import { PreviewPanel } from '../preview/PreviewPanel';
import { Timeline } from '../timeline/Timeline';
import { TimelineViewProvider } from '../editor/TimelineView';
import { clampSizes, measureGrid, PANELS, readLayout, storeLayout, type GridMeasure, type PanelSizes } from './layout';
import { LibraryDrawer } from './LibraryDrawer';
import { Splitters } from './Splitters';
import { SoundTools } from '../selection/SoundTools';
import { TextClipEditor } from '../selection/TextClipEditor';
import { CaptionClipEditor } from '../captions/CaptionClipEditor';

// What other parts of the editor put into the inspector.
const SELECTION_SLOTS: SelectionSlots = {
  text: (clip) => <TextClipEditor key={clip.id} clipId={clip.id} />,
  caption: (clip) => <CaptionClipEditor key={clip.id} clipId={clip.id} />,
  sound: (clip) => <SoundTools clipId={clip.id} />,
};

const px = (size: number | null) => (size === null ? null : `${size}px`);

export function Workspace() {
  const startTab = useEditor((s) => s.startTab);
  const grid = useRef<HTMLDivElement>(null);
  const [sizes, setSizes] = useState<PanelSizes>(readLayout);
  const [measure, setMeasure] = useState<GridMeasure | null>(null);
  const applied = measure ? clampSizes(sizes, measure) : sizes;

  useLayoutEffect(() => {
    const style = grid.current!.style;
    for (const panel of PANELS) {
      const value = px(applied[panel]);
      if (value === null) style.removeProperty(`--${panel}`);
      else style.setProperty(`--${panel}`, value);
    }
  }, [applied.library, applied.inspector, applied.timeline]); // eslint-disable-line react-hooks/exhaustive-deps

  const remeasure = useCallback(() => {
    const element = grid.current;
    if (!element) return;
    const computed = getComputedStyle(element);
    const next = measureGrid(computed.gridTemplateColumns, computed.gridTemplateRows);
    setMeasure((before) => (JSON.stringify(before) === JSON.stringify(next) ? before : next));
  }, []);

  useLayoutEffect(remeasure, [remeasure, applied.library, applied.inspector, applied.timeline]);
  useEffect(() => {
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(remeasure);
    observer.observe(grid.current!);
    return () => observer.disconnect();
  }, [remeasure]);

  // Control+E opens the export dialog unless a modal dialog is already open.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (actionOf(event) !== 'export' || modalOpen()) return;
      event.preventDefault();
      useExportJobs.getState().setOpen(true);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const onSizes = (next: PanelSizes, final: boolean) => {
    setSizes(next);
    if (final) storeLayout(next);
  };

  return (
    <TimelineViewProvider>
      <div ref={grid} className="workspace">
        <div className="workspace-library">
          <LibraryDrawer startTab={startTab} />
        </div>
        <section className="workspace-preview" aria-label="Preview">
          <PreviewPanel />
        </section>
        <section className="workspace-inspector" aria-label="Inspector">
          <SelectionPanel slots={SELECTION_SLOTS} />
        </section>
        <section className="workspace-timeline" aria-label="Timeline">
          <Timeline />
        </section>
        {measure && <Splitters grid={grid} measure={measure} sizes={sizes} applied={applied} onSizes={onSizes} />}
        <ExportDialog />
      </div>
    </TimelineViewProvider>
  );
}
