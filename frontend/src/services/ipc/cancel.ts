// Pairs a cancellable call with its cancel command.

export interface CancellableCall<T> {
  signal?: AbortSignal;
  /** Starts the native work. */
  call: () => Promise<T>;
  /** Sends the family's cancel or stop command; its own failure is ignored. */
  cancel?: () => Promise<unknown>;
  /** Reject with the abort reason at once (true), or keep waiting for the native answer (false). */
  rejectOnAbort: boolean;
}

export function withCancel<T>({ signal, call, cancel, rejectOnAbort }: CancellableCall<T>): Promise<T> {
  if (signal?.aborted) return Promise.reject(signal.reason);
  const pending = call();
  if (!signal) return pending;
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => {
      cancel?.().catch(() => {});
      if (rejectOnAbort) reject(signal.reason);
    };
    signal.addEventListener('abort', onAbort, { once: true });
    pending.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (reason) => {
        signal.removeEventListener('abort', onAbort);
        reject(reason);
      },
    );
  });
}
