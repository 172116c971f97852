// The answer worker: sends each call it is handed and reads its answer here, then transfers a byte answer's buffer
// to the page, so the page's main thread neither reads the body nor first writes its fresh memory.
import { exchange } from './answers';
import type { AnswerReply, AnswerRequest } from './offThread';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<AnswerRequest>) => void) | null;
  postMessage(message: AnswerReply, transfer: Transferable[]): void;
};

const reply = (message: AnswerReply, transfer: Transferable[] = []) => {
  try {
    scope.postMessage(message, transfer);
  } catch {
    // A failure that cannot be cloned goes over as its text.
    scope.postMessage({ id: message.id, thrown: String('thrown' in message ? message.thrown : 'the answer could not be handed over') }, []);
  }
};

scope.onmessage = ({ data: { id, url, init } }) => {
  exchange((to, how) => fetch(to, how), url, init).then(
    (done) => reply({ id, exchange: done }, done.answer instanceof Uint8Array ? [done.answer.buffer] : []),
    (thrown: unknown) => reply({ id, thrown }),
  );
};
