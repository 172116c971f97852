import { useId } from 'react';
import { cx } from './cx';

interface SwitchProps {
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  label: string;
  hideLabel?: boolean;
  size?: 'sm' | 'md';
  disabled?: boolean;
}

export function Switch({ checked, onCheckedChange, label, hideLabel = false, size = 'md', disabled }: SwitchProps) {
  const id = useId();
  return (
    <span className="switch-row">
      <button
        id={id}
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={hideLabel ? label : undefined}
        disabled={disabled}
        className={cx('switch', `switch-${size}`)}
        onClick={() => onCheckedChange(!checked)}
      >
        <span className="switch-thumb" />
      </button>
      {!hideLabel && <label htmlFor={id}>{label}</label>}
    </span>
  );
}
