// What the effects and filters pickers share: the search field, the group chips, the notice line and
// the sections of cards (favourites, used lately, then each group).
import type { ReactNode } from 'react';
import { Chip, ChipRow, Input } from '../kit';

export interface PickerSection {
  readonly name: string;
  readonly cards: readonly ReactNode[];
}

export interface PickerLayoutProps {
  readonly label: string;
  readonly searchLabel: string;
  readonly query: string;
  onQuery(query: string): void;
  readonly groups: readonly string[];
  readonly group: string | null;
  onGroup(group: string | null): void;
  readonly notice: string | null;
  /** Cards shown above the sections, whatever the search. */
  readonly lead?: ReactNode;
  readonly sections: readonly PickerSection[];
}

export function PickerLayout({ label, searchLabel, query, onQuery, groups, group, onGroup, notice, lead, sections }: PickerLayoutProps) {
  const shown = sections.filter((s) => s.cards.length > 0);
  return (
    <div className="picker-panel" aria-label={label}>
      <Input type="search" placeholder={searchLabel} aria-label={searchLabel} value={query} onChange={(e) => onQuery(e.target.value)} />
      <ChipRow legend={`${label} groups`}>
        <Chip selected={group === null} onClick={() => onGroup(null)}>All</Chip>
        {groups.map((g) => <Chip key={g} selected={group === g} onClick={() => onGroup(g)}>{g}</Chip>)}
      </ChipRow>
      {notice !== null && <p className="picker-notice" role="status">{notice}</p>}
      {lead !== undefined && <div className="picker-grid">{lead}</div>}
      {shown.length === 0 && <p className="picker-notice">Nothing matches “{query}”.</p>}
      {shown.map((s) => (
        <section key={s.name} className="picker-section" aria-label={s.name}>
          <h4 className="picker-heading">{s.name}</h4>
          <div className="picker-grid">{s.cards}</div>
        </section>
      ))}
    </div>
  );
}
