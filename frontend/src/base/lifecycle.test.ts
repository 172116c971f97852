import { describe, expect, it } from 'vitest';
import { DisposableStore, Emitter, toDisposable } from './lifecycle';

describe('Emitter', () => {
  it('calls listeners in order, a listener added twice twice, until each subscription ends', () => {
    const emitter = new Emitter<number>();
    const heard: string[] = [];
    const a = (n: number) => heard.push(`a${n}`);
    const stopFirst = emitter.event(a);
    emitter.event((n) => heard.push(`b${n}`));
    emitter.event(a);
    emitter.fire(1);
    stopFirst();
    stopFirst();
    emitter.fire(2);
    expect(heard).toEqual(['a1', 'b1', 'a1', 'b2', 'a2']);
  });

  it('fires over the listeners present when it began', () => {
    const emitter = new Emitter();
    const heard: string[] = [];
    let stopSecond = () => {};
    emitter.event(() => {
      heard.push('first');
      stopSecond();
      emitter.event(() => heard.push('late'));
    });
    stopSecond = emitter.event(() => heard.push('second'));
    emitter.fire();
    expect(heard).toEqual(['first', 'second']);
  });

  it('after dispose has no listeners and takes none', () => {
    const emitter = new Emitter();
    let heard = 0;
    emitter.event(() => heard++);
    emitter.dispose();
    emitter.event(() => heard++)();
    emitter.fire();
    expect([heard, emitter.hasListeners]).toEqual([0, false]);
  });
});

describe('DisposableStore', () => {
  it('disposes in order, once, and what comes after its own dispose at once', () => {
    const store = new DisposableStore();
    const ended: string[] = [];
    store.add(() => ended.push('function'));
    const held = store.add(toDisposable(() => ended.push('disposable')));
    store.dispose();
    store.dispose();
    held.dispose();
    store.add(() => ended.push('late'));
    expect([ended, store.isDisposed]).toEqual([['function', 'disposable', 'late'], true]);
  });

  it('clear ends what it holds and takes more; one that throws does not keep the rest', () => {
    const store = new DisposableStore();
    const ended: string[] = [];
    store.add(() => ended.push('one'));
    store.clear();
    store.add(() => {
      throw new Error('stuck');
    });
    store.add(() => ended.push('two'));
    expect(() => store.clear()).toThrow('stuck');
    expect([ended, store.isDisposed]).toEqual([['one', 'two'], false]);
  });
});
