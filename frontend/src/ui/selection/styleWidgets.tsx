// The text inspector's small widgets: a section with a summary that opens to its controls, a row of
// choice buttons, a slider that commits on release, a colour field and the words field.
import { useEffect, useState, type ReactNode } from 'react';

export function Section({ title, summary, children, doneLabel = 'Done' }: { title: string; summary: string; children: ReactNode; doneLabel?: string }) {
  const [open, setOpen] = useState(false);
  return (
    <section className="style-section" aria-label={title}>
      <div className="style-section-head">
        <span className="style-section-title">{title}</span>
        <span className="style-section-summary">{summary}</span>
        {!open && <button type="button" onClick={() => setOpen(true)}>Change</button>}
      </div>
      {open && (
        <div className="style-section-body">
          {children}
          <button type="button" aria-label={doneLabel} onClick={() => setOpen(false)}>Done</button>
        </div>
      )}
    </section>
  );
}

export function Choices<T extends string>({ label, value, options, onChoose }: { label: string; value: T; options: readonly (readonly [T, string])[]; onChoose: (v: T) => void }) {
  return (
    <div role="group" aria-label={label} className="style-choices">
      <span>{label}</span>
      {options.map(([v, text]) => (
        <button key={v} type="button" aria-pressed={v === value} onClick={() => v !== value && onChoose(v)}>{text}</button>
      ))}
    </div>
  );
}

/** A slider over a range shown by its formatter; the value commits when the pointer or key lets go. */
export function Slider({ label, value, min, max, step = 1, format, onCommit }: {
  label: string; value: number; min: number; max: number; step?: number; format: (v: number) => string; onCommit: (v: number) => void;
}) {
  const [shown, setShown] = useState(value);
  useEffect(() => setShown(value), [value]);
  const commit = () => {
    if (shown !== value) onCommit(shown);
  };
  return (
    <label className="style-slider">
      <span>{label}</span>
      <input type="range" min={min} max={max} step={step} value={shown} aria-valuetext={format(shown)}
        onChange={(event) => setShown(Number(event.currentTarget.value))} onPointerUp={commit} onKeyUp={commit} onBlur={commit} />
      <output>{format(shown)}</output>
    </label>
  );
}

const HEX = /^#[0-9a-f]{6}([0-9a-f]{2})?$/;

export function ColourField({ label, value, onCommit }: { label: string; value: string; onCommit: (v: string) => void }) {
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);
  const commit = () => {
    const v = text.trim().toLowerCase();
    if (HEX.test(v) && v !== value) onCommit(v);
    else setText(value);
  };
  return (
    <label className="style-colour">
      <span>{label}</span>
      <input aria-label={label} value={text} onChange={(event) => setText(event.currentTarget.value)} onBlur={commit} onKeyDown={(event) => event.key === 'Enter' && commit()} />
    </label>
  );
}

/**
 * The words of a text or caption: committed when the field is left or with Ctrl+Enter, put back with
 * Escape; `head` stands beside the label.
 */
export function WordsField({ id, text: saved, rows, hint, head, onCommit }: {
  id: string; text: string; rows: (text: string) => number; hint: string; head?: ReactNode; onCommit: (text: string) => void;
}) {
  const [text, setText] = useState(saved);
  useEffect(() => setText(saved), [saved]);
  const commit = () => {
    if (text !== saved) onCommit(text);
  };
  const label = <label htmlFor={id}>Words</label>;
  return (
    <div className="text-words">
      {head === undefined ? label : <div className="text-words-head">{label}{head}</div>}
      <textarea id={id} value={text} rows={rows(text)} onChange={(event) => setText(event.currentTarget.value)} onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            commit();
          } else if (event.key === 'Escape') setText(saved);
        }} />
      <p className="text-hint">{hint}</p>
    </div>
  );
}
