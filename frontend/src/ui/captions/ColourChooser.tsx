// The caption inspector's colour chooser: a swatch that opens the video palette, the recent colours,
// the system colour input, a hexadecimal field and an opacity slider.
import { useState } from 'react';
import { parseHexColour, withOpacity } from '../../model/captions/recentColours';
import { recentColours } from '../../services/captions/recentColours';

const PALETTE: readonly [string, string][] = [
  ['White', '#ffffff'], ['Black', '#000000'], ['Grey', '#9ca3af'], ['Rose', '#fb7185'], ['Amber', '#f59e0b'], ['Red', '#ef4444'], ['Orange', '#f97316'],
  ['Yellow', '#facc15'], ['Green', '#22c55e'], ['Teal', '#14b8a6'], ['Blue', '#3b82f6'], ['Purple', '#a855f7'], ['Pink', '#ec4899'],
];

const opacityOf = (colour: string) => (colour.length === 9 ? Math.round((parseInt(colour.slice(7), 16) / 255) * 100) : 100);

export function ColourChooser({ name, value, onChange }: { name: string; value: string; onChange: (colour: string) => void }) {
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState(value);
  const [recent, setRecent] = useState(() => recentColours.get());
  const choose = (colour: string) => {
    recentColours.use(colour);
    setRecent(recentColours.get());
    setTyped(colour);
    onChange(colour);
  };
  const swatch = (label: string, colour: string) => (
    <button key={`${label}${colour}`} type="button" className="colour-chooser-chip" aria-label={label} title={colour}
      onClick={() => choose(withOpacity(colour, opacityOf(value)))}>
      <span style={{ background: colour }} />
    </button>
  );
  return (
    <div className="colour-chooser">
      <button type="button" className="colour-chooser-swatch" aria-label={`${name}: ${value}`} aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className="colour-chooser-chip"><span style={{ background: value }} /></span>
        <span>{value}</span>
      </button>
      {open && (
        <div className="colour-chooser-panel" role="group" aria-label={name}>
          <div className="colour-chooser-row">{PALETTE.map(([label, colour]) => swatch(label, colour))}</div>
          {recent.length > 0 && <div className="colour-chooser-row" aria-label="Recent colours">{recent.map((c) => swatch(c, c))}</div>}
          <input type="color" aria-label={`${name}, system colour`} value={value.slice(0, 7)} onChange={(e) => choose(withOpacity(e.currentTarget.value, opacityOf(value)))} />
          <input type="text" aria-label={`${name}, hexadecimal`} value={typed} onChange={(e) => setTyped(e.currentTarget.value)}
            onBlur={() => {
              const parsed = parseHexColour(typed);
              if (parsed === null) setTyped(value);
              else choose(parsed);
            }}
            onKeyDown={(e) => { if (e.key === 'Enter') e.currentTarget.blur(); }} />
          <label>
            Opacity
            <input type="range" min={0} max={100} value={opacityOf(value)} aria-label="Opacity" onChange={(e) => choose(withOpacity(value, Number(e.currentTarget.value)))} />
          </label>
        </div>
      )}
    </div>
  );
}
