// The timeline's small dialogs: renaming a clip, the marker popover, the speed dialog, and the
// track name field laid over its header.
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { MARKER_COLOURS, MARKER_LIMIT } from '../../model/timeline/markerBuilders';
import { NAME_LIMIT } from '../../model/timeline/clipBuilders';
import { Button, Dialog, Field, Input } from '../kit';
import { Portal, usePlacement } from '../kit/Floating';
import { cycleFocus } from '../kit/focus';
import { placeBeside, rectOf, type Size } from '../kit/placement';

export const SPEED_TEXT = 'How fast the clip plays: 2 is twice as fast, 0.5 half as fast. Its length follows.';
export const SPEED_ERROR = 'Type a speed from 0.1 to 100.';

/** A speed typed in the field ("×" ignored), rounded to 3 decimals, or null outside 0.1 to 100. */
export function readSpeed(text: string): number | null {
  const cleaned = text.replace(/×/g, '').trim();
  if (!/^\d*\.?\d+$/.test(cleaned)) return null;
  const speed = Math.round(Number(cleaned) * 1000) / 1000;
  return speed >= 0.1 && speed <= 100 ? speed : null;
}

interface PopoverProps {
  anchor: Element | null;
  title: string;
  children: ReactNode;
  onKeyDown?: (event: KeyboardEvent<HTMLDivElement>) => void;
  /** A press outside the popover. */
  onOutside: () => void;
}

/** A small non-modal panel beside its anchor that keeps Tab inside it. */
function Popover({ anchor, title, children, onKeyDown, onOutside }: PopoverProps) {
  const titleId = useId();
  const place = (size: Size, viewport: Size) =>
    anchor === null ? { top: 80, left: 80 } : placeBeside(rectOf(anchor), size, viewport, 'bottom', 6, 'start');
  const ref = usePlacement<HTMLDivElement>(place, [anchor]);
  const outside = useRef(onOutside);
  outside.current = onOutside;
  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      if (ref.current !== null && !ref.current.contains(event.target as Node)) outside.current();
    };
    document.addEventListener('pointerdown', onDown, true);
    return () => document.removeEventListener('pointerdown', onDown, true);
  }, [ref]);
  return (
    <Portal>
      <div
        ref={ref}
        role="dialog"
        aria-labelledby={titleId}
        className="popover floating timeline-popover"
        data-owns-keys=""
        onKeyDown={(event) => {
          if (event.key === 'Tab') {
            event.preventDefault();
            cycleFocus(event.currentTarget, event.shiftKey);
            return;
          }
          onKeyDown?.(event);
        }}
      >
        <h3 id={titleId} className="popover-title">{title}</h3>
        {children}
      </div>
    </Portal>
  );
}

export function RenameClipPopover({ anchor, name, placeholder, onSave, onClose }: {
  anchor: Element | null;
  name: string;
  placeholder: string;
  onSave: (name: string) => void;
  onClose: () => void;
}) {
  const [text, setText] = useState(name);
  const save = () => {
    onSave(text);
    onClose();
  };
  return (
    <Popover
      anchor={anchor}
      title="Rename clip"
      onOutside={onClose}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          save();
        } else if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          onClose();
        }
      }}
    >
      <Field label="Name">
        <Input autoFocus maxLength={NAME_LIMIT} value={text} placeholder={placeholder} onChange={(e) => setText(e.target.value)} />
      </Field>
      <div className="popover-footer">
        <Button size="sm" onClick={save}>Done</Button>
      </div>
    </Popover>
  );
}

export function MarkerPopover({ anchor, title, label, colour, onSave, onDelete, onClose }: {
  anchor: Element | null;
  title: string;
  label: string;
  colour: string;
  onSave: (changes: { label: string; colour: string }) => void;
  onDelete: () => void;
  onClose: () => void;
}) {
  const [text, setText] = useState(label);
  const [chosen, setChosen] = useState(colour);
  const now = useRef({ text, chosen });
  now.current = { text, chosen };
  const save = () => {
    onSave({ label: now.current.text, colour: now.current.chosen });
    onClose();
  };
  return (
    <Popover
      anchor={anchor}
      title={title}
      onOutside={save}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && (event.target as Element).tagName === 'INPUT') {
          event.preventDefault();
          save();
        } else if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          onClose();
        }
      }}
    >
      <Field label="Name">
        <Input autoFocus maxLength={MARKER_LIMIT} value={text} placeholder="Name this marker" onChange={(e) => setText(e.target.value)} />
      </Field>
      <div role="radiogroup" aria-label="Colour" className="marker-colours">
        {MARKER_COLOURS.map((c) => (
          <button
            key={c.key}
            type="button"
            role="radio"
            aria-checked={chosen === c.key}
            aria-label={c.name}
            title={c.name}
            className={`marker-colour marker-colour-${c.key}`}
            onClick={() => setChosen(c.key)}
          />
        ))}
      </div>
      <div className="popover-footer">
        <Button
          size="sm"
          variant="destructive"
          onClick={() => {
            onDelete();
            onClose();
          }}
        >
          Delete
        </Button>
        <Button size="sm" onClick={save}>Done</Button>
      </div>
    </Popover>
  );
}

export function SpeedDialog({ speed, onSet, onClose }: { speed: number; onSet: (speed: number) => void; onClose: () => void }) {
  const [text, setText] = useState(String(speed));
  const value = readSpeed(text);
  const set = () => {
    if (value === null) return;
    onSet(value);
    onClose();
  };
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Speed"
      description={SPEED_TEXT}
      size="sm"
      footer={
        <>
          <Button variant="outline" onClick={onClose}>Cancel</Button>
          <Button disabled={value === null} onClick={set}>Set speed</Button>
        </>
      }
    >
      <Field label="Speed (×)" error={value === null ? SPEED_ERROR : null}>
        <Input
          autoFocus
          inputMode="decimal"
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              set();
            }
          }}
        />
      </Field>
    </Dialog>
  );
}

/** The track's name turned into a field in place: Enter or leaving saves, Escape cancels. */
export function TrackNameField({ anchor, name, onSave, onClose }: {
  anchor: Element | null;
  name: string;
  onSave: (name: string) => void;
  onClose: () => void;
}) {
  const [text, setText] = useState(name);
  const done = useRef(false);
  const place = () => {
    if (anchor === null) return { top: 0, left: 0 };
    const r = rectOf(anchor);
    return { top: r.top, left: r.left };
  };
  const ref = usePlacement<HTMLInputElement>(place, [anchor], (element) => {
    if (anchor !== null) element.style.setProperty('width', `${Math.max(80, Math.round(rectOf(anchor).width))}px`);
  });
  const finish = (save: boolean) => {
    if (done.current) return;
    done.current = true;
    if (save) onSave(text);
    onClose();
  };
  return (
    <Portal>
      <input
        ref={ref}
        className="input floating timeline-track-name"
        aria-label="Track name"
        autoFocus
        maxLength={NAME_LIMIT}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={() => finish(true)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            finish(true);
          } else if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            finish(false);
          }
        }}
      />
    </Portal>
  );
}
