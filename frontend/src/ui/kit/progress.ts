// The numbers and words of a progress bar.

export function progressPercent(percent: number | null | undefined): number | null {
  if (percent === null || percent === undefined || Number.isNaN(percent)) return null;
  return Math.round(Math.max(0, Math.min(100, percent)));
}

export function progressSpoken(stage: string, percent: number | null): string {
  return percent === null ? stage : `${stage}, ${percent} percent`;
}

export function progressShown(percent: number | null, remaining?: string): string {
  if (percent === null) return '';
  return remaining ? `${percent}% · ${remaining}` : `${percent}%`;
}
