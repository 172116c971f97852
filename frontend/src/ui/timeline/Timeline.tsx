// The timeline panel: toolbar, ruler, lanes with their headers, and the status line.
import { useTimelineView } from './TimelineView';

export function Timeline() {
  const status = useTimelineView((v) => v.status);
  const tone = useTimelineView((v) => v.statusTone);
  return (
    <div className="timeline">
      <p className={`timeline-status timeline-status-${tone}`} role="status" aria-live="polite">
        {status ?? ''}
      </p>
    </div>
  );
}
