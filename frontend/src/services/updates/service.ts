// The update store's only way to the native side: the four update commands, each failure read as an
// `UpdateFailure`.
import { Channel, invoke } from '../ipc/client';
import type { UpdateOffer, UpdateStatus } from '../ipc/commands';
import { CodedFailure, readCoded } from '../ipc/errors';
import type { UpdateChannel } from '../preferences/preferences';

export type { UpdateOffer, UpdateStatus };

/** The error kind of the update commands. */
export class UpdateFailure extends CodedFailure {
  constructor(coded: { code: string; message: string }) {
    super(coded, 'UpdateFailure');
  }
}

/** An `UpdateFailure` stays as it is; anything else is read by its code and message, or gets "ipc". */
export function toUpdateFailure(reason: unknown): UpdateFailure {
  return reason instanceof UpdateFailure ? reason : new UpdateFailure(readCoded(reason));
}

export interface UpdateService {
  status(): Promise<UpdateStatus>;
  check(channel: UpdateChannel): Promise<UpdateOffer | null>;
  download(onProgress: (fraction: number) => void): Promise<void>;
  install(): Promise<void>;
}

/** An answer without a text `version` offers nothing. */
export function readOffer(answer: unknown): UpdateOffer | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { version, notes, required } = answer as Record<string, unknown>;
  if (typeof version !== 'string') return null;
  return { version, notes: typeof notes === 'string' ? notes : null, required: required === true };
}

const failing = <T>(call: Promise<T>): Promise<T> =>
  call.catch((reason: unknown) => {
    throw toUpdateFailure(reason);
  });

export const nativeUpdateService: UpdateService = {
  status: () => failing(invoke('update_status')),
  check: (channel) => failing(invoke('update_check', { channel })).then(readOffer),
  download: (onProgress) =>
    failing(
      invoke('update_download', {
        progress: new Channel<unknown>((message) => {
          if (typeof message === 'number') onProgress(message);
        }),
      }),
    ).then(() => undefined),
  install: () => failing(invoke('update_install')).then(() => undefined),
};
