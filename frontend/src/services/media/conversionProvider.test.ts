import { describe, expect, it } from 'vitest';
import { Emitter } from '../../base/lifecycle';
import { eitherBusy } from './conversionProvider';
import type { BusySignal } from './conversionQueue';

function signal(): BusySignal & { set(busy: boolean): void; changed: Emitter } {
  let busy = false;
  const changed = new Emitter();
  return { now: () => busy, onChange: changed.event, set: (next) => ((busy = next), changed.fire()), changed };
}

describe('eitherBusy', () => {
  it('is busy while any signal is, tells of each change, and stops listening to all', () => {
    const playing = signal();
    const exporting = signal();
    const busy = eitherBusy(playing, exporting);
    let told = 0;
    const stop = busy.onChange(() => told++);
    expect(busy.now()).toBe(false);
    playing.set(true);
    expect(busy.now()).toBe(true);
    exporting.set(true);
    playing.set(false);
    expect([busy.now(), told]).toEqual([true, 3]);
    stop();
    expect([playing.changed.hasListeners, exporting.changed.hasListeners]).toEqual([false, false]);
    exporting.set(false);
    expect([busy.now(), told]).toEqual([false, 3]);
  });
});
