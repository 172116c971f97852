// The Stickman studio: a topic or the user's script, the scenes the planner stages, the voice, then
// captions, added to the timeline as one step. The draft is kept in the project.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { timeLeftText } from '../../model/export/texts';
import type { Usage } from '../../model/providers/pricing';
import { durationText } from '../../model/sound/recording';
import type { Narration } from '../../model/studio/narrationVoice';
import { LOOKS } from '../../model/studio/stickman/directorLooks';
import {
  captionStyleUsable, checkStickmanDraft, listedScene, defaultStickmanDraft, draftLook, FIGURE_STYLE_KEYS, figureStyleOf, figuresLine, LAYING_OUT,
  newStickmanVideo, NO_PLANNER, noScenePlanned, onSequenceNote, PALETTE_KEYS, paletteOf, PLANNING, planningUsage, sceneCastLine, scenesLine,
  sceneTitle, shownName, STICKMAN_ABOUT, STICKMAN_LENGTHS, STICKMAN_STEPS, STICKMAN_STUDIO, STICKMAN_TITLE, STICKMAN_VOICE_FILE, stickmanStartUsage,
  topicHint, type StickmanDraft,
} from '../../model/studio/stickman/studioDraft';
import { accountsUnread, lengthLabel, NO_HEARING, NO_VOICE, SHAPE_LABELS, SHAPES, startHint, stepOpen, storyShape, TONES } from '../../model/studio/story/draft';
import { timeLeft } from '../../model/studio/take';
import { useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import { DraftKeeper, loadDraft } from '../../services/studio/drafts';
import { failureWords, STOPPED } from '../../services/studio/failureWords';
import { useStudioHost, type AccountEntry } from '../../services/studio/host';
import { LOCAL_ACCOUNT, useRecognitionHost, type RecognitionAccount } from '../../services/studio/recognitionHost';
import { writeScript } from '../../services/studio/script';
import { addStickmanStep, planStep } from '../../services/studio/stickman/steps';
import { writerOf } from '../../services/studio/story/steps';
import { hearRecording, makeTake } from '../../services/studio/take';
import { KOKORO_VOICE_GRADES } from '../../services/voice/voices';
import { useLocalVoice } from '../../services/voice/localVoice';
import { CaptionStylePicker } from '../captions/CaptionStylePicker';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { Button, Chip, Dialog, Field, Input, Progress, Select, Switch, TextArea } from '../kit';
import { NarrationVoice } from '../voice/NarrationVoice';
import './storyStudio.css';
import './stickmanStudio.css';

const LOCAL_VOICES = new Set<string>(KOKORO_VOICE_GRADES.map(([id]) => id));
const checkDraft = (draft: StickmanDraft) => checkStickmanDraft(draft, LOCAL_VOICES);
const LOOK_DEFAULT = '';

// The draft of the open project, read on the first opening and kept while the project stays open.
let kept: { session: EditorProject; draft: StickmanDraft } | null = null;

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

interface StickmanStudioProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConnect: () => void;
  /** Told the sentence once a video is added. */
  onAdded?: (message: string) => void;
  /** Whether the Accounts screen is open over the studio. */
  connecting?: boolean;
}

const TAKE_STAGES = {
  speaking: 'The voice is reading the script…',
  hearing: 'Listening to the take…',
  again: 'The take did not pass the check by ear: making it again…',
  keeping: 'Keeping the take in the project…',
} as const;

