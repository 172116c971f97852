// The Story studio: a topic or the user's script, its scenes (painted pictures or stock footage), the voice,
// then captions and music, added to the timeline as one step. The draft is kept in the project.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { displayName } from '../../model/media/cacheRules';
import { timeLeftText } from '../../model/export/texts';
import { checkScript, spokenSeconds, wordCount } from '../../model/studio/script';
import { timeLeft } from '../../model/studio/take';
import type { Narration } from '../../model/studio/narrationVoice';
import {
  ALL_PAINTED, accountsUnread, candidateCaption, candidateLabel, checkStoryDraft, defaultStoryDraft, downloadingProgress, draftScenesUsage,
  LENGTHS, lengthLabel, moreUsage, newStory, NO_HEARING, NO_IMAGE_ACCOUNT, NO_OWN_PICTURE, NO_STOCK, NO_VOICE, NO_WRITER, NO_WRITING_ACCOUNT,
  NOTHING_FOUND, onSequence, paintingProgress, paintLabel, PAINTED_TAGLINE, PLAIN_TAGLINE, refusedNotice, SHAPE_LABELS, SHAPES, shorterUsage,
  SOME_PAINTED, startHint, startUsage, STEP_LABELS, STEPS, stepOpen, STORY_ABOUT, STORY_STUDIO, STORY_TITLE, STORY_VOICE_FILE, scriptCosts, scriptHint,
  storyShape, TONES, toneLine, toPaint, type StoryDraft, type StoryScene, type StoryStep,
} from '../../model/studio/story/draft';
import { isPaintedLook, PACINGS, SHELVES, storyLookByKey, STORY_LOOKS, defaultPacing, type Pacing, type Shelf, type StoryLookRow } from '../../model/studio/story/looks';
import { providerDescriptor } from '../../model/providers/catalogue';
import { paintSize } from '../../model/studio/story/pictures';
import type { Usage } from '../../model/providers/pricing';
import { useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import { DraftKeeper, loadDraft } from '../../services/studio/drafts';
import { failureWords, STOPPED } from '../../services/studio/failureWords';
import { useStudioHost, type AccountEntry } from '../../services/studio/host';
import { useImageService } from '../../services/studio/images';
import { LOCAL_ACCOUNT, useRecognitionHost, type RecognitionAccount } from '../../services/studio/recognitionHost';
import { findScenesStep, moreStep, paintCounts, paintStep, searchAgainStep, shorterStep, writeStep } from '../../services/studio/story/steps';
import { hearRecording, makeTake } from '../../services/studio/take';
import { KOKORO_VOICE_GRADES } from '../../services/voice/voices';
import { useLocalVoice } from '../../services/voice/localVoice';
import { CaptionStylePicker } from '../captions/CaptionStylePicker';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { Button, Chip, Dialog, Field, Input, Progress, Select, Switch, TextArea } from '../kit';
import { NarrationVoice } from '../voice/NarrationVoice';
import { addStoryStep } from '../../services/studio/story/add';
import { saveCredits } from '../../services/studio/story/stock';
import { createSubtitleFiles, type SubtitleFiles } from '../../services/captions/subtitleFiles';
import './storyStudio.css';

// The save dialog's files, made on the first save.
let subtitleFiles: SubtitleFiles | null = null;
const LOCAL_VOICES = new Set<string>(KOKORO_VOICE_GRADES.map(([id]) => id));
const checkDraft = (draft: StoryDraft) => checkStoryDraft(draft, LOCAL_VOICES);

// The draft of the open project, read on the first opening and kept while the project stays open.
let kept: { session: EditorProject; draft: StoryDraft } | null = null;

interface Known {
  llm: AccountEntry[];
  stock: AccountEntry[];
  voice: AccountEntry[];
  images: AccountEntry[];
  hearing: RecognitionAccount[];
}
type Accounts = { list: Known } | { error: string } | null;

interface Running {
  label: string;
  share: number | null;
  started: number;
}

interface StoryStudioProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConnect: () => void;
  /** Whether the Accounts screen is open over the studio. */
  connecting?: boolean;
}

