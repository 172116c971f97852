// Sync recording for the preview's automation hooks: the onset probe sits between the sound engine's
// master output and the speakers while the painted frames are noted with the times they were painted for.

export const ONSET_PROBE_MODULE = '/assets/durira-onset-probe.js';
const ONSET_PROBE = 'durira-onset-probe';

export interface SyncRecord {
  /** Audio context seconds of each sound onset heard. */
  readonly onsets: number[];
  /** Each change of the painted frame, with the time it was painted for. */
  readonly frames: { frame: number; at: number }[];
}

export class SyncRecorder {
  private probe: AudioWorkletNode | null = null;
  private onsets: number[] = [];
  private frames: { frame: number; at: number }[] = [];
  private last: number | null = null;
  private recording = false;

  constructor(
    private readonly context: AudioContext | null,
    private readonly master: AudioNode | null,
  ) {}

  async start(): Promise<void> {
    const { context, master } = this;
    if (context === null || master === null) throw new Error('the preview has no sound to record');
    this.stop();
    await context.audioWorklet.addModule(ONSET_PROBE_MODULE);
    const probe = new AudioWorkletNode(context, ONSET_PROBE, { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2] });
    probe.port.onmessage = (event: MessageEvent<number>) => this.onsets.push(event.data);
    master.disconnect(context.destination);
    master.connect(probe);
    probe.connect(context.destination);
    this.probe = probe;
    this.onsets = [];
    this.frames = [];
    this.last = null;
    this.recording = true;
  }

  /** A paint of `frame` for the clock time `at`. */
  painted(frame: number, at: number): void {
    if (!this.recording || frame === this.last) return;
    this.last = frame;
    this.frames.push({ frame, at });
  }

  stop(): SyncRecord {
    const record = { onsets: this.onsets, frames: this.frames };
    this.recording = false;
    const probe = this.probe;
    if (probe !== null && this.context !== null && this.master !== null) {
      probe.port.onmessage = null;
      this.master.disconnect(probe);
      probe.disconnect();
      this.master.connect(this.context.destination);
    }
    this.probe = null;
    return record;
  }
}
