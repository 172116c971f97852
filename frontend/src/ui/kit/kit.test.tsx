// @vitest-environment happy-dom
import { act, useRef, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { rootForEachTest } from '../testRoot';
import { Button, IconButton } from './Button';
import { Dialog } from './Dialog';
import { Menu, type MenuEntry } from './Menu';
import { Progress } from './Progress';
import { Select } from './Select';
import { Tabs } from './Tabs';
import { Tooltip } from './Tooltip';
import { Check } from 'lucide';

const { render } = rootForEachTest();

function key(target: Element, k: string, init: KeyboardEventInit = {}) {
  act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...init }));
  });
}

const active = () => document.activeElement as HTMLElement;

describe('Dialog', () => {
  function Harness({ onOpenChange }: { onOpenChange?: (open: boolean) => void }) {
    const [open, setOpen] = useState(false);
    const [busy, setBusy] = useState(false);
    return (
      <>
        <button id="opener" onClick={() => setOpen(true)}>
          Open
        </button>
        <button id="busy" onClick={() => setBusy(true)}>
          Busy
        </button>
        <Dialog
          open={open}
          onOpenChange={(next) => {
            onOpenChange?.(next);
            setOpen(next);
          }}
          title="Settings"
          description="Kept on this computer."
        >
          <button id="only" disabled={busy}>
            Go
          </button>
        </Dialog>
      </>
    );
  }

  it('focuses the first control, cycles Tab inside, closes on Escape and gives the focus back', () => {
    render(<Harness />);
    const opener = document.getElementById('opener')!;
    opener.focus();
    act(() => opener.click());
    const dialog = document.querySelector('[role="dialog"]')!;
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.querySelector('h2')!.textContent).toBe('Settings');
    expect(active().id).toBe('only');
    expect(document.body.classList.contains('scroll-locked')).toBe(true);
    key(active(), 'Tab');
    expect(active().getAttribute('aria-label')).toBe('Close');
    key(active(), 'Tab');
    expect(active().id).toBe('only');
    key(active(), 'Tab', { shiftKey: true });
    expect(active().getAttribute('aria-label')).toBe('Close');
    // The Close button's tooltip, open on keyboard focus, takes the first Escape.
    expect(document.querySelector('[role="tooltip"]')!.textContent).toBe('Close');
    key(active(), 'Escape');
    expect(document.querySelector('[role="tooltip"]')).toBeNull();
    expect(document.querySelector('[role="dialog"]')).not.toBeNull();
    const outside = vi.fn();
    document.addEventListener('keydown', outside);
    key(active(), 'Escape');
    document.removeEventListener('keydown', outside);
    expect(outside).not.toHaveBeenCalled();
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    expect(active()).toBe(opener);
    expect(document.body.classList.contains('scroll-locked')).toBe(false);
  });

  it('closes on a pointer down on its backdrop only', () => {
    const changes: boolean[] = [];
    render(<Harness onOpenChange={(open) => changes.push(open)} />);
    act(() => document.getElementById('opener')!.click());
    act(() => {
      document.querySelector('[role="dialog"]')!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    });
    expect(changes).toEqual([]);
    act(() => {
      document.querySelector('.dialog-backdrop')!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    });
    expect(changes).toEqual([false]);
  });

  it('keeps the focus inside when its focused button becomes disabled', async () => {
    function Disabling() {
      const [busy, setBusy] = useState(false);
      return (
        <Dialog open onOpenChange={() => {}} title="Wait">
          <button id="go" disabled={busy} onClick={() => setBusy(true)}>
            Go
          </button>
        </Dialog>
      );
    }
    render(<Disabling />);
    const go = document.getElementById('go')!;
    expect(active()).toBe(go);
    act(() => go.click());
    go.blur();
    await act(() => new Promise((r) => setTimeout(r, 5)));
    const dialog = document.querySelector('[role="dialog"]')!;
    expect(dialog.contains(active())).toBe(true);
    expect(active()).not.toBe(go);
  });

  it('gives the initial focus to the element it is told', () => {
    function Initial() {
      const keep = useRef<HTMLButtonElement>(null);
      return (
        <Dialog open onOpenChange={() => {}} title="Stop?" footer={<><Button variant="destructive">Stop</Button><Button ref={keep}>Keep</Button></>} initialFocus={keep} />
      );
    }
    render(<Initial />);
    expect(active().textContent).toBe('Keep');
  });

  it('keeps the initial focus for its element while that is disabled, and gives it as soon as it is enabled', async () => {
    let enable = () => {};
    function Busy() {
      const keep = useRef<HTMLButtonElement>(null);
      const [busy, setBusy] = useState(true);
      enable = () => setBusy(false);
      return (
        <Dialog
          open
          onOpenChange={() => {}}
          title="Recover?"
          footer={<><Button disabled={busy}>Discard</Button><Button ref={keep} disabled={busy}>Keep</Button></>}
          initialFocus={keep}
        />
      );
    }
    render(<Busy />);
    expect(active().getAttribute('role')).toBe('dialog');
    act(() => enable());
    await act(() => new Promise((r) => setTimeout(r, 5)));
    expect(active().textContent).toBe('Keep');
  });
});