const PACING_LABELS: Readonly<Record<Pacing, string>> = { calm: 'Calm: longer shots', balanced: 'Balanced', fast: 'Fast: quick cuts' };
const TAKE_STAGES = {
  speaking: 'The voice is reading the script…',
  hearing: 'Listening to the take…',
  again: 'The take did not pass the check by ear: making it again…',
  keeping: 'Keeping the take in the project…',
} as const;

const gradientOf = (look: StoryLookRow | null) =>
  look === null ? 'linear-gradient(135deg, #3a3f4b, #1f2329)' : `linear-gradient(135deg, ${look.preview.from}, ${look.preview.via}, ${look.preview.to})`;

export function StoryStudio({ open, onOpenChange, onConnect, connecting = false }: StoryStudioProps) {
  const host = useStudioHost();
  const recognition = useRecognitionHost();
  const images = useImageService();
  const localVoice = useLocalVoice();
  const session = useProject((s) => s);
  const media = useProject((s) => s?.project.media ?? []);
  const sequence = useProject((s) => s?.sequence ?? null);
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const [draft, setDraftState] = useState<StoryDraft | null>(() => (kept !== null && kept.session === session ? kept.draft : null));
  const [accounts, setAccounts] = useState<Accounts>(null);
  const [running, setRunning] = useState<Running | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [toneOpen, setToneOpen] = useState(false);
  const [looksOpen, setLooksOpen] = useState(false);
  const [shelf, setShelf] = useState<Shelf>(SHELVES[0].id);
  const [, tick] = useState(0);
  const run = useRef<AbortController | null>(null);
  const keeper = useMemo(() => new DraftKeeper(host, STORY_STUDIO), [host]);

  useEffect(() => () => {
    run.current?.abort();
    void keeper.flush();
  }, [keeper]);

  const setDraft = useCallback(
    (change: (d: StoryDraft) => StoryDraft) => {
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
      void loadDraft(host, STORY_STUDIO, defaultStoryDraft(), checkDraft).then((loaded) => {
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
    Promise.all([host.accounts(), images.accounts().catch(() => [] as AccountEntry[]), hearing]).then(
      ([studio, picture, heard]) => live && setAccounts({ list: { ...studio, images: picture, hearing: heard } }),
      (error: unknown) => live && setAccounts({ error: accountsUnread(failureWords(error)) }),
    );
    return () => {
      live = false;
    };
  }, [open, connecting, host, images, recognition]);

  // A draft whose accounts are no longer listed takes the first ones.
  useEffect(() => {
    if (accounts === null || !('list' in accounts)) return;
    const { llm, hearing, images: painters } = accounts.list;
    setDraft((d) => {
      const next = { ...d };
      if (!llm.some((a) => a.id === d.llm)) next.llm = llm[0]?.id ?? null;
      if (!hearing.some((a) => a.id === d.hear)) next.hear = hearing[0]?.id ?? null;
      if (!painters.some((a) => a.id === d.imageAccount)) next.imageAccount = painters[0]?.id ?? null;
      return next.llm === d.llm && next.hear === d.hear && next.imageAccount === d.imageAccount ? d : next;
    });
  }, [accounts, draft === null, setDraft]); // eslint-disable-line react-hooks/exhaustive-deps

  // The time left is worded again each second while a step runs.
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

  /** Runs one step: its label and share on the progress line, its failure as the alert. */
  const runStep = async (label: string, work: (signal: AbortSignal, share: (done: number | null, label?: string) => void) => Promise<void>, account?: string | null) => {
    if (running !== null) return;
    const controller = new AbortController();
    run.current = controller;
    setAlert(null);
    setNotice(null);
    setStatus(null);
    const started = performance.now();
    setRunning({ label, share: null, started });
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

  const apply = (change: Partial<StoryDraft>) => setDraft((d) => ({ ...d, ...change }));

  if (draft === null) {
    return (
      <Dialog open={open} onOpenChange={close} title={STORY_TITLE} description={STORY_ABOUT} size="xl">
        <p className="story-note">Reading the draft…</p>
      </Dialog>
    );
  }

  const look = storyLookByKey(draft.look);
  const painted = look !== null && isPaintedLook(look);
  const lookPanel = (
    <LookPanel
      draft={draft}
      look={look}
      open={looksOpen}
      busy={busy}
      shelf={shelf}
      imageAccounts={known?.images ?? null}
      onOpen={setLooksOpen}
      onShelf={setShelf}
      onConnect={onConnect}
      onChange={(change) => setDraft((d) => ({ ...d, ...change }))}
    />
  );

  const write = () =>
    runStep('Writing the script…', async (signal) => {
      if (draft.llm === null) throw new Error(NO_WRITING_ACCOUNT);
      apply(await writeStep(host, draft, signal));
    }, draft.llm);

  const findScenes = () =>
    runStep('Splitting the script into scenes and finding their footage…', async (signal) => {
      const found = await findScenesStep(host, draft, shape, signal);
      apply(found.change);
      setNotice(found.notice);
    }, draft.llm);

  const paint = () =>
    runStep('Painting the pictures…', async (signal, share) => {
      const { toDo } = paintCounts(draft.scenes);
      let done = 0;
      const refused: string[] = [];
      if (session === null) return;
      share(0, paintingProgress(0, toDo));
      await paintStep(images, session, draft, shape, {
        onPainted: (sceneIndex, mediaId) => {
          done += 1;
          share(done / toDo, paintingProgress(done, toDo));
          setDraft((d) => ({ ...d, scenes: d.scenes.map((s) => (s.sceneIndex === sceneIndex ? { ...s, pictures: [...s.pictures, mediaId] } : s)) }));
        },
        onDropped: (sceneIndex, prompt, why) => {
          refused.push(why);
          setDraft((d) => ({
            ...d,
            scenes: d.scenes.map((s) => (s.sceneIndex === sceneIndex ? { ...s, picturePrompts: without(s.picturePrompts, prompt, s.pictures.length) } : s)),
          }));
        },
      }, signal).finally(() => {
        if (refused.length > 0) setNotice(refusedNotice(refused.length, refused[0]!));
      });
    }, draft.imageAccount);

  const makeVoice = () =>
    runStep(TAKE_STAGES.speaking, async (signal, share) => {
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
              fileName: STORY_VOICE_FILE, signal, onStage: (stage) => share(null, TAKE_STAGES[stage]), onProgress: (s) => share(s),
            });
      apply({ take });
    }, draft.voice?.kind === 'account' ? draft.voice.account : draft.hear);

  const addToTimeline = () =>
    runStep('Downloading the footage…', async (signal, share) => {
      if (session === null) return;
      const added = await addStoryStep({
        host, project: session, draft, playhead: view.getState().playhead, execute: (command) => edits.execute(command), signal,
        onScene: (done, of) => share(done / of, downloadingProgress(done, of)),
        onDucking: () => share(null, 'Ducking the music under the voice…'),
      });
      setStatus(added);
    }, null);

  const saveTheCredits = async () => {
    setAlert(null);
    try {
      const said = await saveCredits((subtitleFiles ??= createSubtitleFiles()), draft.scenes);
      if (said !== null) setNotice(said);
    } catch (error) {
      setAlert(failureWords(error));
    }
  };

  const startNew = () => {
    setAlert(null);
    setNotice(null);
    setStatus(null);
    setDraftState((d) => {
      const next = newStory(d ?? defaultStoryDraft());
      if (session !== null) kept = { session, draft: next };
      return next;
    });
    void keeper.discard();
  };

  const scriptProblem = draft.script.trim() === '' ? null : checkScript(draft.script);
  const left = running === null ? null : timeLeftText(timeLeft((performance.now() - running.started) / 1000, running.share));

  let body;
  switch (draft.step) {
    case 'start':
      body = (
        <StartStep draft={draft} busy={busy} empty={empty} shape={shape} known={known} toneOpen={toneOpen} onTone={setToneOpen} lookPanel={lookPanel}
          cost={priced(draft.llm, startUsage(draft))} onChange={apply} onConnect={onConnect} onWrite={() => void write()} />
      );
      break;
    case 'script':
      body = (
        <div className="story-step">
          <Field label="Script" hint={scriptHint(spokenSeconds(draft.script, 'en'), wordCount(draft.script))} error={scriptProblem}>
            <TextArea rows={12} value={draft.script} disabled={busy} onChange={(e) => apply({ script: e.target.value, scenes: [], take: null })} />
          </Field>
          <div className="story-row">
            <Button variant="outline" disabled={busy || draft.llm === null || draft.script.trim() === ''}
              onClick={() => void runStep('Writing more…', async (signal) => apply(await moreStep(host, draft, signal)), draft.llm)}>
              Write more
            </Button>
            <Button variant="outline" disabled={busy || draft.llm === null || draft.script.trim() === ''}
              onClick={() => void runStep('Making it shorter…', async (signal) => {
                const shorter = await shorterStep(host, draft, signal);
                apply(shorter.change);
                setNotice(shorter.notice);
              }, draft.llm)}>
              Shorter
            </Button>
          </div>
          <p className="story-note">{scriptCosts(priced(draft.llm, moreUsage(draft)), priced(draft.llm, shorterUsage(draft)), priced(draft.llm, draftScenesUsage(draft)))}</p>
          {known !== null && known.stock.length === 0 && !painted ? (
            <div className="story-connect">
              <p>{NO_STOCK}</p>
              <Button variant="outline" onClick={onConnect}>Connect accounts…</Button>
            </div>
          ) : (
            <Button disabled={busy || draft.script.trim() === '' || scriptProblem !== null || draft.llm === null} onClick={() => void findScenes()}>
              Find the scenes
            </Button>
          )}
        </div>
      );
      break;
    case 'scenes':
      body = (
        <ScenesStep draft={draft} painted={painted} busy={busy} known={known} media={media} shape={shape}
          imageCost={(n) => {
            if (draft.imageAccount === null) return '';
            try {
              return images.cost(draft.imageAccount, n, paintSize(shape));
            } catch {
              return '';
            }
          }}
          onConnect={onConnect} onPaint={() => void paint()} onNext={() => apply({ step: 'voice' })}
          onScene={(scene) => setDraft((d) => ({ ...d, scenes: d.scenes.map((s) => (s.sceneIndex === scene.sceneIndex ? scene : s)) }))}
          onSearch={(scene, term) => void runStep('Searching again…', async (signal) => {
            const again = await searchAgainStep(host, scene, term, shape, signal);
            setDraft((d) => ({ ...d, scenes: d.scenes.map((s) => (s.sceneIndex === scene.sceneIndex ? again.scene : s)) }));
            setNotice(again.notice);
          })}
        />
      );
      break;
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
          nextLabel="Captions and music"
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
          <Field label="Music" hint="One of your sounds, ducked under the voice.">
            <Select
              value={draft.musicId ?? ''}
              disabled={busy}
              onValueChange={(id) => apply({ musicId: id === '' ? null : id })}
              options={[{ value: '', label: 'No music' }, ...media.filter((m) => m.kind === 'audio' && m.id !== draft.take?.mediaId).map((m) => ({ value: m.id, label: displayName(m.path) }))]}
            />
          </Field>
          <div className="story-row">
            <Button disabled={busy || draft.scenes.length === 0 || draft.take === null} onClick={() => void addToTimeline()}>Add to timeline</Button>
            <Button variant="outline" disabled={busy || draft.scenes.length === 0} onClick={() => void saveTheCredits()}>Save the credits…</Button>
          </div>
          {status !== null && (
            <div className="story-added">
              <p role="status">{status}</p>
              <Button variant="outline" onClick={startNew}>Start a new story</Button>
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
    <Dialog open={open} onOpenChange={close} title={STORY_TITLE} description={STORY_ABOUT} footer={footer} size="xl">
      <div className="story-studio">
        <nav className="story-steps" aria-label="Steps">
          {STEPS.map((step, at) => (
            <button key={step} type="button" className="story-step-button" aria-current={draft.step === step ? 'step' : undefined}
              disabled={busy || !stepOpen(draft, step)} onClick={() => apply({ step })}>
              {`${at + 1}. ${STEP_LABELS[step]}`}
            </button>
          ))}
        </nav>
        {accounts !== null && 'error' in accounts && <p className="story-alert" role="alert">{accounts.error}</p>}
        <div className="story-body">{body}</div>
        {running !== null && <Progress stage={running.label} percent={running.share === null ? null : running.share * 100} remaining={left ?? undefined} />}
        {alert !== null && <p className="story-alert" role="alert">{alert}</p>}
        {notice !== null && <p className="story-notice">{notice}</p>}
        {status !== null && draft.step !== 'add' && <p className="story-status" role="status">{status}</p>}
      </div>
    </Dialog>
  );
}

/** The prompt list without one prompt that was still to paint (at or after `from`). */
function without(prompts: readonly string[], prompt: string, from: number): string[] {
  const at = prompts.indexOf(prompt, from);
  return at < 0 ? [...prompts] : [...prompts.slice(0, at), ...prompts.slice(at + 1)];
}

interface StartProps {
  draft: StoryDraft;
  busy: boolean;
  empty: boolean;
  shape: string;
  known: Known | null;
  toneOpen: boolean;
  onTone: (open: boolean) => void;
  lookPanel: React.ReactNode;
  cost: string;
  onChange: (change: Partial<StoryDraft>) => void;
  onConnect: () => void;
  onWrite: () => void;
}

function StartStep({ draft, busy, empty, shape, known, toneOpen, onTone, lookPanel, cost, onChange, onConnect, onWrite }: StartProps) {
  const topic = draft.from === 'topic';
  const text = topic ? draft.topic : draft.script;
  const ready = !busy && draft.llm !== null && text.trim() !== '';
  return (
    <div className="story-step">
      <div className="story-row" role="radiogroup" aria-label="Start">
        <Chip selected={topic} disabled={busy} role="radio" aria-checked={topic} onClick={() => onChange({ from: 'topic' })}>From a topic</Chip>
        <Chip selected={!topic} disabled={busy} role="radio" aria-checked={!topic} onClick={() => onChange({ from: 'script' })}>From my script</Chip>
      </div>
      {topic ? (
        <>
          <Field label="Topic" hint="What the story is about, in a line or two.">
            <TextArea rows={2} value={draft.topic} disabled={busy} onChange={(e) => onChange({ topic: e.target.value })} />
          </Field>
          <Field label="Length">
            <Select value={String(draft.seconds)} disabled={busy} onValueChange={(v) => onChange({ seconds: Number(v) })}
              options={LENGTHS.map((s) => ({ value: String(s), label: lengthLabel(s) }))} />
          </Field>
          <div className="story-row">
            <span className="story-note">{toneLine(draft)}</span>
            <Button variant="outline" size="sm" disabled={busy} onClick={() => onTone(!toneOpen)}>{toneOpen ? 'Done' : 'Change the tone'}</Button>
          </div>
          {toneOpen && (
            <div className="story-row">
              <Field label="Tone">
                <Select value={draft.tone} disabled={busy} onValueChange={(tone) => onChange({ tone })} options={TONES.map((t) => ({ value: t, label: t }))} />
              </Field>
              <Field label="Audience" hint="Who it is for, in a few words.">
                <Input value={draft.audience} disabled={busy} onChange={(e) => onChange({ audience: e.target.value })} />
              </Field>
            </div>
          )}
        </>
      ) : (
        <Field label="Your script" hint="Read out as it is written: a scene is made for each part.">
          <TextArea rows={8} value={draft.script} disabled={busy} onChange={(e) => onChange({ script: e.target.value, scenes: [], take: null })} />
        </Field>
      )}
      {empty ? (
        <div className="story-shape" role="radiogroup" aria-label="Shape">
          <span className="label">Shape</span>
          <div className="story-row">
            {SHAPES.map((s) => (
              <Chip key={s} role="radio" aria-checked={draft.aspect === s} selected={draft.aspect === s} disabled={busy} onClick={() => onChange({ aspect: s })}>
                {SHAPE_LABELS[s]}
              </Chip>
            ))}
          </div>
        </div>
      ) : (
        <p className="story-note">{onSequence(shape as StoryDraft['aspect'])}</p>
      )}
      {lookPanel}
      {known !== null && known.llm.length === 0 ? (
        <div className="story-connect">
          <p>{NO_WRITER}</p>
          <Button variant="outline" onClick={onConnect}>Connect accounts…</Button>
        </div>
      ) : (
        known !== null && (
          <Field label="Write with" hint={cost === '' ? undefined : startHint(cost)}>
            <Select value={draft.llm} disabled={busy} onValueChange={(llm) => onChange({ llm })} options={known.llm.map((a) => ({ value: a.id, label: a.title }))} />
          </Field>
        )
      )}
      <Button disabled={!ready} onClick={onWrite}>{topic ? 'Write the script' : 'Use my script'}</Button>
    </div>
  );
}

interface LookProps {
  draft: StoryDraft;
  look: StoryLookRow | null;
  open: boolean;
  busy: boolean;
  shelf: Shelf;
  imageAccounts: AccountEntry[] | null;
  onOpen: (open: boolean) => void;
  onShelf: (shelf: Shelf) => void;
  onConnect: () => void;
  onChange: (change: Partial<StoryDraft>) => void;
}

function LookPanel({ draft, look, open, busy, shelf, imageAccounts, onOpen, onShelf, onConnect, onChange }: LookProps) {
  const painted = look !== null && isPaintedLook(look);
  const choose = (row: StoryLookRow | null) =>
    onChange({ look: row?.key ?? null, pacing: defaultPacing(row, draft.seconds) });
  return (
    <section className="story-look" aria-label="Look">
      <div className="story-look-card">
        <div className="story-look-swatch" style={{ background: gradientOf(look) }} />
        <div className="story-look-words">
          <p className="story-look-name">Look: {look?.name ?? 'Plain'}</p>
          <p className="story-note">{look === null ? PLAIN_TAGLINE : `${look.tagline}${painted ? PAINTED_TAGLINE : ''}`}</p>
        </div>
        <Button variant="outline" size="sm" disabled={busy} onClick={() => onOpen(!open)}>{open ? 'Keep this look' : 'Change the look'}</Button>
      </div>
      {open && (
        <>
          <div className="story-row" role="tablist" aria-label="Shelves">
            {SHELVES.map((s) => (
              <Chip key={s.id} selected={shelf === s.id} role="tab" aria-selected={shelf === s.id} onClick={() => onShelf(s.id)}>{s.label}</Chip>
            ))}
          </div>
          <ul className="story-looks">
            <li>
              <button type="button" className="story-look-option" aria-pressed={look === null} disabled={busy} onClick={() => choose(null)}>
                <span className="story-look-swatch" style={{ background: gradientOf(null) }} />
                <span className="story-look-name">Plain</span>
                <span className="story-note">Stock footage</span>
              </button>
            </li>
            {STORY_LOOKS.filter((l) => l.categories.includes(shelf)).map((l) => (
              <li key={l.key}>
                <button type="button" className="story-look-option" aria-pressed={look?.key === l.key} disabled={busy} onClick={() => choose(l)}>
                  <span className="story-look-swatch" style={{ background: gradientOf(l) }} />
                  <span className="story-look-name">{l.name}</span>
                  <span className="story-note">{`${isPaintedLook(l) ? 'Painted' : 'Stock footage'} · best for ${l.best_for.slice(0, 2).join(', ')}`}</span>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
      {look !== null && (
        <div className="story-row">
          <Field label="Pacing">
            <Select<Pacing> value={draft.pacing} disabled={busy} onValueChange={(pacing) => onChange({ pacing })} options={PACINGS.map((p) => ({ value: p, label: PACING_LABELS[p] }))} />
          </Field>
          <Switch label="Sound effects on the cuts" checked={draft.soundEffects} disabled={busy} onCheckedChange={(soundEffects) => onChange({ soundEffects })} />
        </div>
      )}
      {painted && imageAccounts !== null && (imageAccounts.length === 0 ? (
        <div className="story-connect">
          <p>{NO_IMAGE_ACCOUNT}</p>
          <Button variant="outline" onClick={onConnect}>Connect accounts…</Button>
        </div>
      ) : (
        <Field label="Paint with">
          <Select value={draft.imageAccount} disabled={busy} onValueChange={(imageAccount) => onChange({ imageAccount })} options={imageAccounts.map((a) => ({ value: a.id, label: a.title }))} />
        </Field>
      ))}
    </section>
  );
}

interface ScenesProps {
  draft: StoryDraft;
  painted: boolean;
  busy: boolean;
  known: Known | null;
  media: readonly import('../../model/document/project').MediaRef[];
  shape: string;
  imageCost: (pictures: number) => string;
  onConnect: () => void;
  onPaint: () => void;
  onNext: () => void;
  onScene: (scene: StoryScene) => void;
  onSearch: (scene: StoryScene, term: string) => void;
}

function ScenesStep({ draft, painted, busy, known, media, imageCost, onConnect, onPaint, onNext, onScene, onSearch }: ScenesProps) {
  const { toDo, painted: done } = paintCounts(draft.scenes);
  const account = known?.images.find((a) => a.id === draft.imageAccount) ?? null;
  return (
    <div className="story-step">
      <ol className="story-scenes">
        {draft.scenes.map((scene) => (
          <li key={scene.sceneIndex} className="story-scene">
            <p className="story-scene-words">{scene.narration}</p>
            {painted ? <PaintedScene scene={scene} media={media} /> : <StockScene scene={scene} busy={busy} media={media} onScene={onScene} onSearch={onSearch} />}
          </li>
        ))}
      </ol>
      {painted && known !== null && account === null && (
        <div className="story-connect">
          <p>{NO_IMAGE_ACCOUNT}</p>
          <Button variant="outline" onClick={onConnect}>Connect accounts…</Button>
        </div>
      )}
      {painted && account !== null && (toDo > 0 ? (
        <div className="story-row">
          <p className="story-note">{toPaint(toDo, account.title, imageCost(toDo))}</p>
          <Button disabled={busy} onClick={onPaint}>{paintLabel(toDo, done)}</Button>
        </div>
      ) : (
        <p className="story-note">{ALL_PAINTED}</p>
      ))}
      <div className="story-row">
        <Button variant={painted && toDo > 0 ? 'outline' : 'primary'} disabled={busy} onClick={onNext}>Choose the voice</Button>
        {painted && toDo > 0 && done > 0 && <span className="story-note">{SOME_PAINTED}</span>}
      </div>
    </div>
  );
}

function PaintedScene({ scene, media }: { scene: StoryScene; media: ScenesProps['media'] }) {
  const rest = scene.picturePrompts.slice(scene.pictures.length);
  return (
    <>
      {scene.pictures.length > 0 && (
        <ul className="story-thumbs">
          {scene.pictures.map((id) => (
            <li key={id}><MediaThumb id={id} media={media} /></li>
          ))}
        </ul>
      )}
      {rest.map((prompt, at) => (
        <p key={at} className="story-note">To paint: {prompt}</p>
      ))}
      {scene.pictures.length === 0 && rest.length === 0 && <p className="story-note">{NO_OWN_PICTURE}</p>}
    </>
  );
}

function StockScene({ scene, busy, media, onScene, onSearch }: { scene: StoryScene; busy: boolean; media: ScenesProps['media']; onScene: (s: StoryScene) => void; onSearch: (s: StoryScene, term: string) => void }) {
  const [term, setTerm] = useState(scene.searchQueries[0] ?? '');
  const chosen = scene.chosen;
  const own = media.filter((m) => m.kind === 'video' || m.kind === 'image');
  return (
    <>
      {scene.candidates.length === 0 ? (
        <p className="story-note">{NOTHING_FOUND}</p>
      ) : (
        <ul className="story-candidates">
          {scene.candidates.map((clip, at) => {
            const library = providerDescriptor(clip.provider).title;
            const pressed = chosen !== null && 'candidate' in chosen && chosen.candidate === at;
            return (
              <li key={`${clip.provider}-${clip.clipId}`}>
                <button type="button" className="story-candidate" aria-pressed={pressed} aria-label={candidateLabel(clip, library)} disabled={busy}
                  onClick={() => onScene({ ...scene, chosen: { candidate: at } })}>
                  <StockThumb address={clip.thumbUrl} />
                  <span className="story-note">{candidateCaption(clip, library)}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <div className="story-row">
        <Field label="Search for">
          <Input value={term} disabled={busy} onChange={(e) => setTerm(e.target.value)} />
        </Field>
        <Button variant="outline" size="sm" disabled={busy || term.trim() === ''} onClick={() => onSearch(scene, term.trim())}>Search again</Button>
      </div>
      {own.length > 0 && (
        <Field label="Or use your own">
          <Select
            value={chosen !== null && 'mediaId' in chosen ? chosen.mediaId : null}
            placeholder="Choose a clip or picture"
            disabled={busy}
            onValueChange={(mediaId) => onScene({ ...scene, chosen: { mediaId } })}
            options={own.map((m) => ({ value: m.id, label: displayName(m.path) }))}
          />
        </Field>
      )}
    </>
  );
}

/** A library's thumbnail, fetched through the studio host (the page reaches no address itself). */
function StockThumb({ address }: { address: string }) {
  const host = useStudioHost();
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!address) return;
    const controller = new AbortController();
    let made: string | null = null;
    host.thumb(address, controller.signal).then(
      (picture) => {
        if (picture === null || controller.signal.aborted) return;
        setUrl((made = URL.createObjectURL(new Blob([picture.bytes as BlobPart], { type: picture.type }))));
      },
      () => {},
    );
    return () => {
      controller.abort();
      if (made !== null) URL.revokeObjectURL(made);
    };
  }, [host, address]);
  return url === null ? <span className="story-candidate-blank" /> : <img src={url} alt="" />;
}

function MediaThumb({ id, media }: { id: string; media: ScenesProps['media'] }) {
  const session = useProject((s) => s);
  const item = media.find((m) => m.id === id);
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (session === null || item === undefined) return;
    let live = true;
    let made: string | null = null;
    session.thumbnailUrl(item).then(
      (address) => {
        if (live) setUrl((made = address));
        else if (address !== null) URL.revokeObjectURL(address);
      },
      () => {},
    );
    return () => {
      live = false;
      if (made !== null) URL.revokeObjectURL(made);
    };
  }, [session, item]);
  return url === null ? <span className="story-thumb" /> : <img className="story-thumb" src={url} alt={item ? displayName(item.path) : ''} />;
}

export type { StoryStep };
