// Makes sound-chain nodes for an audio context: the worklet module is added once per context and the load
// shared; a failed load is forgotten so the next request tries again.

import { SOUND_CHAIN_PROCESSOR, type SoundChain } from '../../model/sound/soundChain';

/** Where the page serves the worklet module (a fixed name, see vite.config.ts). */
export const SOUND_CHAIN_MODULE = '/assets/durira-sound-chain.js';

export interface ChainNode {
  readonly input: AudioNode;
  readonly output: AudioNode;
  disconnect(): void;
}

const loads = new WeakMap<BaseAudioContext, Promise<void>>();

function loadModule(context: BaseAudioContext, url: string): Promise<void> {
  let load = loads.get(context);
  if (load === undefined) {
    load = context.audioWorklet.addModule(url);
    loads.set(context, load);
    load.catch(() => {
      if (loads.get(context) === load) loads.delete(context);
    });
  }
  return load;
}

/** A "durira-sound-chain" node with the settings; rejects when the worklet cannot be loaded or made. */
export async function makeChainNode(context: BaseAudioContext, settings: SoundChain, url = SOUND_CHAIN_MODULE): Promise<ChainNode> {
  await loadModule(context, url);
  const node = new AudioWorkletNode(context, SOUND_CHAIN_PROCESSOR, {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    channelCount: 2,
    channelCountMode: 'explicit',
    channelInterpretation: 'speakers',
    processorOptions: { settings },
  });
  return {
    input: node,
    output: node,
    disconnect() {
      node.port.postMessage('stop');
      node.disconnect();
    },
  };
}
