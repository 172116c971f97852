// The audio-thread side of a clip's sound chain, registered as "durira-sound-chain": copies its input to two
// output channels and runs the chain over them in place; "stop" ends it, any other message is new settings.

import { DEFAULT_CHAIN, SOUND_CHAIN_PROCESSOR, SoundChainProcessor, type SoundChain } from '../../model/sound/soundChain';

declare const sampleRate: number;
declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}
declare function registerProcessor(name: string, processor: new (options: AudioWorkletNodeOptions) => AudioWorkletProcessor): void;

class SoundChainWorklet extends AudioWorkletProcessor {
  private readonly chain: SoundChainProcessor;
  private stopped = false;

  constructor(options: AudioWorkletNodeOptions) {
    super();
    const settings = (options.processorOptions as { settings?: SoundChain } | undefined)?.settings ?? DEFAULT_CHAIN;
    this.chain = new SoundChainProcessor(settings, sampleRate, 2);
    this.port.onmessage = (event: MessageEvent) => {
      if (event.data === 'stop') this.stopped = true;
      else this.chain.update(event.data as SoundChain);
    };
  }

  process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean {
    if (this.stopped) return false;
    const input = inputs[0] ?? [];
    const output = outputs[0];
    output.forEach((channel, k) => {
      const source = input[k] ?? input[0];
      if (source) channel.set(source);
      else channel.fill(0);
    });
    this.chain.process(output);
    return true;
  }
}

registerProcessor(SOUND_CHAIN_PROCESSOR, SoundChainWorklet);
