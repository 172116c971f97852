// A select: a combobox button and its list of options, with keyboard choice and type-ahead.
import { Check, ChevronDown } from 'lucide';
import { useEffect, useId, useRef, useState } from 'react';
import { cx } from './cx';
import { Portal, usePlacement } from './Floating';
import { Icon } from './Icon';
import { placeBeside, rectOf } from './placement';
import { isPrintable, TypeAhead } from './typeAhead';

export interface SelectOption<T extends string = string> {
  value: T;
  label: string;
  detail?: string;
  disabled?: boolean;
}

interface SelectProps<T extends string> {
  value: T | null;
  onValueChange: (value: T) => void;
  options: readonly SelectOption<T>[];
  placeholder?: string;
  size?: 'sm' | 'md';
  id?: string;
  disabled?: boolean;
  'aria-label'?: string;
  'aria-describedby'?: string;
  'aria-invalid'?: boolean;
}

function firstEnabled(options: readonly SelectOption[], from: number, step: 1 | -1): number {
  for (let i = from; i >= 0 && i < options.length; i += step) if (!options[i].disabled) return i;
  return -1;
}

export function Select<T extends string>({ value, onValueChange, options, placeholder = 'Choose…', size = 'md', id, disabled, ...aria }: SelectProps<T>) {
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const button = useRef<HTMLButtonElement>(null);
  const listId = useId();
  const typeAhead = useRef(new TypeAhead());
  const chosen = options.findIndex((option) => option.value === value);

  const list = usePlacement<HTMLDivElement>((size, viewport) => {
    const anchor = rectOf(button.current!);
    return placeBeside(anchor, size, viewport, 'bottom', 4, 'start');
  }, [open, options], (element) => {
    // The list is as wide as its button.
    element.style.setProperty('width', `${Math.round(button.current!.offsetWidth)}px`);
  });

  const openAt = (index: number) => {
    setActive(index);
    setOpen(true);
  };
  const choose = (index: number) => {
    const option = options[index];
    setOpen(false);
    if (option && !option.disabled && option.value !== value) onValueChange(option.value);
  };

  useEffect(() => {
    if (!open) return;
    const onDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!button.current?.contains(target) && !list.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('pointerdown', onDown, true);
    return () => document.removeEventListener('pointerdown', onDown, true);
  }, [open, list]);

  useEffect(() => {
    if (open && active >= 0) list.current?.querySelector(`[data-index="${active}"]`)?.scrollIntoView({ block: 'nearest' });
  }, [open, active, list]);

  const onKeyDown = (event: React.KeyboardEvent) => {
    const key = event.key;
    if (!open) {
      if (key === 'ArrowDown' || key === 'ArrowUp' || key === 'Enter' || key === ' ') {
        event.preventDefault();
        openAt(chosen >= 0 && !options[chosen].disabled ? chosen : firstEnabled(options, 0, 1));
      } else if (key === 'Home' || key === 'End') {
        event.preventDefault();
        openAt(key === 'Home' ? firstEnabled(options, 0, 1) : firstEnabled(options, options.length - 1, -1));
      } else if (isPrintable(event)) {
        event.preventDefault();
        const found = typeAhead.current.find(event.key, performance.now(), options, chosen);
        openAt(found >= 0 ? found : chosen);
      }
      return;
    }
    if (key === 'ArrowDown' || key === 'ArrowUp') {
      event.preventDefault();
      if (key === 'ArrowUp' && event.altKey) return choose(active);
      const step = key === 'ArrowDown' ? 1 : -1;
      const next = firstEnabled(options, active + step, step);
      if (next >= 0) setActive(next);
    } else if (key === 'Home' || key === 'End') {
      event.preventDefault();
      setActive(key === 'Home' ? firstEnabled(options, 0, 1) : firstEnabled(options, options.length - 1, -1));
    } else if (key === 'Enter' || key === ' ') {
      event.preventDefault();
      choose(active);
    } else if (key === 'Tab') {
      choose(active);
    } else if (key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
    } else if (isPrintable(event)) {
      event.preventDefault();
      const found = typeAhead.current.find(event.key, performance.now(), options, active);
      if (found >= 0) setActive(found);
    }
  };

  const optionId = (index: number) => `${listId}-${index}`;
  return (
    <>
      <button
        ref={button}
        id={id}
        type="button"
        role="combobox"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open && active >= 0 ? optionId(active) : undefined}
        disabled={disabled}
        className={cx('select', `select-${size}`)}
        onClick={() => (open ? setOpen(false) : openAt(chosen >= 0 ? chosen : firstEnabled(options, 0, 1)))}
        onKeyDown={onKeyDown}
        onBlur={(event) => {
          if (!list.current?.contains(event.relatedTarget as Node)) setOpen(false);
        }}
        {...aria}
      >
        <span className={chosen >= 0 ? 'select-value' : 'select-value select-placeholder'}>
          {chosen >= 0 ? options[chosen].label : placeholder}
        </span>
        <Icon icon={ChevronDown} size={14} />
      </button>
      {open && (
        <Portal>
          <div ref={list} id={listId} role="listbox" className="select-list floating" tabIndex={-1}>
            {options.map((option, index) => (
              <div
                key={option.value}
                id={optionId(index)}
                data-index={index}
                role="option"
                aria-selected={index === chosen}
                aria-disabled={option.disabled || undefined}
                className={cx('select-option', index === active && 'is-active')}
                onPointerDown={(event) => event.preventDefault()}
                onPointerMove={() => !option.disabled && setActive(index)}
                onClick={() => choose(index)}
              >
                <span className="select-check">{index === chosen && <Icon icon={Check} size={14} />}</span>
                <span className="select-text">
                  <span>{option.label}</span>
                  {option.detail && <span className="select-detail">{option.detail}</span>}
                </span>
              </div>
            ))}
          </div>
        </Portal>
      )}
    </>
  );
}
