// One automatic-captions run: the sound cut into parts, each part heard by the account, the heard
// text aligned with its timed words, all of it in sequence seconds.

import type { Fps } from '../../model/document/project';
import type { SecondsWord } from '../../model/captions/captionClips';
import { placeRecognised, type RecognisedPart } from '../../model/captions/recognisedParts';
import { NO_SOUND, noTimes, type Progress } from '../../model/captions/autoCaptionTexts';
import type { CaptionSoundPlan } from '../../model/captions/soundParts';
import type { SoundEntry } from '../../model/plan/mediaPlan';
import type { CaptionAccount, CaptionsService, PartsRequest } from './speechClient';

/** A failure whose message is the sentence the user sees. */
export class CaptionRunError extends Error {
  override readonly name = 'CaptionRunError';
}

export interface AutoCaptionsRun {
  readonly service: CaptionsService;
  readonly fps: Fps;
  readonly plan: CaptionSoundPlan<SoundEntry>;
  readonly account: CaptionAccount;
  readonly language: string;
  readonly media: PartsRequest['media'];
  readonly lookup: PartsRequest['lookup'];
  readonly signal: AbortSignal;
  readonly onProgress?: (progress: Progress) => void;
}

export interface HeardSound {
  readonly words: SecondsWord[];
  readonly seconds: number;
}

export async function hearSound(run: AutoCaptionsRun): Promise<HeardSound> {
  const { service, fps, plan, account, signal } = run;
  if (plan.spans.length === 0) throw new CaptionRunError(NO_SOUND);
  const perSecond = fps.numerator / fps.denominator;
  const total = plan.seconds;
  let mixed = 0;
  let heard = 0;
  const report = (stage: Progress['stage']) => run.onProgress?.({ stage, mixed, heard, total });
  const parts: RecognisedPart[] = [];
  report('mixing');
  try {
    let index = 0;
    const cut = service.parts({
      fps, segments: plan.segments, spans: plan.spans, media: run.media, lookup: run.lookup, signal, partSeconds: account.partSeconds,
      onMixed: (frames) => {
        mixed += frames / perSecond;
        report('mixing');
      },
    });
    for await (const part of cut) {
      signal.throwIfAborted();
      report('listening');
      const answer = await service.recognise(account.id, part, index, signal, run.language);
      signal.throwIfAborted();
      if (answer.text.trim() !== '' && answer.words.length === 0) throw new CaptionRunError(noTimes(account.title));
      parts.push({ offset: part.from / perSecond, text: answer.text, words: answer.words });
      heard += part.seconds;
      index += 1;
      report('mixing');
    }
  } finally {
    await service.finish(account.id).catch(() => {});
  }
  return { words: placeRecognised(parts), seconds: total };
}
