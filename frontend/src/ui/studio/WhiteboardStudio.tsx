// The Whiteboard studio: a topic or the user's script, the boards planned for it, the voice, then captions,
// added to the timeline as one step. The draft is kept in the project.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { timeLeftText } from '../../model/export/texts';
import { durationText } from '../../model/sound/recording';
import type { Narration } from '../../model/studio/narrationVoice';
import { accountsUnread, lengthLabel, NO_HEARING, NO_VOICE, sequenceShape, STEP_LABELS, stepOpen, TONES } from '../../model/studio/story/draft';
import { timeLeft } from '../../model/studio/take';
import { lookByKey, lookDirection, looksInMenuOrder } from '../../model/studio/whiteboard/looks';
import {
  ASPECT_LABELS, ASPECTS, defaultWhiteboardDraft, HAND_LABELS, handLine, HANDS, LENGTHS, newWhiteboardVideo, NO_PLANNED_SCENE,
  NO_PLANNER, onSequence, runHint, runUsage, SCRIPT_HINT, SCRIPT_STEP_HINT, sceneSummary, scenesLine, scriptPlanUsage, SKIN_TONES, STEPS,
  topicHintOf, WHITEBOARD_ABOUT, WHITEBOARD_STUDIO, WHITEBOARD_TITLE, WHITEBOARD_VOICE_FILE, whiteboardAdded, type WhiteboardDraft,
} from '../../model/studio/whiteboard/studioDraft';
import type { Usage } from '../../model/providers/pricing';
import { useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import { newId } from '../../services/project/ids';
import { DraftKeeper } from '../../services/studio/drafts';
import { failureWords, STOPPED } from '../../services/studio/failureWords';
import { useStudioHost, type AccountEntry } from '../../services/studio/host';
import { LOCAL_ACCOUNT, useRecognitionHost, type RecognitionAccount } from '../../services/studio/recognitionHost';
import { writeScript } from '../../services/studio/script';
import { writerOf } from '../../services/studio/story/steps';
import { hearRecording, makeTake } from '../../services/studio/take';
import { buildWhiteboardVideo, castFor, WHITEBOARD_PREFIX } from '../../services/studio/whiteboard/assemble';
import { readDraft } from '../../services/studio/whiteboard/draft';
import { planWhiteboard } from '../../services/studio/whiteboard/plan';
import { KOKORO_VOICE_GRADES } from '../../services/voice/voices';
import { useLocalVoice } from '../../services/voice/localVoice';
import { CaptionStylePicker } from '../captions/CaptionStylePicker';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { Button, Chip, Dialog, Field, Progress, Select, Switch, TextArea } from '../kit';
import { NarrationVoice } from '../voice/NarrationVoice';
import './whiteboardStudio.css';

const LOCAL_VOICES = new Set<string>(KOKORO_VOICE_GRADES.map(([id]) => id));
const LOOKS = looksInMenuOrder();
const NOT_ADDED = 'The timeline refused the whiteboard video, so nothing was added.';

// The draft of the open project, read on the first opening and kept while the project stays open.
let kept: { session: EditorProject; draft: WhiteboardDraft } | null = null;

interface Known {
  llm: AccountEntry[];
  voice: AccountEntry[];
  hearing: RecognitionAccount[];
}
type Accounts = { list: Known } | { error: string } | null;

interface Running {
  label: string;
  share: number | null;
  started: number;
}

interface WhiteboardStudioProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConnect: () => void;
  /** Whether the Accounts screen is open over the studio. */
  connecting?: boolean;
  /** Told the sentence of what was added. */
  onAdded?: (said: string) => void;
}

const TAKE_STAGES = {
  speaking: 'The voice is reading the script…',
  hearing: 'Listening to the take…',
  again: 'The take did not pass the check by ear: making it again…',
  keeping: 'Keeping the take in the project…',
} as const;

/** The dialog, mounted only while it is open: closing it ends its task and writes its draft. */
export function WhiteboardStudio(props: WhiteboardStudioProps) {
  return props.open ? <WhiteboardDialog {...props} /> : null;
}

