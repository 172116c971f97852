// Buttons in the kit's variants and sizes, and square icon buttons with their tooltip.
import { Loader2 } from 'lucide';
import type { IconNode } from 'lucide';
import type { ButtonHTMLAttributes, ReactNode } from 'react';
import { cx } from './cx';
import { Icon } from './Icon';
import { Tooltip } from './Tooltip';

export type ButtonVariant = 'primary' | 'secondary' | 'outline' | 'ghost' | 'destructive' | 'link';
export type ButtonSize = 'sm' | 'md' | 'lg';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  loading?: boolean;
  ref?: React.Ref<HTMLButtonElement>;
}

export function Button({ variant = 'primary', size = 'md', loading = false, disabled, type = 'button', className, children, ...rest }: ButtonProps) {
  return (
    <button
      {...rest}
      type={type}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      className={cx('btn', `btn-${variant}`, `btn-${size}`, className)}
    >
      {loading && <Icon icon={Loader2} className="spin" />}
      {children}
    </button>
  );
}

/** "Ctrl+," as a declared key shortcut: "Control+,". */
export function declaredShortcut(shortcut: string): string {
  return shortcut.replace(/\bCtrl\b/g, 'Control');
}

export interface IconButtonProps extends Omit<ButtonProps, 'children'> {
  label: string;
  icon: IconNode;
  shortcut?: string;
  children?: ReactNode;
}

export function IconButton({ label, icon, shortcut, variant = 'ghost', size = 'md', className, ...rest }: IconButtonProps) {
  const tip = shortcut ? `${label} (${shortcut})` : label;
  return (
    <Tooltip content={tip} describes={false}>
      <Button
        {...rest}
        variant={variant}
        size={size}
        aria-label={label}
        aria-keyshortcuts={shortcut ? declaredShortcut(shortcut) : undefined}
        className={cx('btn-icon', className)}
      >
        <Icon icon={icon} size={size === 'sm' ? 14 : size === 'lg' ? 20 : 16} />
      </Button>
    </Tooltip>
  );
}
