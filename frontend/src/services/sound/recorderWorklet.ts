// The audio-thread side of the microphone recorder, registered as "durira-recorder": collects the first
// input channel into blocks of 4096 samples and posts each full block; "stop" posts the partial block, then
// "stop", and ends.

declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}
declare function registerProcessor(name: string, processor: new () => AudioWorkletProcessor): void;

const BLOCK = 4096;

class RecorderWorklet extends AudioWorkletProcessor {
  private block = new Float32Array(BLOCK);
  private filled = 0;
  private stopped = false;

  constructor() {
    super();
    this.port.onmessage = (event: MessageEvent) => {
      if (event.data !== 'stop' || this.stopped) return;
      this.stopped = true;
      if (this.filled > 0) this.post(this.block.slice(0, this.filled));
      this.port.postMessage('stop');
    };
  }

  process(inputs: Float32Array[][]): boolean {
    if (this.stopped) return false;
    const channel = inputs[0]?.[0];
    if (channel === undefined) return true;
    for (let i = 0; i < channel.length; i++) {
      this.block[this.filled++] = channel[i];
      if (this.filled === BLOCK) {
        this.post(this.block);
        this.block = new Float32Array(BLOCK);
        this.filled = 0;
      }
    }
    return true;
  }

  private post(block: Float32Array): void {
    this.port.postMessage(block, [block.buffer]);
  }
}

registerProcessor('durira-recorder', RecorderWorklet);
