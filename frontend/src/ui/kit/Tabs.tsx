// Tabs with roving focus: only the selected tab is in the tab order; arrows move and select.
import type { IconNode } from 'lucide';
import { Fragment, useId, useRef, type ReactNode } from 'react';
import { cx } from './cx';
import { Icon } from './Icon';

export interface TabItem<T extends string = string> {
  value: T;
  label: string;
  icon?: IconNode;
  /** A heading shown in the list above this tab. */
  group?: string;
}

interface TabsProps<T extends string> {
  label: string;
  tabs: readonly TabItem<T>[];
  value: T;
  onValueChange: (value: T) => void;
  orientation?: 'horizontal' | 'vertical';
  /** The panel of the selected tab. */
  children?: ReactNode;
}

export function Tabs<T extends string>({ label, tabs, value, onValueChange, orientation = 'horizontal', children }: TabsProps<T>) {
  const base = useId();
  const list = useRef<HTMLDivElement>(null);
  const at = Math.max(0, tabs.findIndex((tab) => tab.value === value));
  const [back, forward] = orientation === 'horizontal' ? ['ArrowLeft', 'ArrowRight'] : ['ArrowUp', 'ArrowDown'];

  const select = (index: number) => {
    onValueChange(tabs[index].value);
    const tab = list.current?.querySelectorAll<HTMLElement>('[role="tab"]')[index];
    tab?.focus();
    tab?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  };
  const tabId = (v: string) => `${base}-tab-${v}`;
  const panelId = (v: string) => `${base}-panel-${v}`;

  return (
    <div className={cx('tabs', `tabs-${orientation}`)}>
      <div
        ref={list}
        role="tablist"
        aria-label={label}
        aria-orientation={orientation}
        className="tab-list"
        onKeyDown={(event) => {
          let next = -1;
          if (event.key === forward) next = (at + 1) % tabs.length;
          else if (event.key === back) next = (at - 1 + tabs.length) % tabs.length;
          else if (event.key === 'Home') next = 0;
          else if (event.key === 'End') next = tabs.length - 1;
          if (next < 0) return;
          event.preventDefault();
          select(next);
        }}
      >
        {tabs.map((tab) => {
          const selected = tab.value === tabs[at]?.value;
          return (
            <Fragment key={tab.value}>
            {tab.group && (
              <div role="presentation" className="tab-group">
                {tab.group}
              </div>
            )}
            <button
              id={tabId(tab.value)}
              type="button"
              role="tab"
              aria-selected={selected}
              aria-controls={panelId(tab.value)}
              tabIndex={selected ? 0 : -1}
              className="tab"
              onClick={() => onValueChange(tab.value)}
            >
              {tab.icon && <Icon icon={tab.icon} size={14} />}
              <span className="tab-label">{tab.label}</span>
            </button>
            </Fragment>
          );
        })}
      </div>
      {tabs[at] && (
        <div role="tabpanel" id={panelId(tabs[at].value)} aria-labelledby={tabId(tabs[at].value)} className="tab-panel">
          {children}
        </div>
      )}
    </div>
  );
}