describe('Menu', () => {
  const entries = (chosen: string[]): MenuEntry[] => [
    { label: 'Blue', onSelect: () => chosen.push('Blue') },
    { kind: 'separator' },
    { label: 'Black', onSelect: () => chosen.push('Black') },
    { label: 'Brown', onSelect: () => chosen.push('Brown') },
    { label: 'Red', disabled: true, onSelect: () => chosen.push('Red') },
    { kind: 'submenu', label: 'More', entries: [{ label: 'Grey', role: 'checkbox', checked: true, onSelect: () => chosen.push('Grey') }] },
  ];

  it('steps through "Blue", "Black" and "Brown" with b, and finds "Brown" with a quick "br"', () => {
    const chosen: string[] = [];
    const onClose = vi.fn();
    render(<Menu at={{ x: 10, y: 10 }} entries={entries(chosen)} onClose={onClose} label="Colours" />);
    expect(active().textContent).toBe('Blue');
    key(active(), 'b');
    expect(active().textContent).toBe('Black');
    key(active(), 'b');
    expect(active().textContent).toBe('Brown');
    key(active(), 'b');
    expect(active().textContent).toBe('Blue');
    vi.spyOn(performance, 'now').mockReturnValue(1e9);
    key(active(), 'b');
    key(active(), 'r');
    vi.restoreAllMocks();
    expect(active().textContent).toBe('Brown');
    key(active(), 'Enter');
    expect(chosen).toEqual(['Brown']);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('moves past separators, wraps, opens a submenu with ArrowRight and closes only it with Escape', () => {
    const chosen: string[] = [];
    const onClose = vi.fn();
    render(<Menu at={{ x: 10, y: 10 }} entries={entries(chosen)} onClose={onClose} label="Colours" />);
    key(active(), 'ArrowUp');
    expect(active().textContent).toBe('More');
    key(active(), 'ArrowDown');
    expect(active().textContent).toBe('Blue');
    key(active(), 'ArrowDown');
    expect(active().textContent).toBe('Black');
    key(active(), 'End');
    key(active(), 'ArrowRight');
    expect(active().textContent).toBe('Grey');
    expect(active().getAttribute('role')).toBe('menuitemcheckbox');
    expect(active().getAttribute('aria-checked')).toBe('true');
    key(active(), 'Escape');
    expect(active().textContent).toBe('More');
    expect(onClose).not.toHaveBeenCalled();
    key(active(), 'ArrowUp');
    key(active(), 'Enter');
    expect(chosen).toEqual([]);
    key(active(), 'Escape');
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('closes on a pointer down outside and gives the focus back', () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    const onClose = vi.fn();
    render(<Menu at={{ x: 10, y: 10 }} entries={entries([])} onClose={onClose} label="Colours" />);
    expect(active()).not.toBe(opener);
    act(() => {
      document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    });
    expect(onClose).toHaveBeenCalledOnce();
    expect(active()).toBe(opener);
  });
});

describe('Select', () => {
  const options = [
    { value: 'auto', label: 'Automatic', detail: 'Compact on this screen' },
    { value: 'comfortable', label: 'Comfortable' },
    { value: 'compact', label: 'Compact', disabled: true },
  ];

  it('End opens at the last enabled option and Enter reports it', () => {
    const changed = vi.fn();
    render(<Select value="auto" onValueChange={changed} options={options} aria-label="Density" />);
    const combo = document.querySelector('[role="combobox"]')!;
    key(combo, 'End');
    expect(combo.getAttribute('aria-expanded')).toBe('true');
    const activeId = combo.getAttribute('aria-activedescendant')!;
    expect(document.getElementById(activeId)!.textContent).toBe('Comfortable');
    key(combo, 'ArrowDown');
    expect(combo.getAttribute('aria-activedescendant')).toBe(activeId);
    key(combo, 'Enter');
    expect(changed).toHaveBeenCalledWith('comfortable');
    expect(document.querySelector('[role="listbox"]')).toBeNull();
  });

  it('shows the placeholder, opens with type-ahead and closes on Escape without a change', () => {
    const changed = vi.fn();
    render(<Select value={null} onValueChange={changed} options={options} />);
    const combo = document.querySelector('[role="combobox"]')!;
    expect(combo.textContent).toBe('Choose…');
    key(combo, 'c');
    const activeId = combo.getAttribute('aria-activedescendant')!;
    expect(document.getElementById(activeId)!.textContent).toBe('Comfortable');
    key(combo, 'Escape');
    expect(combo.getAttribute('aria-expanded')).toBe('false');
    expect(changed).not.toHaveBeenCalled();
  });

  it('choosing the current value reports nothing', () => {
    const changed = vi.fn();
    render(<Select value="auto" onValueChange={changed} options={options} />);
    const combo = document.querySelector('[role="combobox"]')!;
    key(combo, 'ArrowDown');
    key(combo, ' ');
    expect(changed).not.toHaveBeenCalled();
  });
});

describe('Tabs, icon buttons and progress', () => {
  it('moves the selection with the arrows, wrapping, and keeps only the selected tab in the tab order', () => {
    function Harness() {
      const [value, setValue] = useState('a');
      return (
        <Tabs label="Library" tabs={[{ value: 'a', label: 'Media' }, { value: 'b', label: 'Text' }, { value: 'c', label: 'Audio' }]} value={value} onValueChange={setValue}>
          panel {value}
        </Tabs>
      );
    }
    render(<Harness />);
    const tabs = () => [...document.querySelectorAll<HTMLElement>('[role="tab"]')];
    key(tabs()[0], 'ArrowLeft');
    expect(tabs().map((t) => t.tabIndex)).toEqual([-1, -1, 0]);
    expect(active().textContent).toBe('Audio');
    expect(document.querySelector('[role="tabpanel"]')!.textContent).toBe('panel c');
    key(active(), 'ArrowRight');
    expect(active().textContent).toBe('Media');
    key(active(), 'End');
    expect(active().textContent).toBe('Audio');
  });

  it('an icon button is named by its label and declares its shortcut with "Control"', () => {
    render(<IconButton label="Settings" icon={Check} shortcut="Ctrl+," />);
    const button = document.querySelector('button')!;
    expect(button.getAttribute('aria-label')).toBe('Settings');
    expect(button.getAttribute('aria-keyshortcuts')).toBe('Control+,');
  });

  it('a progress bar speaks its stage and clamped percent', () => {
    render(<Progress stage="Downloading the update" percent={104.6} remaining="a minute left" />);
    const bar = document.querySelector('[role="progressbar"]')!;
    expect(bar.getAttribute('aria-valuenow')).toBe('100');
    expect(bar.getAttribute('aria-valuetext')).toBe('Downloading the update, 100 percent');
    expect(document.querySelector('.progress-line')!.textContent).toBe('Downloading the update100% · a minute left');
  });
});

describe('Tooltip', () => {
  const pointer = (target: Element, type: string, pointerType: string) =>
    act(() => {
      target.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerType }));
    });

  it('opens 400 ms after a mouse rests on its child, never for touch, and describes the child', () => {
    vi.useFakeTimers();
    try {
      render(
        <Tooltip content="Save the project">
          <button>Save</button>
        </Tooltip>,
      );
      const anchor = document.querySelector('.tooltip-anchor')!;
      pointer(anchor, 'pointerover', 'touch');
      act(() => vi.advanceTimersByTime(1000));
      expect(document.querySelector('[role="tooltip"]')).toBeNull();
      pointer(anchor, 'pointerover', 'mouse');
      act(() => vi.advanceTimersByTime(399));
      expect(document.querySelector('[role="tooltip"]')).toBeNull();
      act(() => vi.advanceTimersByTime(1));
      const tip = document.querySelector('[role="tooltip"]')!;
      expect(tip.textContent).toBe('Save the project');
      expect(document.querySelector('button')!.getAttribute('aria-describedby')).toBe(tip.id);
      pointer(anchor, 'pointerdown', 'mouse');
      expect(document.querySelector('[role="tooltip"]')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});
