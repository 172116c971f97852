// Reading the rejections of native commands and showing native sentences to the user.

/** A failure told apart by its code: a native `CodedError`, or "ipc" for anything else. */
export interface Coded {
  code: string;
  message: string;
}

export const IPC_CODE = 'ipc';
export const SOMETHING_WENT_WRONG = 'Something went wrong.';

/** A rejection value as text: a string unchanged, anything else as its JSON or plain text. */
export function rejectionText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'object' && reason !== null) {
    try {
      const json = JSON.stringify(reason);
      if (typeof json === 'string') return json;
    } catch {
      // fall through to the plain text
    }
  }
  return String(reason);
}

/** An object with a text `code` and a text `message` keeps both; anything else gets the code "ipc". */
export function readCoded(reason: unknown): Coded {
  if (typeof reason === 'object' && reason !== null) {
    const { code, message } = reason as { code?: unknown; message?: unknown };
    if (typeof code === 'string' && typeof message === 'string') return { code, message };
  }
  return { code: IPC_CODE, message: rejectionText(reason) };
}

/** The error kind of command families whose failures carry a code. */
export class CodedFailure extends Error {
  readonly code: string;
  constructor(coded: Coded, name = 'CodedFailure') {
    super(coded.message);
    this.name = name;
    this.code = coded.code;
  }
}

/** The text of a sentence-failing command's rejection, or the family's own sentence when it is not text. */
export function readSentence(reason: unknown, fallback: string): string {
  return typeof reason === 'string' ? reason : fallback;
}

/** What the page shows of any failure: an error's message, or the value as text. */
export function errorMessage(reason: unknown): string {
  if (typeof reason === 'object' && reason !== null && typeof (reason as { message?: unknown }).message === 'string') {
    return (reason as { message: string }).message;
  }
  return rejectionText(reason);
}

/** A native sentence as the user sees it: capital first letter, final full stop. */
export function asSentence(text: string): string {
  const trimmed = text.trim();
  if (trimmed === '') return SOMETHING_WENT_WRONG;
  const first = String.fromCodePoint(trimmed.codePointAt(0)!);
  const sentence = first.toUpperCase() + trimmed.slice(first.length);
  return /[.!?]$/.test(sentence) ? sentence : `${sentence}.`;
}
