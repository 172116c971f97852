// The Filter section's "Look": a button naming the clip's look that opens the looks shelf by shelf as
// picture cards, with a search; the cards are drawn by a drawer of their own while it is open.
import { useEffect, useMemo, useRef, useState } from 'react';
import { LOOK_HINT, LOOK_LABEL, lookGroups, lookName, NO_LOOK, NO_LOOK_MATCHES } from '../../model/inspector/lookPicker';
import { PickerCard } from '../effects/PickerCard';
import { useDrawer } from '../effects/useDrawer';
import '../effects/pickers.css';

export function LookPicker({ current, onChoose }: { current: string | null; onChoose: (key: string) => void }) {
  const [open, setOpen] = useState(false);
  const name = current === null ? NO_LOOK : lookName(current);
  return (
    <div className="look-picker">
      <div className="inspector-select">
        <span>{LOOK_LABEL}</span>
        <button type="button" className="look-picker-button" aria-label={`${LOOK_LABEL}: ${name}`} aria-expanded={open} onClick={() => setOpen(!open)}>{name}</button>
      </div>
      {open && <LookShelves current={current} onClose={() => setOpen(false)} onChoose={(key) => {
        setOpen(false);
        if (key !== current) onChoose(key);
      }} />}
    </div>
  );
}

function LookShelves({ current, onChoose, onClose }: { current: string | null; onChoose: (key: string) => void; onClose: () => void }) {
  const drawer = useDrawer();
  const [query, setQuery] = useState('');
  const groups = useMemo(() => lookGroups(query), [query]);
  const list = useRef<HTMLDivElement>(null);
  useEffect(() => list.current?.querySelector('.is-chosen')?.scrollIntoView?.({ block: 'nearest' }), []);
  return (
    <div className="look-picker-open" onKeyDown={(e) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      onClose();
    }}>
      <input className="input" type="search" autoFocus aria-label="Find a look" placeholder={LOOK_HINT} value={query} onChange={(e) => setQuery(e.target.value)} />
      <div className="look-picker-list" ref={list} role="group" aria-label="Looks">
        {groups.length === 0 && <p className="inspector-note">{NO_LOOK_MATCHES}</p>}
        {groups.map((g) => (
          <section key={g.name} aria-label={g.name}>
            <h5 className="inspector-group">{g.name}</h5>
            <div className="picker-grid">
              {g.cards.map((card) => (
                <PickerCard key={card.key} id={card.key} name={card.name} look={card} moves={false} drawer={drawer} favourite={false}
                  chosen={card.key === current} onChoose={() => onChoose(card.key)} />
              ))}
            </div>
          </section>
        ))}
      </div>
    </div>
  );
}
