// The sound-effect worker: synthesises one effect a message, in arrival order, and transfers its samples.
import { synthesise } from '../../model/sound/soundEffects';

export interface SynthRequest {
  readonly id: number;
  readonly key: string;
  readonly seed: number;
}

export type SynthAnswer =
  | { readonly id: number; readonly left: Float32Array; readonly right: Float32Array; readonly peaks: number[] }
  | { readonly id: number; readonly error: string };

const scope = self as unknown as { onmessage: ((event: MessageEvent<SynthRequest>) => void) | null; postMessage(message: SynthAnswer, transfer: Transferable[]): void };

scope.onmessage = ({ data: { id, key, seed } }) => {
  try {
    const { left, right, peaks } = synthesise(key, seed);
    scope.postMessage({ id, left, right, peaks }, [left.buffer, right.buffer]);
  } catch (error) {
    scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) }, []);
  }
};
