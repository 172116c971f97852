// Making a narration take: the script spoken by a voice on this computer or an account's voice, heard
// back at 16 kHz by the recognition host, judged against the script (a provider take that fails is made
// once more), its stray words cut out, and the take kept as a WAV in the project.

import { newMediaClip, newSequence, newTrack, type MediaRef } from '../../model/document/project';
import { mediaLength } from '../../model/timeline/addMedia';
import { partWav, SPEECH_RATE } from '../../model/captions/soundParts';
import { spokenSeconds } from '../../model/studio/script';
import { checkTake, extraPhrases, type Take, type TakeCheck } from '../../model/studio/take';
import { cutSpans, readTakeWav, resampledLength, resampleLinear, shiftWords, type HeardWord } from '../../model/studio/takeSound';
import { hearSound } from '../captions/autoCaptions';
import { soundPlanOf } from '../captions/soundPlanOf';
import type { CaptionAccount, CaptionsService } from '../captions/speechClient';
import { keepMadeBytes, type MadeMediaProject } from '../media/madeMedia';
import type { EditorProject } from '../project/editorProject';
import type { LocalVoiceClient } from '../voice/localVoice';
import type { StudioHost } from './host';
import type { RecognitionHost } from './recognitionHost';

export const NO_LOCAL_VOICES = 'the voices on this computer are not here';
export const NOT_KEPT = 'the voice could not be kept in the project';
export const RECORDING_GONE = 'that sound is no longer in the project';

/** The voice a take is made with: one on this computer or an account's. */
export type TakeVoice =
  | { readonly kind: 'local'; readonly voice: string }
  | { readonly kind: 'account'; readonly account: string; readonly voice: string; readonly wordsPerMinute?: number };

export type TakeStage = 'speaking' | 'hearing' | 'again' | 'keeping';

export interface MakeTakeRequest {
  readonly studioHost: Pick<StudioHost, 'speak'>;
  readonly recognitionHost: Pick<RecognitionHost, 'recognise' | 'finish'>;
  readonly project: MadeMediaProject<MediaRef>;
  readonly script: string;
  readonly voice: TakeVoice;
  readonly localVoice?: LocalVoiceClient | null;
  /** The recognition account that hears the take. */
  readonly hearing: string;
  /** The kept file's name, "Story voice.wav" for the Story. */
  readonly fileName: string;
  readonly language?: string;
  readonly onStage?: (stage: TakeStage) => void;
  readonly onProgress?: (share: number) => void;
  readonly signal?: AbortSignal;
}

interface Try {
  readonly samples: Float32Array;
  readonly rate: number;
  readonly words: HeardWord[];
  readonly check: TakeCheck;
  readonly guessed: readonly string[];
}

/** The samples at 16 kHz, through an offline audio context or, failing that, by linear interpolation. */
export async function toSpeechRate(samples: Float32Array, rate: number): Promise<Float32Array> {
  if (rate === SPEECH_RATE) return samples;
  try {
    const context = new OfflineAudioContext(1, resampledLength(samples.length, rate, SPEECH_RATE), SPEECH_RATE);
    const buffer = context.createBuffer(1, samples.length, rate);
    buffer.copyToChannel(samples as Float32Array<ArrayBuffer>, 0);
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start();
    return (await context.startRendering()).getChannelData(0).slice();
  } catch {
    return resampleLinear(samples, rate, SPEECH_RATE);
  }
}

/** The seconds the script should take: an account voice's own pace when it has one, else the spoken estimate. */
function expectedSeconds(script: string, voice: TakeVoice, language: string): number {
  if (voice.kind === 'account' && voice.wordsPerMinute !== undefined && voice.wordsPerMinute > 0) {
    const words = script.split(/\s+/u).filter((w) => w !== '').length;
    return (words / voice.wordsPerMinute) * 60;
  }
  return spokenSeconds(script, language);
}

async function speak(request: MakeTakeRequest): Promise<{ wav: Uint8Array; guessed: readonly string[] }> {
  const { voice, script, signal } = request;
  if (voice.kind === 'local') {
    const client = request.localVoice;
    if (!client) throw new Error(NO_LOCAL_VOICES);
    try {
      const take = await client.speak({ text: script, voice: voice.voice }, request.onProgress, signal);
      return { wav: take.wav, guessed: take.guessed };
    } finally {
      await client.rest().catch(() => undefined);
    }
  }
  const spoken = await request.studioHost.speak(voice.account, { text: script, voice: voice.voice, stage: 'story.voice', signal });
  return { wav: spoken.audio, guessed: [] };
}