export function StickmanStudio({ open, onOpenChange, onConnect, onAdded, connecting = false }: StickmanStudioProps) {
  const host = useStudioHost();
  const recognition = useRecognitionHost();
  const localVoice = useLocalVoice();
  const session = useProject((s) => s);
  const media = useProject((s) => s?.project.media ?? []);
  const sequence = useProject((s) => s?.sequence ?? null);
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const [draft, setDraftState] = useState<StickmanDraft | null>(() => (kept !== null && kept.session === session ? kept.draft : null));
  const [accounts, setAccounts] = useState<Accounts>(null);
  const [running, setRunning] = useState<Running | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [toneOpen, setToneOpen] = useState(false);
  const [figuresOpen, setFiguresOpen] = useState(false);
  const [, tick] = useState(0);
  const run = useRef<AbortController | null>(null);
  const keeper = useMemo(() => new DraftKeeper(host, STICKMAN_STUDIO), [host]);

  useEffect(() => () => {
    run.current?.abort();
    void keeper.flush();
  }, [keeper]);

  const setDraft = useCallback(
    (change: (d: StickmanDraft) => StickmanDraft) => {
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
      void loadDraft(host, STICKMAN_STUDIO, defaultStickmanDraft(), checkDraft).then((loaded) => {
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

  // The time left is worded again each second while a job runs.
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
  const shape = draft === null ? '9:16' : storyShape(draft, { width: sequence?.width ?? 1080, height: sequence?.height ?? 1920, empty });
  const priced = (account: string | null, usage: Usage): string => {
    if (account === null) return '';
    try {
      return host.cost(account, 'llm', usage);
    } catch {
      return '';
    }
  };

  /** Runs one job: its label and share on the progress line, its failure as the alert; the draft changes only when it ends well. */
  const runJob = async (label: string, work: (signal: AbortSignal, share: (done: number | null, label?: string) => void) => Promise<void>, account?: string | null) => {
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

  const apply = (change: Partial<StickmanDraft>) => setDraft((d) => ({ ...d, ...change }));

  if (draft === null) {
    return (
      <Dialog open={open} onOpenChange={close} title={STICKMAN_TITLE} description={STICKMAN_ABOUT} size="xl">
        <p className="story-note">Reading the draft…</p>
      </Dialog>
    );
  }

  const look = draftLook(draft);

  const write = () =>
    runJob('Writing the script…', async (signal) => {
      if (draft.from === 'script') return apply({ step: 'script' });
      const written = await writeScript(writerOf(host, draft.llm), draft.topic, draft.tone, draft.audience, draft.seconds, 'en', signal);
      apply({ script: written.script, scenes: [], take: null, step: 'script' });
    }, draft.llm);

  const plan = () =>
    runJob(PLANNING, async (signal) => {
      const [scenes, report] = await planStep(writerOf(host, draft.llm), draft, shape, signal);
      if (scenes.length === 0) throw new Error(noScenePlanned(report.summary));
      apply({ scenes, step: 'scenes' });
    }, draft.llm);

  const makeVoice = () =>
    runJob(TAKE_STAGES.speaking, async (signal, share) => {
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
              fileName: STICKMAN_VOICE_FILE, signal, onStage: (stage) => share(null, TAKE_STAGES[stage]), onProgress: (s) => share(s),
            });
      apply({ take });
    }, draft.voice?.kind === 'account' ? draft.voice.account : draft.hear);

  const addToTimeline = () =>
    runJob(LAYING_OUT, async (signal) => {
      if (session === null || sequence === null) return;
      const added = await addStickmanStep({
        media: session.project.media, draft, sequence, playhead: view.getState().playhead, execute: (command) => edits.execute(command), signal,
      });
      setStatus(added);
      onAdded?.(added);
    }, null);

  const startNew = () => {
    setAlert(null);
    setStatus(null);
    setDraftState((d) => {
      const next = newStickmanVideo(d ?? defaultStickmanDraft());
      if (session !== null) kept = { session, draft: next };
      return next;
    });
    void keeper.discard();
  };

  const left = running === null ? null : timeLeftText(timeLeft((performance.now() - running.started) / 1000, running.share));
  const planCost = priced(draft.llm, planningUsage(draft));
  const startCost = priced(draft.llm, stickmanStartUsage(draft));

  let body;
  switch (draft.step) {
    case 'start': {
      const topic = draft.from === 'topic';
      const text = topic ? draft.topic : draft.script;
      body = (
        <div className="story-step">
          <div className="story-row" role="radiogroup" aria-label="Start">
            <Chip selected={topic} disabled={busy} role="radio" aria-checked={topic} onClick={() => apply({ from: 'topic' })}>From a topic</Chip>
            <Chip selected={!topic} disabled={busy} role="radio" aria-checked={!topic} onClick={() => apply({ from: 'script' })}>From my script</Chip>
          </div>
          {topic ? (
            <>
              <Field label="Topic" hint={topicHint(look)}>
                <TextArea rows={2} value={draft.topic} disabled={busy} onChange={(e) => apply({ topic: e.target.value })} />
              </Field>
              <Field label="Length">
                <Select value={String(draft.seconds)} disabled={busy} onValueChange={(v) => apply({ seconds: Number(v) })}
                  options={STICKMAN_LENGTHS.map((s) => ({ value: String(s), label: lengthLabel(s) }))} />
              </Field>
              <div className="story-row">
                <span className="story-note">{`Tone: ${shownName(draft.tone)}`}</span>
                <Button variant="outline" size="sm" disabled={busy} onClick={() => setToneOpen(!toneOpen)}>{toneOpen ? 'Done' : 'Change the tone'}</Button>
              </div>
              {toneOpen && (
                <div className="story-row">
                  <Field label="Tone">
                    <Select value={draft.tone} disabled={busy} onValueChange={(tone) => apply({ tone })} options={TONES.map((t) => ({ value: t, label: shownName(t) }))} />
                  </Field>
                  <Field label="Audience" hint="Who it is for, in a few words.">
                    <Input value={draft.audience} disabled={busy} onChange={(e) => apply({ audience: e.target.value })} />
                  </Field>
                </div>
              )}
            </>
          ) : (
            <Field label="Your script" hint="Read out as it is written: the figures act it out, scene by scene.">
              <TextArea rows={8} value={draft.script} disabled={busy} onChange={(e) => apply({ script: e.target.value, scenes: [], take: null })} />
            </Field>
          )}
          {empty ? (
            <div className="story-shape" role="radiogroup" aria-label="Shape">
              <span className="label">Shape</span>
              <div className="story-row">
                {SHAPES.map((s) => (
                  <Chip key={s} role="radio" aria-checked={draft.aspect === s} selected={draft.aspect === s} disabled={busy} onClick={() => apply({ aspect: s })}>
                    {SHAPE_LABELS[s]}
                  </Chip>
                ))}
              </div>
            </div>
          ) : (
            <p className="story-note">{onSequenceNote(shape)}</p>
          )}
          <Field label="Look" hint={look.tagline}>
            <Select value={draft.look} disabled={busy} onValueChange={(key) => apply({ look: key, scenes: [] })} options={LOOKS.map((l) => ({ value: l.key, label: l.name }))} />
          </Field>
          <div className="story-row">
            <span className="story-note">{figuresLine(draft)}</span>
            <Button variant="outline" size="sm" disabled={busy} onClick={() => setFiguresOpen(!figuresOpen)}>{figuresOpen ? 'Done' : 'Change the figures'}</Button>
          </div>
          {figuresOpen && (
            <div className="story-row">
              <Field label="Figures">
                <Select value={draft.figureStyle ?? LOOK_DEFAULT} disabled={busy} onValueChange={(v) => apply({ figureStyle: v === LOOK_DEFAULT ? null : v })}
                  options={[{ value: LOOK_DEFAULT, label: `The look's (${shownName(figureStyleOf({ look: draft.look, figureStyle: null }))})` }, ...FIGURE_STYLE_KEYS.map((k) => ({ value: k, label: shownName(k) }))]} />
              </Field>
              <Field label="Colours">
                <Select value={draft.palette ?? LOOK_DEFAULT} disabled={busy} onValueChange={(v) => apply({ palette: v === LOOK_DEFAULT ? null : v })}
                  options={[{ value: LOOK_DEFAULT, label: `The look's (${shownName(paletteOf({ look: draft.look, palette: null }))})` }, ...PALETTE_KEYS.map((k) => ({ value: k, label: shownName(k) }))]} />
              </Field>
            </div>
          )}
          {known !== null && known.llm.length === 0 ? (
            <div className="story-connect">
              <p>{NO_PLANNER}</p>
              <Button variant="outline" onClick={onConnect}>Connect accounts…</Button>
            </div>
          ) : (
            known !== null && (
              <Field label="Write with" hint={startCost === '' ? undefined : startHint(startCost)}>
                <Select value={draft.llm} disabled={busy} onValueChange={(llm) => apply({ llm })} options={known.llm.map((a) => ({ value: a.id, label: a.title }))} />
              </Field>
            )
          )}
          <Button disabled={busy || draft.llm === null || text.trim() === ''} onClick={() => void write()}>{topic ? 'Write the script' : 'Use my script'}</Button>
        </div>
      );
      break;
    }
    case 'script':
      body = (
        <div className="story-step">
          <Field label="Script" hint="Read out as it is written. Change it here before the scenes are planned.">
            <TextArea rows={12} value={draft.script} disabled={busy} onChange={(e) => apply({ script: e.target.value, scenes: [], take: null })} />
          </Field>
          <div className="story-row">
            <Button disabled={busy || draft.script.trim() === ''} onClick={() => void plan()}>Plan the scenes</Button>
            {planCost !== '' && <span className="story-note">{planCost}</span>}
          </div>
        </div>
      );
      break;
    case 'scenes': {
      const seconds = draft.scenes.reduce((sum, s) => sum + (Number.isFinite(s?.duration_seconds) ? s.duration_seconds : 0), 0);
      body = (
        <div className="story-step">
          <p className="story-note">{scenesLine(draft.scenes.length, durationText(seconds))}</p>
          <ol className="story-scenes">
            {draft.scenes.map(listedScene).map((scene, i) => (
              <li key={i} className="story-scene stickman-scene">
                <p className="story-look-name">{sceneTitle(i + 1, scene)}</p>
                <p className="story-scene-words">{scene.narration}</p>
                {scene.characters.length > 0 && <p className="story-note">{sceneCastLine(scene)}</p>}
              </li>
            ))}
          </ol>
          <div className="story-row">
            <Button disabled={busy} onClick={() => apply({ step: 'voice' })}>Make the narration</Button>
            <Button variant="outline" disabled={busy} onClick={() => void plan()}>Plan them again</Button>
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
        <div className="story-step">
          <Switch label="Captions" checked={draft.captions.on} disabled={busy} onCheckedChange={(on) => apply({ captions: { ...draft.captions, on } })} />
          {draft.captions.on && (
            <div className="story-captions">
              <CaptionStylePicker value={draft.captions.style} action="Use" onPick={(style) => apply({ captions: { ...draft.captions, style } })} />
            </div>
          )}
          <Button disabled={busy || (draft.captions.on && !captionStyleUsable(draft.captions.style))} onClick={() => void addToTimeline()}>Add to timeline</Button>
          {status !== null && (
            <div className="story-added">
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
    <Dialog open={open} onOpenChange={close} title={STICKMAN_TITLE} description={STICKMAN_ABOUT} footer={footer} size="xl">
      <div className="story-studio">
        <nav className="story-steps" aria-label="Steps">
          {STICKMAN_STEPS.map((step, at) => (
            <button key={step} type="button" className="story-step-button" aria-current={draft.step === step ? 'step' : undefined}
              disabled={busy || !stepOpen(draft, step)} onClick={() => apply({ step })}>
              {`${at + 1}. ${shownName(step)}`}
            </button>
          ))}
        </nav>
        {accounts !== null && 'error' in accounts && <p className="story-alert" role="alert">{accounts.error}</p>}
        <div className="story-body">{body}</div>
        {running !== null && <Progress stage={running.label} percent={running.share === null ? null : running.share * 100} remaining={left ?? undefined} />}
        {alert !== null && <p className="story-alert" role="alert">{alert}</p>}
      </div>
    </Dialog>
  );
}
