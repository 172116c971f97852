// The narration voice chooser of the studios: a voice on an account, one on this computer, a sound of
// the project, or the user's own voice cloned; then how the take is heard back, what it costs, and the
// take's report.
import { useEffect, useState } from 'react';
import type { MediaRef } from '../../model/document/project';
import { takeSummary } from '../../model/studio/take';
import { spokenSeconds } from '../../model/studio/script';
import {
  canGoOn, canMake, costLine, DEFAULT_LOCAL_VOICE, listingFailed, listedVoice, makeLabel, NARRATION_TEXTS as T, shownKind, shownName, withVoice,
  type Narration, type NarrationVoice as Voice, type RecordingReader,
} from '../../model/studio/narrationVoice';
import type { VoiceChoice } from '../../services/providers/media/voices';
import { failureWords } from '../../services/studio/failureWords';
import { useStudioHost, type AccountEntry } from '../../services/studio/host';
import { useRecognitionHost, type RecognitionAccount } from '../../services/studio/recognitionHost';
import { Button, Field, Select, Switch } from '../kit';
import { CloneVoice, type Cloned } from './CloneVoice';
import { VoicePicker } from './VoicePicker';

export interface NarrationVoiceProps {
  narration: Narration;
  update: (change: (narration: Narration) => Narration) => void;
  busy: boolean;
  voiceAccounts: readonly AccountEntry[];
  hearingAccounts: readonly RecognitionAccount[];
  /** The project's media; its sounds are offered. */
  media: readonly MediaRef[];
  /** The open project's media, or null without a project. */
  reader: RecordingReader | null;
  onConnect: () => void;
  onMake: () => void;
  onNext: () => void;
  nextLabel: string;
}

type Kind = Voice['kind'] | 'clone';

