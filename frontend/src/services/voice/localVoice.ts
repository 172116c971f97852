// The local voice client: the voice pack's status and download, takes made by the voice worker
// (`voice_speak`, its binary answer decoded), stopping and resting the worker, and playing a take.
import { createContext, useContext } from 'react';
import { Channel, invoke as nativeInvoke } from '../ipc/client';
import type { DownloadProgress } from '../ipc/commands';
import { CodedFailure, readCoded } from '../ipc/errors';

/** The error kind of the speech and voice clients. */
export class SpeechFailure extends CodedFailure {
  constructor(coded: { code: string; message: string }) {
    super(coded, 'SpeechFailure');
  }
}

export function toSpeechFailure(reason: unknown): SpeechFailure {
  return reason instanceof SpeechFailure ? reason : new SpeechFailure(readCoded(reason));
}

export interface PackStatus {
  runtime: boolean;
  bytes: number;
  held: number;
  ready: boolean;
}

export interface Take {
  wav: Uint8Array;
  seconds: number;
  guessed: string[];
}

export interface SpeakRequest {
  text: string;
  voice: string;
  speed?: number;
}

export interface Playing {
  done: Promise<void>;
  stop(): void;
}

export interface LocalVoiceClient {
  status(): Promise<PackStatus>;
  download(onProgress: (held: number, total: number) => void, signal?: AbortSignal): Promise<void>;
  speak(request: SpeakRequest, onProgress?: (share: number) => void, signal?: AbortSignal): Promise<Take>;
  end(): Promise<void>;
  rest(): Promise<void>;
  play(wav: Uint8Array): Playing;
}

/** The take answer: a u32 little-endian length, that many bytes of JSON facts, then the WAV. */
export function decodeTake(answer: Uint8Array): Take {
  if (answer.length < 4) throw new SpeechFailure({ code: 'worker', message: 'the take came back empty' });
  const n = new DataView(answer.buffer, answer.byteOffset, answer.byteLength).getUint32(0, true);
  if (4 + n > answer.length) throw new SpeechFailure({ code: 'worker', message: 'the take came back cut short' });
  const facts = JSON.parse(new TextDecoder().decode(answer.subarray(4, 4 + n))) as { seconds?: unknown; guessed?: unknown };
  const guessed = Array.isArray(facts?.guessed) ? facts.guessed.filter((g): g is string => typeof g === 'string') : [];
  const seconds = typeof facts?.seconds === 'number' ? facts.seconds : 0;
  return { wav: answer.slice(4 + n), seconds, guessed };
}

type Invoke = typeof nativeInvoke;

/** Plays WAV bytes through an audio element; the object URL is released once playing ends. */
export function playWav(wav: Uint8Array): Playing {
  const url = URL.createObjectURL(new Blob([wav as BlobPart], { type: 'audio/wav' }));
  const audio = new Audio(url);
  let finish = () => {};
  const done = new Promise<void>((resolve) => {
    finish = () => {
      audio.onended = audio.onerror = null;
      URL.revokeObjectURL(url);
      resolve();
    };
  });
  audio.onended = () => finish();
  audio.onerror = () => finish();
  audio.play().catch(() => finish());
  return {
    done,
    stop() {
      audio.pause();
      finish();
    },
  };
}

export function createLocalVoiceClient(invoke: Invoke = nativeInvoke, play: (wav: Uint8Array) => Playing = playWav): LocalVoiceClient {
  const failing = <T>(call: Promise<T>): Promise<T> =>
    call.catch((reason: unknown) => {
      throw toSpeechFailure(reason);
    });
  return {
    status: () =>
      failing(invoke('speech_status', { pack: 'voice' })).then((s) => ({
        runtime: s.runtime, bytes: s.packBytes, held: s.packHeld, ready: s.packReady,
      })),
    async download(onProgress, signal) {
      if (signal?.aborted) throw signal.reason;
      const progress = new Channel<DownloadProgress>((message) => onProgress(message.held, message.total));
      const onAbort = () => void invoke('speech_stop_download').catch(() => {});
      signal?.addEventListener('abort', onAbort, { once: true });
      try {
        await invoke('speech_download', { pack: 'voice', progress });
      } catch (reason) {
        if (signal?.aborted) throw signal.reason;
        throw toSpeechFailure(reason);
      } finally {
        signal?.removeEventListener('abort', onAbort);
      }
    },
    speak({ text, voice, speed }, onProgress, signal) {
      if (signal?.aborted) return Promise.reject(signal.reason);
      const progress = new Channel<number>((share) => {
        if (typeof share === 'number') onProgress?.(share);
      });
      const pending = failing(invoke('voice_speak', { text, voice, speed: speed ?? 1, progress })).then(decodeTake);
      if (!signal) return pending;
      return new Promise<Take>((resolve, reject) => {
        const onAbort = () => {
          invoke('voice_end').catch(() => {});
          reject(signal.reason);
        };
        signal.addEventListener('abort', onAbort, { once: true });
        pending.then(
          (take) => {
            signal.removeEventListener('abort', onAbort);
            resolve(take);
          },
          (reason) => {
            signal.removeEventListener('abort', onAbort);
            reject(reason);
          },
        );
      });
    },
    end: () => failing(invoke('voice_end')).then(() => undefined),
    rest: () => failing(invoke('voice_rest')).then(() => undefined),
    play,
  };
}

let shared: LocalVoiceClient | null = null;

/** The page's one client, made on first use. */
export function localVoiceClient(): LocalVoiceClient {
  shared ??= createLocalVoiceClient();
  return shared;
}

/** A test may hand the page's components another client. */
export const LocalVoiceContext = createContext<LocalVoiceClient | null>(null);

export function useLocalVoice(): LocalVoiceClient {
  return useContext(LocalVoiceContext) ?? localVoiceClient();
}
