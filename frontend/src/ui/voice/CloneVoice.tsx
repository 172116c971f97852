// The cloning screen: a recording of the project sent to an account that clones voices, and the user's
// word on whose voice it is kept on this computer beside the new voice.
import { useEffect, useRef, useState } from 'react';
import type { MediaRef } from '../../model/document/project';
import { lengthText } from '../../model/media/cacheRules';
import {
  canClone, clonedWords, cloneFailed, cloneNote, CLONE_NAME_MAX, DEFAULT_CLONE_NAME, NARRATION_TEXTS as T, readRecording, sendingTo, shownName,
  tooShort, type Consent, type RecordingReader,
} from '../../model/studio/narrationVoice';
import type { AccountEntry } from '../../services/studio/host';
import { useStudioHost } from '../../services/studio/host';
import { failureWords, STOPPED } from '../../services/studio/failureWords';
import { isSilent, silentRecording, type DecodedSound } from '../../model/voice/recordingLevel';
import { decodeSound } from '../../services/voice/recordingLevel';
import { Button, Field, Input, Select, Switch } from '../kit';

export interface Cloned {
  readonly account: string;
  readonly voiceId: string;
  readonly words: string;
  readonly failed: boolean;
}

export interface CloneVoiceProps {
  /** The voice accounts; those that clone are offered. */
  accounts: readonly AccountEntry[];
  /** The project's sounds. */
  sounds: readonly MediaRef[];
  /** The open project's media, or null without a project. */
  reader: RecordingReader | null;
  busy: boolean;
  onConnect: () => void;
  onCloned: (cloned: Cloned) => void;
  /** Decodes a recording for the silence check; the page's audio engine unless a test gives another. */
  decode?: (bytes: Uint8Array) => Promise<DecodedSound | null>;
}

type Status = { kind: 'ready' } | { kind: 'cloning' } | { kind: 'said'; failed: boolean; words: string };

const isAbort = (error: unknown) => error instanceof DOMException && error.name === 'AbortError';

export function CloneVoice({ accounts, sounds, reader, busy, onConnect, onCloned, decode = decodeSound }: CloneVoiceProps) {
  const host = useStudioHost();
  const cloners = accounts.filter((a) => host.clones(a.id));
  const [account, setAccount] = useState<string | null>(cloners[0]?.id ?? null);
  const [recordingId, setRecordingId] = useState<string | null>(sounds[0]?.id ?? null);
  const [name, setName] = useState(DEFAULT_CLONE_NAME);
  const [consent, setConsent] = useState<Consent | null>(null);
  const [denoise, setDenoise] = useState(false);
  const [status, setStatus] = useState<Status>({ kind: 'ready' });
  const running = useRef<AbortController | null>(null);

  useEffect(() => () => running.current?.abort(), []);

  const chosenAccount = cloners.find((a) => a.id === account) ?? cloners[0] ?? null;
  const recording = sounds.find((s) => s.id === recordingId) ?? sounds[0] ?? null;
  const cloning = status.kind === 'cloning';

  if (chosenAccount === null) {
    return (
      <section className="clone-voice" aria-label="Clone a voice">
        <p className="clone-voice-note">{T.noCloneAccount}</p>
        <Button variant="outline" onClick={onConnect}>Connect accounts…</Button>
        <p className="clone-voice-note">{T.localCloning}</p>
      </section>
    );
  }

  const enabled = canClone({ busy, cloning, projectOpen: reader !== null, account: chosenAccount.id, recording, name, consent });

  const clone = async () => {
    if (reader === null || recording === null || consent === null) return;
    const controller = new AbortController();
    running.current = controller;
    const trimmed = name.trim();
    const { id, title } = chosenAccount;
    setStatus({ kind: 'cloning' });
    // A recording refused before anything is sent is no failure of the account's.
    let sent = false;
    try {
      const sample = await readRecording(reader, recording);
      controller.signal.throwIfAborted();
      // A silent recording would make a voice that says nothing, and the account is charged for it.
      const sound = await decode(sample.bytes);
      controller.signal.throwIfAborted();
      if (sound !== null && isSilent(sound)) throw new Error(silentRecording(sample.name));
      sent = true;
      const made = await host.cloneVoice(id, {
        name: trimmed, samples: [{ bytes: sample.bytes, mimeType: sample.type, name: sample.name }], removeBackgroundNoise: denoise, signal: controller.signal,
      });
      let notKept: string | null = null;
      try {
        await host.keepConsent({ account: id, voiceId: made.voiceId, name: trimmed, consent });
      } catch (failure) {
        notKept = failure instanceof Error ? failure.message : String(failure);
      }
      const { words, failed } = clonedWords({ name: trimmed, title, requiresVerification: made.requiresVerification, notKept });
      setStatus({ kind: 'ready' });
      onCloned({ account: id, voiceId: made.voiceId, words, failed });
    } catch (failure) {
      const words = failureWords(failure, sent ? id : null);
      setStatus(controller.signal.aborted || isAbort(failure) || words === STOPPED
        ? { kind: 'said', failed: false, words: T.stopped }
        : { kind: 'said', failed: true, words: cloneFailed(words) });
    } finally {
      if (running.current === controller) running.current = null;
    }
  };

  return (
    <section className="clone-voice" aria-label="Clone a voice">
      <h4>Clone a voice</h4>
      <Field label="Cloned on">
        <Select value={chosenAccount.id} onValueChange={setAccount} options={cloners.map((a) => ({ value: a.id, label: a.title }))} disabled={cloning} />
      </Field>
      <Field label="Its name">
        <Input value={name} maxLength={CLONE_NAME_MAX} onChange={(e) => setName(e.target.value)} disabled={cloning} />
      </Field>
      {recording === null ? (
        <p className="clone-voice-note">{T.noRecording}</p>
      ) : (
        <Field label="A recording of the voice" hint={T.recordingHint} error={tooShort(recording) ? T.tooShort : null}>
          <Select
            value={recording.id}
            onValueChange={setRecordingId}
            disabled={cloning}
            options={sounds.map((s) => ({
              value: s.id, label: shownName(s), ...(s.durationSeconds !== null ? { detail: lengthText(s.durationSeconds) } : {}),
            }))}
          />
        </Field>
      )}
      <fieldset className="clone-voice-whose" disabled={cloning}>
        <legend>{T.whose}</legend>
        {(['own', 'written'] as const).map((c) => (
          <label key={c}>
            <input type="radio" name="clone-consent" checked={consent === c} onChange={() => setConsent(c)} /> {T[c]}
          </label>
        ))}
        <p className="clone-voice-note">{T.consentNote}</p>
      </fieldset>
      <Switch label="Remove background noise" checked={denoise} onCheckedChange={setDenoise} disabled={cloning} />
      <p className="clone-voice-note">{cloneNote(chosenAccount.title)}</p>
      <p className="clone-voice-note">{T.localCloning}</p>
      {cloning ? (
        <Button variant="outline" onClick={() => running.current?.abort()}>Stop</Button>
      ) : (
        <Button variant="primary" disabled={!enabled} onClick={() => void clone()}>Clone the voice</Button>
      )}
      {cloning && <p className="clone-voice-progress">{sendingTo(chosenAccount.title)}</p>}
      {status.kind === 'said' && (
        <p className="clone-voice-message" role={status.failed ? 'alert' : 'status'}>{status.words}</p>
      )}
    </section>
  );
}
