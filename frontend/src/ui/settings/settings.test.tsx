// @vitest-environment happy-dom
import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { KeySection } from '../shortcuts/KeySection';
import { rootForEachTest } from '../testRoot';
import { densityOptions, liteOptions } from './SettingsDialog';

describe('the settings choices', () => {
  it.each([
    ['no-webgl2', 16, "On here: this computer's graphics have no WebGL2", true],
    ['low-memory', 4, 'On here: this computer has 4 GB of memory', false],
    [null, 8, 'Off here: this computer has the memory and graphics for full quality', false],
  ] as const)('with the need %s the automatic detail reads %j and Off is disabled: %s', (need, memory, detail, offDisabled) => {
    const options = liteOptions(need, memory);
    expect(options.map((o) => o.label)).toEqual(['Automatic', 'On', 'Off']);
    expect(options[0].detail).toBe(detail);
    expect(Boolean(options[2].disabled)).toBe(offDisabled);
    if (offDisabled) expect(options[2].detail).toBe("Not here: this computer's graphics have no WebGL2");
  });

  it('names the automatic density of this screen', () => {
    expect(densityOptions('compact')[0].detail).toBe('Compact on this screen');
    expect(densityOptions('comfortable')[0].detail).toBe('Comfortable on this screen');
  });
});

describe('the key section', () => {
  const { render } = rootForEachTest();
  beforeEach(() => {
    localStorage.clear();
    render(<KeySection />);
  });

  const button = (label: string) => document.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`);
  const press = (init: KeyboardEventInit) =>
    act(() => {
      document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
    });
  const settle = () => act(() => new Promise((r) => setTimeout(r, 5)));

  it('captures a key, shows the refusal, and gives the focus back to Change', async () => {
    expect(document.querySelector('summary')!.textContent).toBe('Keyboard shortcutsAs they come');
    act(() => button('Change the keys for Mark the playhead')!.click());
    const capture = button('Press the new keys for Mark the playhead, or Escape to keep its keys')!;
    expect(document.activeElement).toBe(capture);
    press({ key: 'Shift', shiftKey: true });
    expect(button('Press the new keys for Mark the playhead, or Escape to keep its keys')).not.toBeNull();
    press({ key: 's', ctrlKey: true });
    await settle();
    expect(document.querySelector('[role="alert"]')!.textContent).toBe('Ctrl+S already does "Save the project". Change that first.');
    expect(document.activeElement).toBe(button('Change the keys for Mark the playhead'));
    expect(localStorage.getItem('durira:shortcuts')).toBeNull();
  });

  it('saves a new key, counts it in the summary, and resets it', async () => {
    act(() => button('Change the keys for Play or pause')!.click());
    press({ key: 'P', shiftKey: false });
    await settle();
    expect(document.querySelector('[role="status"]')!.textContent).toBe('Play or pause: P.');
    expect(document.querySelector('summary')!.textContent).toBe('Keyboard shortcuts1 changed');
    act(() => button('Reset the keys for Play or pause')!.click());
    expect(localStorage.getItem('durira:shortcuts')).toBeNull();
    expect(document.querySelector('[role="status"]')).toBeNull();
    expect(button('Reset the keys for Play or pause')).toBeNull();
  });

  it('Escape ends the capture without a change', async () => {
    act(() => button('Change the keys for Export')!.click());
    press({ key: 'Escape' });
    await settle();
    expect(button('Press the new keys for Export, or Escape to keep its keys')).toBeNull();
    expect(document.activeElement).toBe(button('Change the keys for Export'));
    expect(document.querySelector('[role="alert"], [role="status"]')).toBeNull();
  });
});
