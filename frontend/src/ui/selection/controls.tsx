// The inspector's controls: number fields and sliders that commit once, on Enter, on leaving or on
// release, never while typing or dragging; collapsible sections; colour and parameter controls.

import { useEffect, useId, useState, type ReactNode } from 'react';
import { commitNumber, shownNumber, type NumberRule } from '../../model/inspector/fields';
import { paramText, paramValue } from '../../model/inspector/look';
import type { ParamValue } from '../../model/document/project';
import type { EffectParam } from '../../model/render/effects';
import { Select } from '../kit';

interface NumberFieldProps {
  readonly label: string;
  readonly unit: string;
  readonly rule: NumberRule;
  readonly value: number;
  readonly onCommit: (value: number) => void;
  readonly disabled?: boolean;
}

export function NumberField({ label, unit, rule, value, onCommit, disabled }: NumberFieldProps) {
  const shown = shownNumber(value, rule);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  const commit = () => {
    const next = commitNumber(text, rule, value);
    setText(shown);
    if (next !== null) onCommit(next);
  };
  return (
    <label className="inspector-number">
      <span>{label}</span>
      <input
        className="input"
        inputMode="decimal"
        aria-label={`${label} (${unit})`}
        value={text}
        disabled={disabled}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === 'Enter') commit();
          if (e.key === 'Escape') setText(shown);
        }}
      />
      <span className="inspector-unit">{unit === 'degrees' ? '°' : unit}</span>
    </label>
  );
}

interface SliderProps {
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly value: number;
  readonly text: (value: number) => string;
  readonly onCommit: (value: number) => void;
  readonly disabled?: boolean;
}

/** A slider whose value commits when it is released, and only when it changed. */
export function Slider({ label, min, max, step, value, text, onCommit, disabled }: SliderProps) {
  const [moving, setMoving] = useState(value);
  useEffect(() => setMoving(value), [value]);
  const release = () => {
    if (moving !== value) onCommit(moving);
  };
  return (
    <label className="inspector-slider">
      <span>{label}</span>
      <input
        type="range"
        aria-label={label}
        aria-valuetext={text(moving)}
        min={min}
        max={max}
        step={step}
        value={moving}
        disabled={disabled}
        onChange={(e) => setMoving(Number(e.target.value))}
        onPointerUp={release}
        onKeyUp={release}
        onBlur={release}
      />
      <output>{text(moving)}</output>
    </label>
  );
}

/** A colour control; the colour commits when the picker's change ends, lower-cased. */
export function ColourControl({ label, value, onCommit }: { label: string; value: string; onCommit: (colour: string) => void }) {
  const [moving, setMoving] = useState(value.slice(0, 7));
  useEffect(() => setMoving(value.slice(0, 7)), [value]);
  return (
    <label className="inspector-colour">
      <span>{label}</span>
      <input
        type="color"
        aria-label={label}
        value={moving}
        onInput={(e) => setMoving((e.target as HTMLInputElement).value)}
        onChange={(e) => {
          const next = e.target.value.toLowerCase();
          if (next !== value.toLowerCase()) onCommit(next);
        }}
      />
      <output>{moving}</output>
    </label>
  );
}

/** A collapsible section with its one-line summary when closed. */
export function Section({ title, summary, open = false, children }: { title: string; summary?: string; open?: boolean; children: ReactNode }) {
  const [shown, setShown] = useState(open);
  const id = useId();
  return (
    <section className="inspector-section" aria-labelledby={id}>
      <h4 className="inspector-section-head">
        <button type="button" id={id} aria-expanded={shown} onClick={() => setShown(!shown)}>
          {title}
        </button>
        {!shown && summary !== undefined && <span className="inspector-summary">{summary}</span>}
      </h4>
      {shown && <div className="inspector-section-body">{children}</div>}
    </section>
  );
}

/** A control built from a catalogue parameter: a slider, a colour, a segmented control or a select. */
export function ParamControl({ param, stored, onCommit }: { param: EffectParam; stored: ParamValue | undefined; onCommit: (value: ParamValue) => void }) {
  const value = paramValue(param, stored);
  if (param.kind === 'number') {
    return <Slider label={param.name} min={param.min} max={param.max} step={param.step} value={value as number} text={(v) => paramText(param, v)} onCommit={onCommit} />;
  }
  if (param.kind === 'colour') return <ColourControl label={param.name} value={value as string} onCommit={onCommit} />;
  if (param.options.length <= 4) {
    return (
      <div role="radiogroup" aria-label={param.name} className="inspector-segmented">
        <span>{param.name}</span>
        {param.options.map((o) => (
          <button key={o.value} type="button" role="radio" aria-checked={o.value === value} onClick={() => o.value !== value && onCommit(o.value)}>
            {o.label}
          </button>
        ))}
      </div>
    );
  }
  return (
    <label className="inspector-select">
      <span>{param.name}</span>
      <Select aria-label={param.name} size="sm" value={value as string} options={param.options} onValueChange={onCommit} />
    </label>
  );
}
