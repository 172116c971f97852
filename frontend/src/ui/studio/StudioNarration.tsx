// The narration of the studios that read a script aloud: the voice step over the draft, and the take it makes.
import type { Narration, NarrationVoice as Voice } from '../../model/studio/narrationVoice';
import { NO_HEARING, NO_VOICE } from '../../model/studio/story/draft';
import type { Take } from '../../model/studio/take';
import type { EditorProject } from '../../services/project/editorProject';
import type { AccountEntry, StudioHost } from '../../services/studio/host';
import type { RecognitionAccount, RecognitionHost } from '../../services/studio/recognitionHost';
import { hearRecording, makeTake } from '../../services/studio/take';
import type { LocalVoiceClient } from '../../services/voice/localVoice';
import { NarrationVoice, type NarrationVoiceProps } from '../voice/NarrationVoice';
import type { Share } from './useStudioJob';

/** The draft fields the narration reads and changes. */
export interface Narrated {
  voice: Voice | null;
  hear: string | null;
  take: Take | null;
  script: string;
}

export const TAKE_STAGES = {
  speaking: 'The voice is reading the script…',
  hearing: 'Listening to the take…',
  again: 'The take did not pass the check by ear: making it again…',
  keeping: 'Keeping the take in the project…',
} as const;

const narrationOf = (d: Narrated): Narration => ({ voice: d.voice, hear: d.hear ?? '', take: d.take, script: d.script });

interface StepProps<D extends Narrated> extends Pick<NarrationVoiceProps, 'busy' | 'media' | 'onConnect' | 'onMake' | 'onNext' | 'nextLabel'> {
  draft: D;
  setDraft: (change: (d: D) => D) => void;
  known: { voice: AccountEntry[]; hearing: RecognitionAccount[] } | null;
  session: EditorProject | null;
}

export function NarrationStep<D extends Narrated>({ draft, setDraft, busy, known, media, session, onConnect, onMake, onNext, nextLabel }: StepProps<D>) {
  return (
    <NarrationVoice
      narration={narrationOf(draft)}
      update={(change) => setDraft((d) => {
        const before = narrationOf(d);
        const after = change(before);
        return after === before ? d : { ...d, voice: after.voice, hear: after.hear || null, take: after.take, script: after.script };
      })}
      busy={busy}
      voiceAccounts={known?.voice ?? []}
      hearingAccounts={known?.hearing ?? []}
      media={media}
      reader={session?.media ?? null}
      onConnect={onConnect}
      onMake={onMake}
      onNext={onNext}
      nextLabel={nextLabel}
    />
  );
}

interface TakeJob {
  host: StudioHost;
  recognition: RecognitionHost;
  localVoice: LocalVoiceClient;
  session: EditorProject | null;
  draft: Narrated;
  hearing: readonly RecognitionAccount[] | undefined;
  /** The kept file's name. */
  fileName: string;
  onTake: (take: Take) => void;
}

/** The work of "make the take": the chosen voice read and heard back, or the user's own recording heard. */
export const takeWork = ({ host, recognition, localVoice, session, draft, hearing: listed, fileName, onTake }: TakeJob) =>
  async (signal: AbortSignal, share: Share) => {
    if (session === null) return;
    const voice = draft.voice;
    if (voice === null) throw new Error(NO_VOICE);
    const hearing = listed?.find((a) => a.id === draft.hear);
    if (hearing === undefined) throw new Error(NO_HEARING);
    const take =
      voice.kind === 'media'
        ? await hearRecording({ recognitionHost: recognition, project: session, script: draft.script, mediaId: voice.mediaId, hearing, signal })
        : await makeTake({
            studioHost: host, recognitionHost: recognition, project: session, script: draft.script, voice, localVoice, hearing: hearing.id,
            fileName, signal, onStage: (stage) => share(null, TAKE_STAGES[stage]), onProgress: (s) => share(s),
          });
    onTake(take);
  };

/** The account a failed take is worded for. */
export const takeAccount = (draft: Narrated) => (draft.voice?.kind === 'account' ? draft.voice.account : draft.hear);
