// Form fields: a label, the control, and a note showing the error or the hint.
import { cloneElement, useId, type InputHTMLAttributes, type LabelHTMLAttributes, type ReactElement, type TextareaHTMLAttributes } from 'react';
import { cx } from './cx';

interface FieldProps {
  label: string;
  hint?: string;
  error?: string | null;
  optional?: boolean;
  id?: string;
  children: ReactElement<Record<string, unknown>>;
}

export function Field({ label, hint, error, optional, id, children }: FieldProps) {
  const made = useId();
  const control = id ?? made;
  const note = `${control}-note`;
  const hasNote = Boolean(error || hint);
  return (
    <div className="field">
      <Label htmlFor={control}>
        {label}
        {optional && <span className="field-optional"> (optional)</span>}
      </Label>
      {cloneElement(children, {
        id: control,
        'aria-describedby': hasNote ? note : undefined,
        'aria-invalid': error ? true : undefined,
      })}
      {hasNote && (
        <p id={note} className={cx('field-note', error && 'field-error')}>
          {error || hint}
        </p>
      )}
    </div>
  );
}

export function Label({ className, ...rest }: LabelHTMLAttributes<HTMLLabelElement>) {
  return <label {...rest} className={cx('label', className)} />;
}

export function Input({ className, ...rest }: InputHTMLAttributes<HTMLInputElement>) {
  return <input {...rest} className={cx('input', className)} />;
}

export function TextArea({ className, rows = 4, ...rest }: TextareaHTMLAttributes<HTMLTextAreaElement>) {
  return <textarea {...rest} rows={rows} className={cx('input', 'textarea', className)} />;
}
