// The page's side of the answer worker: calls handed to it are sent from the worker, which reads each answer into
// memory of its own and hands a byte answer's buffer over without a copy.
import AnswerWorker from './answerWorker?worker&inline';
import type { Exchange } from './answers';

export interface AnswerRequest {
  readonly id: number;
  readonly url: string;
  readonly init: RequestInit;
}

export type AnswerReply = { readonly id: number; readonly exchange: Exchange } | { readonly id: number; readonly thrown: unknown };

export type ExchangeRunner = (url: string, init: RequestInit) => Promise<Exchange>;

interface Waiting {
  readonly request: AnswerRequest;
  readonly resolve: (exchange: Exchange) => void;
  readonly reject: (reason: unknown) => void;
}

/** How many answers the worker has read; the benchmarks show it, so the worker's path is the one they measure. */
export const answersReadOffThread = { count: 0 };

/**
 * Runs exchanges in one worker, made on first use, with relative addresses taken against the page's; null where
 * there are no workers (Node). Where the worker cannot be made or stops, its calls and the later ones run `here`,
 * on the main thread: the same exchange, so the same bytes and the same failures.
 */
export function answerWorker(here: ExchangeRunner): ExchangeRunner | null {
  if (typeof Worker === 'undefined') return null;
  let worker: Worker | null | undefined;
  let nextId = 0;
  const waiting = new Map<number, Waiting>();
  const start = (): Worker | null => {
    try {
      worker = new AnswerWorker();
    } catch {
      return (worker = null);
    }
    worker.onmessage = ({ data }: MessageEvent<AnswerReply>) => {
      const call = waiting.get(data.id);
      if (call === undefined) return;
      waiting.delete(data.id);
      if ('exchange' in data) {
        answersReadOffThread.count += 1;
        call.resolve(data.exchange);
      } else call.reject(data.thrown);
    };
    worker.onerror = () => {
      worker?.terminate();
      worker = null;
      const left = [...waiting.values()];
      waiting.clear();
      for (const { request, resolve, reject } of left) here(request.url, request.init).then(resolve, reject);
    };
    return worker;
  };
  return (url, init) => {
    const target = worker === undefined ? start() : worker;
    if (target === null) return here(url, init);
    const request: AnswerRequest = { id: nextId++, url: new URL(url, location.href).href, init };
    return new Promise<Exchange>((resolve, reject) => {
      waiting.set(request.id, { request, resolve, reject });
      target.postMessage(request);
    });
  };
}
