// A progress bar with its stage, percent and remaining time; without a percent it pulses.
import { useLayoutEffect, useRef } from 'react';
import { progressPercent, progressShown, progressSpoken } from './progress';

export function Progress({ stage, percent, remaining }: { stage: string; percent?: number | null; remaining?: string }) {
  const shown = progressPercent(percent);
  const fill = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (shown !== null) fill.current?.style.setProperty('--progress', `${shown}%`);
  }, [shown]);
  return (
    <div className="progress">
      <div className="progress-line">
        <span>{stage}</span>
        {shown !== null && <span className="tabular">{progressShown(shown, remaining)}</span>}
      </div>
      <div
        role="progressbar"
        aria-label={stage}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={shown ?? undefined}
        aria-valuetext={progressSpoken(stage, shown)}
        className="progress-track"
      >
        <div ref={fill} className={shown === null ? 'progress-fill progress-pulse' : 'progress-fill'} />
      </div>
    </div>
  );
}
