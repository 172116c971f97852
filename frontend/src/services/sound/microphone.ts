// The microphone as the recorder uses it: armed on the native side, opened without voice processing,
// its samples handed over in blocks by the "durira-recorder" worklet, its level read from an analyser.

import { Emitter } from '../../base/lifecycle';
import { DEFAULT_MICROPHONE, RECORDER_PROCESSOR } from '../../model/sound/recording';
import { invoke } from '../ipc/client';

export const RECORDER_MODULE = '/assets/durira-recorder.js';
const STOP_WAIT_MS = 500;

export interface Capture {
  readonly rate: number;
  /** Seconds of input latency the track reports, 0 when none. */
  readonly latency: number;
  onBlock(listener: (block: Float32Array) => void): void;
  /** The microphone went away (unplugged, or taken by the system) while open. */
  onEnded(listener: () => void): void;
  level(): number;
  stop(): Promise<void>;
  close(): void;
}

export interface MicrophoneChoice {
  readonly id: string;
  readonly name: string;
}

export async function openMicrophone(deviceId: string | null): Promise<Capture> {
  await invoke('microphone_arm');
  const stream = await navigator.mediaDevices.getUserMedia({
    audio: {
      ...(deviceId === null ? {} : { deviceId: { exact: deviceId } }),
      echoCancellation: false,
      noiseSuppression: false,
      autoGainControl: false,
    },
  });
  const context = new AudioContext({ latencyHint: 'interactive' });
  try {
    await context.audioWorklet.addModule(RECORDER_MODULE);
  } catch (error) {
    stream.getTracks().forEach((t) => t.stop());
    await context.close().catch(() => undefined);
    throw error;
  }
  const source = context.createMediaStreamSource(stream);
  const recorder = new AudioWorkletNode(context, RECORDER_PROCESSOR, {
    numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1], channelCount: 1, channelCountMode: 'explicit', channelInterpretation: 'speakers',
  });
  const analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  const silent = context.createGain();
  silent.gain.value = 0;
  source.connect(recorder);
  source.connect(analyser);
  recorder.connect(silent).connect(context.destination);
  const blocks = new Emitter<Float32Array>();
  let stopped: (() => void) | null = null;
  recorder.port.onmessage = (event: MessageEvent) => {
    if (event.data === 'stop') stopped?.();
    else if (event.data instanceof Float32Array) blocks.fire(event.data);
  };
  const settings = stream.getAudioTracks()[0]?.getSettings() as MediaTrackSettings & { latency?: number };
  const samples = new Float32Array(analyser.fftSize);
  return {
    rate: context.sampleRate,
    latency: typeof settings?.latency === 'number' ? settings.latency : 0,
    onBlock: (listener) => void blocks.event(listener),
    onEnded: (listener) => stream.getAudioTracks().forEach((t) => t.addEventListener('ended', listener, { once: true })),
    level: () => {
      analyser.getFloatTimeDomainData(samples);
      let peak = 0;
      for (const x of samples) peak = Math.max(peak, Math.abs(x));
      return Math.min(1, peak);
    },
    stop: () => new Promise<void>((resolve) => {
      stopped = resolve;
      recorder.port.postMessage('stop');
      setTimeout(resolve, STOP_WAIT_MS);
    }),
    close: () => {
      stream.getTracks().forEach((t) => t.stop());
      source.disconnect();
      recorder.disconnect();
      analyser.disconnect();
      silent.disconnect();
      void context.close().catch(() => undefined);
    },
  };
}

/** The audio inputs with a device id, after the system default. */
export async function microphoneChoices(): Promise<MicrophoneChoice[]> {
  const devices = await navigator.mediaDevices.enumerateDevices().catch(() => []);
  const inputs = devices.filter((d) => d.kind === 'audioinput' && d.deviceId !== '');
  return [{ id: '', name: DEFAULT_MICROPHONE }, ...inputs.map((d, i) => ({ id: d.deviceId, name: d.label || `Microphone ${i + 1}` }))];
}
