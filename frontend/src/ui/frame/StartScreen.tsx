// The start screen's recent projects.
import { FolderOpen } from 'lucide';
import { useEffect } from 'react';
import type { Recent } from '../../services/recent';
import { EmptyState } from '../kit';

/** Local time as year-month-day, comma, hours:minutes. */
export function openedText(ms: number): string {
  const at = new Date(ms);
  const two = (n: number) => String(n).padStart(2, '0');
  return `opened ${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}, ${two(at.getHours())}:${two(at.getMinutes())}`;
}

export function StartScreen({ recent, refreshRecent }: { recent: Recent[]; refreshRecent: () => Promise<void> }) {
  useEffect(() => {
    refreshRecent();
  }, [refreshRecent]);
  return (
    <section className="start-recent" aria-labelledby="recent-heading">
      <h2 id="recent-heading">Recent projects</h2>
      {recent.length === 0 ? (
        <EmptyState icon={FolderOpen} title="No recent projects" description="Projects you make or open appear here." />
      ) : (
        <ul className="recent-list">
          {recent.map((entry) => (
            <li key={entry.root}>
              <span className="recent-name">{entry.name}</span>
              <span className="recent-root">{entry.root}</span>
              <span className="recent-opened">{openedText(entry.openedAt)}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