async function oneTry(request: MakeTakeRequest, language: string, expected: number): Promise<Try> {
  const { signal } = request;
  request.onStage?.('speaking');
  const { wav, guessed } = await speak(request);
  signal?.throwIfAborted();
  const { samples, rate } = readTakeWav(wav);
  const seconds = samples.length / rate;
  request.onStage?.('hearing');
  const heardWav = partWav(await toSpeechRate(samples, rate), SPEECH_RATE);
  signal?.throwIfAborted();
  const answer = await request.recognitionHost.recognise(request.hearing, { from: 0, to: 0, seconds, wav: heardWav }, 0, signal, language);
  signal?.throwIfAborted();
  const words = answer.words.map((w) => ({ word: w.text, start: w.start, end: w.end }));
  return { samples, rate, words, guessed, check: checkTake({ script: request.script, words, seconds, language, expectedSeconds: expected }) };
}

/** Keep the second try when it alone is good, or when both or neither are and it heard more. */
function better(first: Try, second: Try): Try {
  const good = (t: Try) => t.check.verdict === 'good';
  if (good(first) !== good(second)) return good(second) ? second : first;
  return second.check.heard > first.check.heard ? second : first;
}

export async function makeTake(request: MakeTakeRequest): Promise<Take> {
  const language = request.language ?? 'en';
  const { signal } = request;
  try {
    const expected = expectedSeconds(request.script, request.voice, language);
    let kept = await oneTry(request, language, expected);
    let tries: 1 | 2 = 1;
    if (kept.check.verdict !== 'good' && request.voice.kind !== 'local') {
      request.onStage?.('again');
      kept = better(kept, await oneTry(request, language, expected));
      tries = 2;
    }
    signal?.throwIfAborted();
    request.onStage?.('keeping');
    const { phantoms } = kept.check;
    const cut = cutSpans(kept.samples, kept.rate, phantoms);
    const words = phantoms.length > 0 ? shiftWords(kept.words, phantoms) : kept.words;
    const media = await keepMadeBytes(request.project, request.fileName, partWav(cut.samples, kept.rate));
    if (media === null) throw new Error(NOT_KEPT);
    return {
      mediaId: media.id,
      seconds: kept.check.seconds - cut.removedSeconds,
      words,
      verdict: kept.check.verdict,
      heard: kept.check.heard,
      expectedSeconds: kept.check.expectedSeconds,
      cutSeconds: cut.removedSeconds,
      tries,
      ...(kept.guessed.length > 0 ? { guessed: [...kept.guessed] } : {}),
    };
  } finally {
    await request.recognitionHost.finish(request.hearing).catch(() => undefined);
  }
}

export interface HearRecordingRequest {
  readonly recognitionHost: Pick<RecognitionHost, 'parts' | 'recognise' | 'finish'>;
  readonly project: EditorProject;
  readonly script: string;
  readonly mediaId: string;
  readonly hearing: CaptionAccount;
  readonly signal: AbortSignal;
}

/** The user's own recording heard and judged as a take: the whole sound on a one-track sequence. */
export async function hearRecording({ recognitionHost, project, script, mediaId, hearing, signal }: HearRecordingRequest): Promise<Take> {
  try {
    const media = project.project.media.find((m) => m.id === mediaId);
    if (media === undefined) throw new Error(RECORDING_GONE);
    const sequence = newSequence(`hear-${mediaId}`);
    const duration = mediaLength(media, sequence.fps.numerator / sequence.fps.denominator);
    const clip = newMediaClip({ id: `hear-${mediaId}-clip`, start: 0, duration, mediaId, stream: 'audio' });
    const voice = { ...newTrack(`hear-${mediaId}-track`, 'audio', 'Voice'), clips: [clip] };
    const alone = { ...sequence, tracks: [voice] };
    const service: Pick<CaptionsService, 'parts' | 'recognise' | 'finish'> = {
      parts: ({ fps, segments, spans, media: reader, lookup, ...options }) => recognitionHost.parts({ sequence: { fps }, segments, spans, media: reader, lookup }, options),
      recognise: (...args) => recognitionHost.recognise(...args),
      finish: (account) => recognitionHost.finish(account),
    };
    const heard = await hearSound({
      service: service as CaptionsService, fps: alone.fps, plan: soundPlanOf(project, alone, null), account: hearing, language: 'en', signal,
      media: project.media, lookup: (id) => project.project.media.find((m) => m.id === id),
    });
    const words = heard.words.map((w) => ({ word: w.text, start: w.start, end: w.end }));
    const seconds = media.durationSeconds ?? heard.seconds ?? 0;
    const check = checkTake({ script, words, seconds, language: 'en' });
    const extra = extraPhrases(script, words);
    return {
      mediaId, seconds, words, verdict: check.verdict, heard: check.heard, expectedSeconds: check.expectedSeconds, cutSeconds: 0, tries: 1,
      ...(extra.length > 0 ? { extra } : {}),
    };
  } finally {
    await recognitionHost.finish(hearing.id).catch(() => undefined);
  }
}
