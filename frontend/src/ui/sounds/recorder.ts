// The recorder's steps: open the microphone, count in, write the take as it comes, and on stop keep it
// and place it at the take's start frame. One recorder a Record tab; every ending returns it to idle.
import { durationText, cannotBegin, cannotKeep, MICROPHONE_LOST, microphoneFailure, nextTakeName, NOT_PLACED, NOTHING_RECORDED, takeLength } from '../../model/sound/recording';
import { timecode } from '../../model/timeline/timecode';
import type { MediaRef } from '../../model/document/project';
import type { Capture } from '../../services/sound/microphone';
import { RecordingTake } from '../../services/sound/recordingTake';
import type { EditorProject } from '../../services/project/editorProject';
import type { Placed } from './placeAtPlayhead';

export type RecorderState = 'idle' | 'opening' | 'counting' | 'recording' | 'saving';

export interface RecorderHooks {
  session(): EditorProject | null;
  open(deviceId: string | null): Promise<Capture>;
  playhead(): number;
  play(on: boolean): void;
  place(session: EditorProject, media: MediaRef, frame: number, length: number): Placed | null;
  onChange(): void;
  wait(ms: number): Promise<void>;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export class Recorder {
  state: RecorderState = 'idle';
  count = 0;
  message: string | null = null;
  private capture: Capture | null = null;
  private take: RecordingTake<MediaRef> | null = null;
  private stopping = false;
  private played = false;
  private startFrame = 0;
  private lost = false;

  constructor(private readonly hooks: RecorderHooks) {}

  get seconds(): number {
    return this.take?.seconds ?? 0;
  }

  level(): number {
    return this.capture?.level() ?? 0;
  }

  private set(state: RecorderState, message: string | null = this.message): void {
    this.state = state;
    this.message = message;
    this.hooks.onChange();
  }

  async start(deviceId: string | null, countIn: boolean, playAlong: boolean): Promise<void> {
    const session = this.hooks.session();
    if (session === null || this.state !== 'idle') return;
    this.stopping = false;
    this.lost = false;
    this.set('opening', null);
    let capture: Capture;
    try {
      capture = await this.hooks.open(deviceId);
    } catch (error) {
      this.set('idle', `${microphoneFailure(error)}.`);
      return;
    }
    this.capture = capture;
    if (countIn) {
      this.set('counting');
      for (const n of [3, 2, 1]) {
        if (this.stopping) break;
        this.count = n;
        this.hooks.onChange();
        await this.hooks.wait(1000);
      }
      if (this.stopping) return this.finish();
    }
    try {
      this.take = await RecordingTake.begin(session, nextTakeName(session.project.media), capture.rate, capture.latency);
    } catch (error) {
      capture.close();
      this.capture = null;
      this.set('idle', cannotBegin(errorText(error)));
      return;
    }
    if (this.stopping) {
      await this.take.discard();
      this.take = null;
      return this.finish();
    }
    this.startFrame = this.hooks.playhead();
    const take = this.take;
    capture.onBlock((block) => take.push(block));
    capture.onEnded(() => {
      this.lost = true;
      void this.stop();
    });
    if (playAlong) {
      this.played = true;
      this.hooks.play(true);
    }
    this.set('recording');
  }

  /** Stop: from counting (no take) or recording (the take is kept); ignored otherwise. */
  async stop(): Promise<void> {
    if (this.state === 'counting') {
      this.stopping = true;
      return;
    }
    if (this.state !== 'recording') return;
    await this.finish();
  }

  private async finish(): Promise<void> {
    if (this.played) this.hooks.play(false);
    this.played = false;
    this.set('saving');
    const capture = this.capture;
    const take = this.take;
    this.capture = null;
    this.take = null;
    if (capture !== null) {
      await capture.stop();
      capture.close();
    }
    const kept = take === null ? null : await this.keep(take);
    this.set('idle', this.lost && kept !== null ? `${MICROPHONE_LOST} ${kept}` : kept);
  }

  private async keep(take: RecordingTake<MediaRef>): Promise<string | null> {
    try {
      const { media, seconds } = await take.end();
      if (media === null && seconds === 0) return null;
      const session = this.hooks.session();
      if (media === null || session === null) return NOTHING_RECORDED;
      const fps = session.sequence.fps.numerator / session.sequence.fps.denominator;
      const placed = this.hooks.place(session, media, this.startFrame, takeLength(seconds, media.durationSeconds, fps));
      if (placed === null) return NOT_PLACED;
      const on = placed.trackName === '' ? '' : ` on ${placed.trackName}`;
      return `Recorded ${durationText(seconds)} at ${timecode(this.startFrame, fps)}${on}.`;
    } catch (error) {
      return cannotKeep(errorText(error));
    }
  }
}