export function NarrationVoice(props: NarrationVoiceProps) {
  const { narration, update, busy, voiceAccounts, hearingAccounts, media, reader, onConnect, onMake, onNext, nextLabel } = props;
  const host = useStudioHost();
  const recognition = useRecognitionHost();
  const sounds = media.filter((m) => m.kind === 'audio');
  const { voice, take } = narration;
  const [cloneOpen, setCloneOpen] = useState(false);
  const [cloneSaid, setCloneSaid] = useState<{ words: string; failed: boolean } | null>(null);
  const [listed, setListed] = useState<VoiceChoice[]>([]);
  const [listFailure, setListFailure] = useState<string | null>(null);
  const [listRound, setListRound] = useState(0);
  const [localReady, setLocalReady] = useState(false);
  const [anyway, setAnyway] = useState(false);

  const kind = shownKind(voice, voiceAccounts.length > 0);
  const account = voice?.kind === 'account' ? voice.account : (voiceAccounts[0]?.id ?? null);

  useEffect(() => {
    if (kind === 'local' && voice === null) update((n) => withVoice(n, { kind: 'local', voice: DEFAULT_LOCAL_VOICE }));
  }, [kind, voice, update]);

  useEffect(() => {
    if (kind !== 'account' || account === null) return;
    const controller = new AbortController();
    setListFailure(null);
    host.voices(account, controller.signal).then(
      (voices) => {
        if (controller.signal.aborted) return;
        setListed(voices);
        update((n) => {
          const current = n.voice?.kind === 'account' && n.voice.account === account ? n.voice : { kind: 'account' as const, account, voice: '' };
          const next = listedVoice(current, voices);
          return next === n.voice ? n : withVoice(n, next);
        });
      },
      (failure: unknown) => {
        if (controller.signal.aborted) return;
        setListed([]);
        setListFailure(listingFailed(failureWords(failure, account)));
      },
    );
    return () => controller.abort();
  }, [kind, account, listRound, host, update]);

  useEffect(() => setAnyway(false), [take]);

  const choose = (next: Voice) => {
    setCloneOpen(false);
    setCloneSaid(null);
    update((n) => withVoice(n, next));
  };

  const cloned = ({ account: id, voiceId, words, failed }: Cloned) => {
    setCloneOpen(false);
    setCloneSaid({ words, failed });
    update((n) => withVoice(n, { kind: 'account', account: id, voice: voiceId }));
    setListRound((r) => r + 1);
  };

  const selected: Kind = cloneOpen ? 'clone' : kind;
  const choices: { kind: Kind; label: string; disabled: boolean; pick: () => void }[] = [
    { kind: 'account', label: T.accountKind, disabled: busy || voiceAccounts.length === 0, pick: () => choose({ kind: 'account', account: voiceAccounts[0]!.id, voice: '' }) },
    { kind: 'local', label: T.localKind, disabled: false, pick: () => choose({ kind: 'local', voice: DEFAULT_LOCAL_VOICE }) },
    { kind: 'media', label: T.mediaKind, disabled: busy || sounds.length === 0, pick: () => choose({ kind: 'media', mediaId: sounds[0]!.id }) },
    { kind: 'clone', label: T.cloneKind, disabled: false, pick: () => setCloneOpen(true) },
  ];

  const hearingId = hearingAccounts.some((a) => a.id === narration.hear) ? narration.hear : (hearingAccounts[0]?.id ?? null);
  const hearingSeconds = voice?.kind === 'media' ? (sounds.find((s) => s.id === voice.mediaId)?.durationSeconds ?? 0) : spokenSeconds(narration.script, 'en');
  const priced = (price: () => string) => {
    try {
      return price();
    } catch {
      return null;
    }
  };
  const hearingCost = hearingId === null || voice === null ? null : priced(() => recognition.cost(hearingId, hearingSeconds, 1, 'en'));
  const takeCost =
    voice?.kind === 'account' && voice.voice !== '' ? priced(() => host.cost(voice.account, 'tts', { requests: 1, characters: narration.script.length })) : null;
  const cost = costLine({ voice, takeCost, hearingCost });

  return (
    <div className="narration-voice">
      <div className="narration-voice-kinds" role="radiogroup" aria-label="The narration's voice">
        {choices.map((c) => (
          <label key={c.kind}>
            <input type="radio" name="narration-kind" checked={selected === c.kind} disabled={c.disabled} onChange={c.pick} /> {c.label}
          </label>
        ))}
      </div>
      {cloneSaid && (
        <p className="narration-voice-said" role={cloneSaid.failed ? 'alert' : 'status'} aria-live="polite" data-failed={cloneSaid.failed || undefined}>
          {cloneSaid.words}
        </p>
      )}
      {cloneOpen ? (
        <CloneVoice accounts={voiceAccounts} sounds={sounds} reader={reader} busy={busy} onConnect={onConnect} onCloned={cloned} />
      ) : (
        <>
          {kind === 'local' && voice?.kind === 'local' && (
            <VoicePicker voice={voice.voice} onVoiceChange={(v) => choose({ kind: 'local', voice: v })} disabled={busy} onReadyChange={setLocalReady} />
          )}
          {kind === 'account' && voiceAccounts.length === 0 && (
            <div className="narration-voice-connect">
              <p>{T.noVoiceAccount}</p>
              <Button variant="outline" onClick={onConnect}>Connect accounts…</Button>
            </div>
          )}
          {kind === 'account' && account !== null && (
            <>
              <Field label="Account">
                <Select
                  value={account}
                  disabled={busy}
                  options={voiceAccounts.map((a) => ({ value: a.id, label: a.title }))}
                  onValueChange={(id) => choose({ kind: 'account', account: id, voice: '' })}
                />
              </Field>
              <Field label="Voice" error={listFailure}>
                <Select
                  value={voice?.kind === 'account' && voice.voice !== '' ? voice.voice : null}
                  disabled={busy}
                  options={listed.map((v) => ({ value: v.id, label: v.name, detail: v.detail }))}
                  onValueChange={(id) => {
                    const choice = listed.find((v) => v.id === id);
                    choose({ kind: 'account', account, voice: id, ...(choice?.wordsPerMinute !== undefined ? { wordsPerMinute: choice.wordsPerMinute } : {}) });
                  }}
                />
              </Field>
            </>
          )}
          {kind === 'media' && voice?.kind === 'media' && (
            <Field label="The narration" hint={T.mediaHint}>
              <Select
                value={voice.mediaId}
                disabled={busy}
                options={sounds.map((s) => ({ value: s.id, label: shownName(s) }))}
                onValueChange={(id) => choose({ kind: 'media', mediaId: id })}
              />
            </Field>
          )}
          {hearingAccounts.length === 0 ? (
            <p className="narration-voice-note">{T.noHearing}</p>
          ) : (
            <Field label="Check it with" hint={T.hearingHint}>
              <Select
                value={hearingId}
                disabled={busy}
                options={hearingAccounts.map((a) => ({ value: a.id, label: a.title }))}
                onValueChange={(id) => update((n) => ({ ...n, hear: id }))}
              />
            </Field>
          )}
          <Button variant="primary" disabled={!canMake({ busy, voice, localReady, hasHearing: hearingAccounts.length > 0 })} onClick={onMake}>
            {makeLabel(voice, take)}
          </Button>
          {cost !== null && <p className="narration-voice-cost">{cost}</p>}
          {take !== null && (
            <div className="narration-voice-take">
              <p role={take.verdict === 'good' ? 'status' : 'alert'} data-failed={take.verdict !== 'good' || undefined}>{takeSummary(take)}</p>
              {take.verdict !== 'good' && <Switch label={T.useAnyway} checked={anyway} onCheckedChange={setAnyway} disabled={busy} />}
            </div>
          )}
          <Button variant="primary" disabled={!canGoOn(busy, take, anyway)} onClick={onNext}>{nextLabel}</Button>
        </>
      )}
    </div>
  );
}
