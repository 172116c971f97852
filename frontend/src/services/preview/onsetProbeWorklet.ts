// The audio-thread side of sync recording, registered as "durira-onset-probe": passes its input through
// and posts the context time of each sound onset in the first channel.

import { OnsetDetector } from '../../model/preview/onsets';

declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}
declare function registerProcessor(name: string, processor: new () => AudioWorkletProcessor): void;
declare const sampleRate: number;
declare const currentFrame: number;

class OnsetProbe extends AudioWorkletProcessor {
  private readonly detector = new OnsetDetector(sampleRate);

  process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean {
    const input = inputs[0] ?? [];
    const output = outputs[0] ?? [];
    for (let c = 0; c < output.length; c++) {
      const from = input[c] ?? input[0];
      if (from === undefined) output[c].fill(0);
      else output[c].set(from);
    }
    for (const at of this.detector.feed(input[0] ?? null, currentFrame)) this.port.postMessage(at);
    return true;
  }
}

registerProcessor('durira-onset-probe', OnsetProbe);
