// The caption style gallery: every offered style as a card with a live sample, by shelf, by search
// and by the kind of video, 72 cards at a time. Picking a card calls onPick; pointing at one asks
// the editor to try it on the current captions.
import { Fragment, useEffect, useMemo, useRef, useState } from 'react';
import type { CaptionStyle } from '../../model/document/project';
import { ALL, NICHES, PAGE, PICKER_SHELVES, filterCards } from '../../model/captions/styleCards';
import { Button, Chip, ChipRow, Input, Select } from '../kit';
import { StyleSampleCard } from './StyleSampleCard';
import { installCaptionMeasurer } from './captionMeasurer';
import './captionPicker.css';

const ANY = 'any';

interface Props {
  /** The chosen style's key, marked pressed. */
  readonly value: string | null;
  readonly overrides?: Partial<CaptionStyle>;
  /** The verb that starts each card's accessible name ("Use", "Add"). */
  readonly action: string;
  readonly onPick: (key: string) => void;
  readonly onTry?: (key: string | null) => void;
}

const NO_OVERRIDES: Partial<CaptionStyle> = {};

export function CaptionStylePicker({ value, overrides = NO_OVERRIDES, action, onPick, onTry }: Props) {
  const [query, setQuery] = useState('');
  const [niche, setNiche] = useState(ANY);
  const [shelf, setShelf] = useState(ALL);
  const [shown, setShown] = useState(PAGE);
  const root = useRef<HTMLDivElement>(null);
  const tried = useRef<string | null>(null);
  const matches = useMemo(() => filterCards(shelf, niche === ANY ? '' : niche, query), [shelf, niche, query]);
  const visible = matches.slice(0, shown);

  useEffect(() => installCaptionMeasurer(root.current!), []);

  const tryStyle = (key: string | null) => {
    if (key === null && tried.current === null) return;
    if (key !== null) tried.current = key;
    else tried.current = null;
    onTry?.(key);
  };
  const card = (c: (typeof matches)[number]) => (
    <StyleSampleCard key={c.key} card={c} overrides={overrides} action={action} chosen={c.key === value} onPick={onPick}
      onTry={(key) => (key === null ? tried.current === c.key && tryStyle(null) : tryStyle(key))} />
  );
  const groups = shelf === ALL
    ? PICKER_SHELVES.slice(1).map((name) => ({ name, cards: visible.filter((c) => c.shelf === name) })).filter((g) => g.cards.length > 0)
    : null;

  return (
    <div className="caption-picker" ref={root} data-caption-picker="">
      <Input aria-label="Search caption styles" placeholder="Search: karaoke, neon, box…" value={query}
        onChange={(event) => { setQuery(event.currentTarget.value); setShown(PAGE); }} />
      <label className="caption-picker-for">
        <span>For</span>
        <Select aria-label="For" size="sm" value={niche} onValueChange={(v) => { setNiche(v); setShown(PAGE); }}
          options={[{ value: ANY, label: 'Any video' }, ...NICHES.map((n) => ({ value: n.key, label: n.name }))]} />
      </label>
      <ChipRow legend="Caption style shelves">
        {PICKER_SHELVES.map((name) => (
          <Chip key={name} selected={shelf === name} onClick={() => { setShelf(name); setShown(PAGE); }}>{name}</Chip>
        ))}
      </ChipRow>
      {matches.length === 0 && <p className="caption-picker-empty">No caption style matches that.</p>}
      {groups !== null
        ? groups.map((g) => (
          <Fragment key={g.name}>
            <h4 className="caption-picker-shelf">{g.name}</h4>
            <ul className="caption-styles" aria-label={`${g.name} caption styles`}>{g.cards.map(card)}</ul>
          </Fragment>
        ))
        : matches.length > 0 && <ul className="caption-styles" aria-label="Caption styles">{visible.map(card)}</ul>}
      {matches.length > shown && <Button onClick={() => setShown(shown + PAGE)}>{`Show more (${matches.length - shown} left)`}</Button>}
    </div>
  );
}