function WhiteboardDialog({ open, onOpenChange, onConnect, connecting = false, onAdded }: WhiteboardStudioProps) {
  const host = useStudioHost();
  const recognition = useRecognitionHost();
  const localVoice = useLocalVoice();
  const session = useProject((s) => s);
  const media = useProject((s) => s?.project.media ?? []);
  const sequence = useProject((s) => s?.sequence ?? null);
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const [draft, setDraftState] = useState<WhiteboardDraft | null>(() => (kept !== null && kept.session === session ? kept.draft : null));
  const [accounts, setAccounts] = useState<Accounts>(null);
  const [running, setRunning] = useState<Running | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [toneOpen, setToneOpen] = useState(false);
  const [handOpen, setHandOpen] = useState(false);
  const [, tick] = useState(0);
  const run = useRef<AbortController | null>(null);
  const keeper = useMemo(() => new DraftKeeper(host, WHITEBOARD_STUDIO), [host]);

  useEffect(() => () => {
    run.current?.abort();
    void keeper.flush();
  }, [keeper]);

  const setDraft = useCallback(
    (change: (d: WhiteboardDraft) => WhiteboardDraft) => {
      setDraftState((d) => {
        if (d === null) return d;
        const next = change(d);
        if (next === d) return d;
        if (session !== null) kept = { session, draft: next };
        keeper.changed(next);
        return next;
      });
    },
    [session, keeper],
  );

  // The draft on the first opening for this project.
  useEffect(() => {
    if (!open || session === null) return;
    let live = true;
    if (kept === null || kept.session !== session) {
      setDraftState(null);
      const reading = host.readState(WHITEBOARD_STUDIO).then((text) => readDraft(text, LOCAL_VOICES), () => defaultWhiteboardDraft());
      void reading.then((loaded) => {
        if (!live) return;
        kept = { session, draft: loaded };
        setDraftState(loaded);
      });
    } else {
      setDraftState(kept.draft);
    }
    return () => {
      live = false;
    };
  }, [open, session, host]);

  // The accounts at every opening, and again when the Accounts screen closes.
  useEffect(() => {
    if (!open || connecting) return;
    let live = true;
    setAccounts(null);
    const hearing = Promise.all([recognition.accounts(), recognition.pack('en').then((p) => p.ready, () => false)]).then(
      ([list, ready]) => list.filter((a) => a.id !== LOCAL_ACCOUNT.id || ready),
      () => [] as RecognitionAccount[],
    );
    Promise.all([host.accounts(), hearing]).then(
      ([studio, heard]) => live && setAccounts({ list: { llm: studio.llm, voice: studio.voice, hearing: heard } }),
      (error: unknown) => live && setAccounts({ error: accountsUnread(failureWords(error)) }),
    );
    return () => {
      live = false;
    };
  }, [open, connecting, host, recognition]);

  // A draft whose accounts are no longer listed takes the first ones.
  useEffect(() => {
    if (accounts === null || !('list' in accounts)) return;
    const { llm, hearing } = accounts.list;
    setDraft((d) => {
      const next = { ...d };
      if (!llm.some((a) => a.id === d.llm)) next.llm = llm[0]?.id ?? null;
      if (!hearing.some((a) => a.id === d.hear)) next.hear = hearing[0]?.id ?? null;
      return next.llm === d.llm && next.hear === d.hear ? d : next;
    });
  }, [accounts, draft === null, setDraft]); // eslint-disable-line react-hooks/exhaustive-deps

  // The time left is worded again each second while a task runs.
  useEffect(() => {
    if (running === null) return;
    const timer = setInterval(() => tick((n) => n + 1), 1000);
    return () => clearInterval(timer);
  }, [running]);

  const close = (next: boolean) => {
    if (!next) {
      run.current?.abort();
      void keeper.flush();
    }
    onOpenChange(next);
  };

  const known = accounts !== null && 'list' in accounts ? accounts.list : null;
  const busy = running !== null;
  const empty = sequence === null || sequence.tracks.every((t) => t.clips.length === 0);
  const aspect = draft === null || empty ? (draft?.aspect ?? '16:9') : sequenceShape(sequence!.width, sequence!.height);
  const priced = (account: string | null, usage: Usage): string => {
    if (account === null) return '';
    try {
      return host.cost(account, 'llm', usage);
    } catch {
      return '';
    }
  };

  /** Runs one task: its stage and share on the progress line, its failure as the alert. */
  const runTask = async (label: string, work: (signal: AbortSignal, share: (done: number | null, label?: string) => void) => Promise<void>, account?: string | null) => {
    if (running !== null) return;
    const controller = new AbortController();
    run.current = controller;
    setAlert(null);
    setStatus(null);
    setRunning({ label, share: null, started: performance.now() });
    try {
      await work(controller.signal, (share, next) => setRunning((r) => (r === null ? r : { ...r, share, label: next ?? r.label })));
    } catch (error) {
      const words = failureWords(error, account);
      if (!controller.signal.aborted && words !== STOPPED) setAlert(words);
    } finally {
      run.current = null;
      setRunning(null);
    }
  };

  const apply = (change: Partial<WhiteboardDraft>) => setDraft((d) => ({ ...d, ...change }));

  if (draft === null) {
    return (
      <Dialog open={open} onOpenChange={close} title={WHITEBOARD_TITLE} description={WHITEBOARD_ABOUT} size="xl">
        <p className="wb-note">Reading the draft…</p>
      </Dialog>
    );
  }

  const look = lookByKey(draft.look);

  const write = () =>
    runTask('Writing the script…', async (signal) => {
      if (draft.from === 'script') return apply({ step: 'script' });
      const written = await writeScript(writerOf(host, draft.llm), draft.topic, draft.tone, draft.audience, draft.seconds, 'en', signal);
      apply({ script: written.script, scenes: [], take: null, step: 'script' });
    }, draft.llm);

  const plan = () =>
    runTask('Planning the boards: what is drawn and written while each line is read…', async (signal) => {
      if (session === null) return;
      const scenes = await planWhiteboard({
        llm: writerOf(host, draft.llm).adapter, script: draft.script, language: 'en', aspectRatio: aspect, captionsEnabled: draft.captions.on,
        direction: lookDirection(draft.look), cast: castFor(look, session.project.id), pace: look.pace, signal,
      });
      if (scenes.length === 0) throw new Error(NO_PLANNED_SCENE);
      apply({ scenes, step: 'scenes' });
    }, draft.llm);

  const makeVoice = () =>
    runTask(TAKE_STAGES.speaking, async (signal, share) => {
      if (session === null) return;
      const voice = draft.voice;
      if (voice === null) throw new Error(NO_VOICE);
      const hearing = known?.hearing.find((a) => a.id === draft.hear);
      if (hearing === undefined) throw new Error(NO_HEARING);
      const take =
        voice.kind === 'media'
          ? await hearRecording({ recognitionHost: recognition, project: session, script: draft.script, mediaId: voice.mediaId, hearing, signal })
          : await makeTake({
              studioHost: host, recognitionHost: recognition, project: session, script: draft.script, voice, localVoice, hearing: hearing.id,
              fileName: WHITEBOARD_VOICE_FILE, signal, onStage: (stage) => share(null, TAKE_STAGES[stage]), onProgress: (s) => share(s),
            });
      apply({ take });
    }, draft.voice?.kind === 'account' ? draft.voice.account : draft.hear);

  const addToTimeline = () =>
    runTask('Laying the boards out and lettering them…', async (signal) => {
      if (session === null) return;
      const built = await buildWhiteboardVideo({
        project: session, draft, sequence: session.sequence, playhead: view.getState().playhead, projectId: session.project.id,
        prefix: `${WHITEBOARD_PREFIX}${newId()}`, signal,
      });
      signal.throwIfAborted();
      if (!edits.execute(built.command)) throw new Error(NOT_ADDED);
      const said = whiteboardAdded(durationText(built.seconds), built.scenes, built.boards);
      setStatus(said);
      onAdded?.(said);
    }, null);

  const startNew = () => {
    setAlert(null);
    setStatus(null);
    setDraftState((d) => {
      const next = newWhiteboardVideo(d ?? defaultWhiteboardDraft());
      if (session !== null) kept = { session, draft: next };
      return next;
    });
    void keeper.discard();
  };

  const left = running === null ? null : timeLeftText(timeLeft((performance.now() - running.started) / 1000, running.share));

  let body;
  switch (draft.step) {
    case 'start': {
      const topic = draft.from === 'topic';
      const text = topic ? draft.topic : draft.script;
      const cost = priced(draft.llm, runUsage(draft));
      body = (
        <div className="wb-step">
          <div className="wb-row" role="radiogroup" aria-label="Start">
            <Chip selected={topic} disabled={busy} role="radio" aria-checked={topic} onClick={() => apply({ from: 'topic' })}>From a topic</Chip>
            <Chip selected={!topic} disabled={busy} role="radio" aria-checked={!topic} onClick={() => apply({ from: 'script' })}>From my script</Chip>
          </div>
          {topic ? (
            <>
              <Field label="Topic" hint={topicHintOf(draft.look)}>
                <TextArea rows={2} value={draft.topic} disabled={busy} onChange={(e) => apply({ topic: e.target.value })} />
              </Field>
              <Field label="Length">
                <Select value={String(draft.seconds)} disabled={busy} onValueChange={(v) => apply({ seconds: Number(v) })}
                  options={LENGTHS.map((s) => ({ value: String(s), label: lengthLabel(s) }))} />
              </Field>
              <div className="wb-row">
                <span className="wb-note">{`Tone: ${draft.tone}`}</span>
                <Button variant="outline" size="sm" disabled={busy} onClick={() => setToneOpen(!toneOpen)}>{toneOpen ? 'Done' : 'Change the tone'}</Button>
              </div>
              {toneOpen && (
                <Field label="Tone">
                  <Select value={draft.tone} disabled={busy} onValueChange={(tone) => apply({ tone })} options={TONES.map((t) => ({ value: t, label: t }))} />
                </Field>
              )}
            </>
          ) : (
            <Field label="Your script" hint={SCRIPT_HINT}>
              <TextArea rows={8} value={draft.script} disabled={busy} onChange={(e) => apply({ script: e.target.value, scenes: [], take: null })} />
            </Field>
          )}
          {empty ? (
            <div className="wb-shape" role="radiogroup" aria-label="Shape">
              <span className="label">Shape</span>
              <div className="wb-row">
                {ASPECTS.map((s) => (
                  <Chip key={s} role="radio" aria-checked={draft.aspect === s} selected={draft.aspect === s} disabled={busy} onClick={() => apply({ aspect: s })}>
                    {ASPECT_LABELS[s]}
                  </Chip>
                ))}
              </div>
            </div>
          ) : (
            <p className="wb-note">{onSequence(aspect)}</p>
          )}
          <Field label="Look" hint={look.tagline}>
            <Select value={draft.look} disabled={busy} onValueChange={(key) => apply({ look: key, scenes: [] })} options={LOOKS.map((l) => ({ value: l.key, label: l.name }))} />
          </Field>
          <div className="wb-row">
            <span className="wb-note">{handLine(draft)}</span>
            <Button variant="outline" size="sm" disabled={busy} onClick={() => setHandOpen(!handOpen)}>{handOpen ? 'Done' : 'Change the hand'}</Button>
          </div>
          {handOpen && (
            <div className="wb-row">
              <Field label="Drawn by">
                <Select value={draft.hand} disabled={busy} onValueChange={(hand) => apply({ hand })} options={HANDS.map((h) => ({ value: h, label: HAND_LABELS[h] }))} />
              </Field>
              {draft.hand === 'hand' && (
                <>
                  <Field label="Skin">
                    <Select value={draft.skinTone} disabled={busy} onValueChange={(skinTone) => apply({ skinTone })} options={SKIN_TONES.map((t) => ({ value: t, label: t }))} />
                  </Field>
                  <Switch label="Left-handed" checked={draft.leftHanded} disabled={busy} onCheckedChange={(leftHanded) => apply({ leftHanded })} />
                </>
              )}
            </div>
          )}
          {known !== null && known.llm.length === 0 ? (
            <div className="wb-connect">
              <p>{NO_PLANNER}</p>
              <Button variant="outline" onClick={onConnect}>Connect accounts…</Button>
            </div>
          ) : (
            known !== null && (
              <Field label="Write with" hint={cost === '' ? undefined : runHint(cost)}>
                <Select value={draft.llm} disabled={busy} onValueChange={(llm) => apply({ llm })} options={known.llm.map((a) => ({ value: a.id, label: a.title }))} />
              </Field>
            )
          )}
          <Button disabled={busy || draft.llm === null || text.trim() === ''} onClick={() => void write()}>{topic ? 'Write the script' : 'Use my script'}</Button>
        </div>
      );
      break;
    }
    case 'script': {
      const cost = priced(draft.llm, scriptPlanUsage(draft));
      body = (
        <div className="wb-step">
          <Field label="Script" hint={SCRIPT_STEP_HINT}>
            <TextArea rows={12} value={draft.script} disabled={busy} onChange={(e) => apply({ script: e.target.value, scenes: [], take: null })} />
          </Field>
          <div className="wb-row">
            <Button disabled={busy || draft.llm === null || draft.script.trim() === ''} onClick={() => void plan()}>Plan the boards</Button>
            {cost !== '' && <span className="wb-note">{cost}</span>}
          </div>
        </div>
      );
      break;
    }
    case 'scenes': {
      const total = Math.round(draft.scenes.reduce((s, scene) => s + scene.durationSeconds, 0));
      body = (
        <div className="wb-step">
          <p className="wb-note">{scenesLine(draft.scenes.length, total)}</p>
          <ol className="wb-scenes" aria-label="Planned scenes">
            {draft.scenes.map((scene, i) => (
              <li key={i} className="wb-scene">
                <p className="wb-scene-name">{`Scene ${i + 1}`}</p>
                <p>{scene.narration}</p>
                <p className="wb-note">{sceneSummary(scene.elements)}</p>
              </li>
            ))}
          </ol>
          <div className="wb-row">
            <Button disabled={busy} onClick={() => apply({ step: 'voice' })}>Make the narration</Button>
            <Button variant="outline" disabled={busy || draft.llm === null} onClick={() => void plan()}>Plan them again</Button>
          </div>
        </div>
      );
      break;
    }
    case 'voice': {
      const narration: Narration = { voice: draft.voice, hear: draft.hear ?? '', take: draft.take, script: draft.script };
      body = (
        <NarrationVoice
          narration={narration}
          update={(change) => setDraft((d) => {
            const before: Narration = { voice: d.voice, hear: d.hear ?? '', take: d.take, script: d.script };
            const after = change(before);
            return after === before ? d : { ...d, voice: after.voice, hear: after.hear || null, take: after.take, script: after.script };
          })}
          busy={busy}
          voiceAccounts={known?.voice ?? []}
          hearingAccounts={known?.hearing ?? []}
          media={media}
          reader={session?.media ?? null}
          onConnect={onConnect}
          onMake={() => void makeVoice()}
          onNext={() => apply({ step: 'add' })}
          nextLabel="Captions"
        />
      );
      break;
    }
    case 'add':
      body = (
        <div className="wb-step">
          <Switch label="Captions" checked={draft.captions.on} disabled={busy} onCheckedChange={(on) => apply({ captions: { ...draft.captions, on } })} />
          {draft.captions.on && (
            <div className="wb-captions">
              <CaptionStylePicker value={draft.captions.style} action="Use" onPick={(style) => apply({ captions: { ...draft.captions, style } })} />
            </div>
          )}
          <Button disabled={busy} onClick={() => void addToTimeline()}>Add to timeline</Button>
          {status !== null && (
            <div className="wb-added">
              <p role="status">{status}</p>
              <Button variant="outline" onClick={startNew}>Start a new video</Button>
            </div>
          )}
        </div>
      );
      break;
  }

  const footer = (
    <>
      {busy && (
        <Button variant="secondary" onClick={() => run.current?.abort()}>
          Stop
        </Button>
      )}
      <Button variant="outline" onClick={() => close(false)}>
        Close
      </Button>
    </>
  );

  return (
    <Dialog open={open} onOpenChange={close} title={WHITEBOARD_TITLE} description={WHITEBOARD_ABOUT} footer={footer} size="xl">
      <div className="wb-studio">
        <nav className="wb-steps" aria-label="Steps">
          {STEPS.map((step, at) => (
            <button key={step} type="button" className="wb-step-button" aria-current={draft.step === step ? 'step' : undefined}
              disabled={busy || !stepOpen(draft, step)} onClick={() => apply({ step })}>
              {`${at + 1}. ${STEP_LABELS[step]}`}
            </button>
          ))}
        </nav>
        {accounts !== null && 'error' in accounts && <p className="wb-alert" role="alert">{accounts.error}</p>}
        <div className="wb-body">{body}</div>
        {running !== null && <Progress stage={running.label} percent={running.share === null ? null : running.share * 100} remaining={left ?? undefined} />}
        {alert !== null && <p className="wb-alert" role="alert">{alert}</p>}
      </div>
    </Dialog>
  );
}
