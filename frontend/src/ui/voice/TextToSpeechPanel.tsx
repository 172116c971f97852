// The Text to speech tab: a typed text made into a voice-over take (spoken here or on an account, heard
// back and checked), placed on the open sequence at the playhead with captions of its words if asked,
// as one undoable edit.
import { useEffect, useRef, useState } from 'react';
import { placeTimedWords, rateOf, SPOKEN_STYLE } from '../../model/captions/captionClips';
import { captionLanguage, CAPTION_LANGUAGES } from '../../model/captions/languages';
import { timeLeftText } from '../../model/export/texts';
import { spokenSeconds } from '../../model/studio/script';
import { takeSummary, timeLeft, type Take } from '../../model/studio/take';
import { addMediaCommand } from '../../model/timeline/addMedia';
import { batchOf } from '../../model/timeline/builders';
import { timecode } from '../../model/timeline/timecode';
import {
  accountCost, added, atTextClip, englishOnly, hearingNeeds, listFailed, localCost, LOOKING, noVoiceFor, NO_HEARING,
  NO_VOICE_ACCOUNTS, notMade, NOT_FOUND, NOT_ON_TIMELINE, STAGE_WORDS, takeFileName, TTS_LABEL, voicesFor,
} from '../../model/voice/textToSpeech';
import type { VoiceChoice } from '../../services/providers/media/voices';
import { editorStore, useProject } from '../../services/editor';
import { newId } from '../../services/project/ids';
import { failureWords } from '../../services/studio/failureWords';
import { useStudioHost, type AccountEntry } from '../../services/studio/host';
import { LOCAL_ACCOUNT, useRecognitionHost, type RecognitionAccount } from '../../services/studio/recognitionHost';
import { makeTake } from '../../services/studio/take';
import { readAloud } from '../../services/voice/readAloud';
import { toSpeechFailure, useLocalVoice } from '../../services/voice/localVoice';
import { STOPPED_WORDS, voiceFailureWords } from '../../services/voice/voices';
import { AccountsScreen } from '../accounts/AccountsScreen';
import { createTimelineActions } from '../editor/actions';
import { useTimelineViewStore } from '../editor/TimelineView';
import { Button, Field, Progress, Select, Switch, TextArea } from '../kit';
import { VoicePicker } from './VoicePicker';
import './textToSpeech.css';

const THIS_COMPUTER = 'this-computer';

type Status =
  | { state: 'ready' }
  | { state: 'running'; words: string; percent: number | null; left: string | null }
  | { state: 'said'; failed: boolean; words: string };

interface Known {
  voice: AccountEntry[];
  hearing: RecognitionAccount[];
}

const isAbort = (error: unknown) => error instanceof DOMException && error.name === 'AbortError';

