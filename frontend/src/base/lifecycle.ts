// Change events and their clean-up: an `Emitter` tells its listeners, a `DisposableStore` ends a
// group of subscriptions and resources at once. Plain TypeScript, shared by every layer of the page.

/** Something that holds a subscription or a resource until it is disposed. */
export interface Disposable {
  dispose(): void;
}

/** What a subscription gives back: the function that ends it. */
export type Unsubscribe = () => void;

/** Subscribes a listener to an event; the returned function ends the subscription. */
export type Event<T> = (listener: (value: T) => void) => Unsubscribe;

/** A disposable that runs `end` once, however often it is disposed. */
export function toDisposable(end: () => void): Disposable {
  let ended = false;
  return {
    dispose: () => {
      if (ended) return;
      ended = true;
      end();
    },
  };
}

/**
 * One event and its listeners. A listener added twice is called twice; listeners are called in the
 * order they were added, each `fire` over the listeners present when it began.
 */
export class Emitter<T = void> implements Disposable {
  private listeners: ((value: T) => void)[] = [];
  private disposed = false;

  readonly event: Event<T> = (listener) => {
    if (this.disposed) return () => {};
    const entry = (value: T) => listener(value);
    this.listeners.push(entry);
    return () => {
      const at = this.listeners.indexOf(entry);
      if (at >= 0) this.listeners.splice(at, 1);
    };
  };

  get hasListeners(): boolean {
    return this.listeners.length > 0;
  }

  fire(value: T): void {
    for (const listener of [...this.listeners]) listener(value);
  }

  /** Drops every listener; later subscriptions and events do nothing. */
  dispose(): void {
    this.disposed = true;
    this.listeners = [];
  }
}

/** Disposes what it was given, in the order given; what is added after `dispose` is disposed at once. */
export class DisposableStore implements Disposable {
  private held: Disposable[] = [];
  private disposed = false;

  get isDisposed(): boolean {
    return this.disposed;
  }

  add<D extends Disposable | Unsubscribe>(item: D): D {
    const given: Disposable | Unsubscribe = item;
    const disposable = typeof given === 'function' ? toDisposable(given) : given;
    if (this.disposed) disposable.dispose();
    else this.held.push(disposable);
    return item;
  }

  /** Disposes everything held so far, even past one that throws (its error is rethrown after); the store takes new items afterwards. */
  clear(): void {
    const held = this.held;
    this.held = [];
    let failure: { error: unknown } | null = null;
    for (const item of held) {
      try {
        item.dispose();
      } catch (error) {
        failure ??= { error };
      }
    }
    if (failure !== null) throw failure.error;
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.clear();
  }
}
