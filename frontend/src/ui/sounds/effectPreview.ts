// Playing one sound effect at a time through one shared audio context; pressing the playing one stops it.
import { soundEffectSamples } from '../../services/sound/soundEffectSynth';

let shared: AudioContext | null = null;

export class EffectPreview {
  private source: AudioBufferSourceNode | null = null;
  private key: string | null = null;

  constructor(private readonly onPlaying: (key: string | null) => void) {}

  async toggle(key: string): Promise<void> {
    const again = this.key === key;
    this.stop();
    if (again) return;
    this.key = key;
    this.onPlaying(key);
    const { left, right, rate } = await soundEffectSamples(key).catch(() => ({ left: null, right: null, rate: 0 }));
    if (this.key !== key || left === null || right === null) return;
    shared ??= new AudioContext();
    const buffer = shared.createBuffer(2, left.length, rate);
    buffer.copyToChannel(left as Float32Array<ArrayBuffer>, 0);
    buffer.copyToChannel(right as Float32Array<ArrayBuffer>, 1);
    const source = shared.createBufferSource();
    source.buffer = buffer;
    source.connect(shared.destination);
    source.onended = () => {
      if (this.source === source) this.stop();
    };
    this.source = source;
    void shared.resume();
    source.start();
  }

  stop(): void {
    const source = this.source;
    this.source = null;
    if (source !== null) {
      source.onended = null;
      try {
        source.stop();
      } catch {
        // it had not started
      }
      source.disconnect();
    }
    if (this.key !== null) {
      this.key = null;
      this.onPlaying(null);
    }
  }
}