export function TextToSpeechPanel() {
  const studio = useStudioHost();
  const recognition = useRecognitionHost();
  const localVoice = useLocalVoice();
  const session = useProject((s) => s);
  const sequence = useProject((s) => s?.sequence ?? null);
  const view = useTimelineViewStore();
  const [known, setKnown] = useState<Known | null>(null);
  const [text, setText] = useState('');
  // The frame a text clip's read-aloud asked for; editing the text lets the voice go at the playhead again.
  const [placement, setPlacement] = useState<number | null>(null);
  const [language, setLanguage] = useState('en');
  const [choosingLanguage, setChoosingLanguage] = useState(false);
  const [source, setSource] = useState('');
  const [local, setLocal] = useState('af_heart');
  const [localReady, setLocalReady] = useState(false);
  const [voices, setVoices] = useState<{ of: string; list: VoiceChoice[] } | { of: string; error: string } | null>(null);
  const [voiceId, setVoiceId] = useState('');
  const [hearing, setHearing] = useState('');
  const [packReady, setPackReady] = useState(true);
  const [captions, setCaptions] = useState(false);
  const [status, setStatus] = useState<Status>({ state: 'ready' });
  const [accountsOpen, setAccountsOpen] = useState(false);
  const run = useRef<AbortController | null>(null);

  useEffect(() => () => run.current?.abort(new DOMException('stopped', 'AbortError')), []);

  // The voice and hearing accounts, on opening and whenever the Accounts dialog closes.
  useEffect(() => {
    if (accountsOpen) return;
    let live = true;
    void Promise.all([
      studio.accounts().then((a) => a.voice, () => [] as AccountEntry[]),
      recognition.accounts().catch(() => [] as RecognitionAccount[]),
    ]).then(([voice, heard]) => {
      if (!live) return;
      setKnown({ voice, hearing: heard });
      setSource((s) => (s === THIS_COMPUTER || voice.some((a) => a.id === s) ? s : voice[0]?.id ?? THIS_COMPUTER));
      setHearing((h) => (heard.some((a) => a.id === h) ? h : heard[0]?.id ?? ''));
    });
    return () => {
      live = false;
    };
  }, [studio, recognition, accountsOpen]);

  const onAccount = source !== '' && source !== THIS_COMPUTER;
  useEffect(() => {
    if (!onAccount) return;
    let live = true;
    studio.voices(source).then(
      (list) => live && setVoices({ of: source, list }),
      (error: unknown) => live && setVoices({ of: source, error: listFailed(failureWords(error, source)) }),
    );
    return () => {
      live = false;
    };
  }, [studio, source, onAccount]);

  const listed = voices !== null && voices.of === source && 'list' in voices ? voices.list : [];
  const shownVoices = voicesFor(listed, language);
  const voice = shownVoices.find((v) => v.id === voiceId) ?? shownVoices[0] ?? null;

  useEffect(() => {
    if (hearing !== LOCAL_ACCOUNT.id) return setPackReady(true);
    let live = true;
    recognition.pack(language).then((p) => live && setPackReady(p.ready), () => live && setPackReady(false));
    return () => {
      live = false;
    };
  }, [recognition, hearing, language]);

  const running = status.state === 'running';
  // A text clip's read-aloud request, taken whenever one waits and no take runs.
  useEffect(() => {
    if (running) return;
    const takeWaiting = () => {
      const request = readAloud.take();
      if (request === null) return;
      setText(request.text);
      setPlacement(request.frame);
      setStatus({ state: 'ready' });
    };
    takeWaiting();
    return readAloud.subscribe(takeWaiting);
  }, [running]);

  const chosen = captionLanguage(language);
  const trimmed = text.trim();
  const rate = sequence === null ? 30 : rateOf(sequence);
  const voiceUsable = onAccount ? voice !== null : localReady && language === 'en';
  const canMake = session !== null && trimmed !== '' && voiceUsable && hearing !== '' && packReady && !running;

  const costLine = (): string | null => {
    if (hearing === '' || trimmed === '') return null;
    try {
      const heard = recognition.cost(hearing, spokenSeconds(trimmed, language), 1, language);
      if (!onAccount) return localCost(heard);
      return accountCost(studio.cost(source, 'tts', { requests: 1, characters: trimmed.length }), heard);
    } catch {
      return null;
    }
  };

  const place = (take: Take, frame: number): boolean => {
    const open = editorStore.getState().session;
    const media = open?.project.media.find((m) => m.id === take.mediaId);
    if (!open || !media) throw new Error(NOT_FOUND);
    const ctx = createTimelineActions({ view, session: () => open }).context();
    if (ctx === null) throw new Error(NOT_FOUND);
    try {
      const sound = addMediaCommand({ sequence: open.sequence, media, frame, trackId: null, withSound: true, newId });
      const commands = [sound.command];
      if (captions && take.words.length > 0) {
        const offset = frame / rateOf(open.sequence);
        const words = take.words.map((w) => ({ text: w.word, start: w.start + offset, end: w.end + offset }));
        commands.push(placeTimedWords(ctx, words, { preset: SPOKEN_STYLE, label: TTS_LABEL }).command);
      }
      open.history.execute(batchOf(TTS_LABEL, commands)!);
      view.getState().select(sound.clipIds);
      return true;
    } catch {
      return false;
    }
  };

  const make = async () => {
    if (!canMake || session === null) return;
    const frame = placement ?? view.getState().playhead;
    const controller = new AbortController();
    run.current = controller;
    const started = performance.now();
    const speaking = (percent: number | null) => {
      const share = percent === null ? null : percent / 100;
      setStatus({ state: 'running', words: STAGE_WORDS.speaking, percent, left: timeLeftText(timeLeft((performance.now() - started) / 1000, share)) });
    };
    speaking(null);
    const isLocal = !onAccount;
    try {
      const take = await makeTake({
        studioHost: studio, recognitionHost: recognition, project: session, script: trimmed, localVoice, hearing,
        voice: isLocal ? { kind: 'local', voice: local } : {
          kind: 'account', account: source, voice: voice!.id, ...(voice!.wordsPerMinute !== undefined ? { wordsPerMinute: voice!.wordsPerMinute } : {}),
        },
        language, fileName: takeFileName(text), signal: controller.signal,
        onStage: (stage) => (stage === 'speaking' ? speaking(null) : setStatus({ state: 'running', words: STAGE_WORDS[stage], percent: null, left: null })),
        onProgress: (share) => speaking(share * 100),
      });
      const failed = take.verdict !== 'good';
      const shown = place(take, frame)
        ? added(take.seconds, timecode(frame, rate), takeSummary(take, 'text'))
        : NOT_ON_TIMELINE;
      setStatus({ state: 'said', failed, words: shown });
    } catch (error) {
      if (controller.signal.aborted || isAbort(error)) setStatus({ state: 'said', failed: false, words: STOPPED_WORDS });
      else if (isLocal) setStatus({ state: 'said', failed: true, words: voiceFailureWords(toSpeechFailure(error)) });
      else setStatus({ state: 'said', failed: true, words: notMade(failureWords(error, source)) });
    } finally {
      run.current = null;
    }
  };

  if (known === null) return <p className="tts-looking">{LOOKING}</p>;
  const cost = costLine();
  const sourceOptions = [
    { value: THIS_COMPUTER, label: 'This computer', detail: 'Free · English' },
    ...known.voice.map((a) => ({ value: a.id, label: a.title })),
  ];
  const account = known.voice.find((a) => a.id === source);
  const voiceError = voices !== null && voices.of === source && 'error' in voices ? voices.error : null;

  return (
    <section className="tts" aria-label={TTS_LABEL}>
      <Field label="Text">
        <TextArea rows={4} dir="auto" value={text} disabled={running} onChange={(e) => { setText(e.target.value); setPlacement(null); }} />
      </Field>

      <div className="tts-row">
        <span>Language</span>
        <span className="tts-value">{chosen.name}</span>
        <Button variant="outline" size="sm" aria-label="Change the language" disabled={running} onClick={() => setChoosingLanguage((v) => !v)}>Change</Button>
      </div>
      {choosingLanguage && (
        <Select aria-label="Language" value={chosen.code} disabled={running}
          onValueChange={(code) => { setLanguage(code); setChoosingLanguage(false); }}
          options={CAPTION_LANGUAGES.map((l) => ({ value: l.code, label: l.name }))} />
      )}

      <Field label="Voices from">
        <Select value={source} onValueChange={setSource} options={sourceOptions} disabled={running} />
      </Field>
      {known.voice.length === 0 && (
        <div className="tts-note">
          <p>{NO_VOICE_ACCOUNTS}</p>
          <Button variant="outline" disabled={running} onClick={() => setAccountsOpen(true)}>Connect an account</Button>
        </div>
      )}

      {!onAccount && <VoicePicker voice={local} onVoiceChange={setLocal} disabled={running} onReadyChange={setLocalReady} />}
      {!onAccount && language !== 'en' && <p className="tts-note">{englishOnly(chosen.name)}</p>}
      {onAccount && (
        <Field label="Voice" error={voiceError}>
          <Select value={voice?.id ?? null} onValueChange={setVoiceId} disabled={running}
            options={shownVoices.map((v) => ({ value: v.id, label: v.name, detail: v.detail }))} />
        </Field>
      )}
      {onAccount && listed.length > 0 && shownVoices.length === 0 && <p className="tts-note">{noVoiceFor(account?.title ?? source, chosen.name)}</p>}

      {known.hearing.length === 0 ? (
        <div className="tts-note">
          <p>{NO_HEARING}</p>
          <Button variant="outline" onClick={() => setAccountsOpen(true)}>Connect an account</Button>
        </div>
      ) : (
        <Field label="Heard back by">
          <Select value={hearing} onValueChange={setHearing} disabled={running}
            options={known.hearing.map((a) => ({ value: a.id, label: a.title }))} />
        </Field>
      )}
      {!packReady && <p className="tts-note">{hearingNeeds(chosen.name, chosen.packName)}</p>}

      <Switch label="Add its words as captions" checked={captions} onCheckedChange={setCaptions} disabled={running} />
      {placement !== null && sequence !== null && <p className="tts-note">{atTextClip(timecode(placement, rate))}</p>}
      {cost !== null && <p className="tts-cost">{cost}</p>}

      {running
        ? <Button variant="secondary" onClick={() => run.current?.abort(new DOMException('stopped', 'AbortError'))}>Stop</Button>
        : <Button disabled={!canMake} onClick={() => void make()}>Make the voice</Button>}
      {status.state === 'running' && <Progress stage={status.words} percent={status.percent} remaining={status.left ?? undefined} />}
      {status.state === 'said' && <p className="tts-said" role={status.failed ? 'alert' : 'status'}>{status.words}</p>}
      <AccountsScreen open={accountsOpen} onOpenChange={setAccountsOpen} />
    </section>
  );
}
