// The Stickman studio: a topic or the user's script, the scenes the planner stages, the voice, then
// captions, added to the timeline as one step. The draft is kept in the project.
import { useCallback, useEffect, useState } from 'react';
import type { Usage } from '../../model/providers/pricing';
import { durationText } from '../../model/sound/recording';
import { LOOKS } from '../../model/studio/stickman/directorLooks';
import {
  captionStyleUsable, checkStickmanDraft, listedScene, defaultStickmanDraft, draftLook, FIGURE_STYLE_KEYS, figureStyleOf, figuresLine, LAYING_OUT,
  newStickmanVideo, NO_PLANNER, noScenePlanned, onSequenceNote, PALETTE_KEYS, paletteOf, PLANNING, planningUsage, sceneCastLine, scenesLine,
  sceneTitle, shownName, STICKMAN_ABOUT, STICKMAN_LENGTHS, STICKMAN_STEPS, STICKMAN_STUDIO, STICKMAN_TITLE, STICKMAN_VOICE_FILE, stickmanStartUsage,
  topicHint, type StickmanDraft,
} from '../../model/studio/stickman/studioDraft';
import { SHAPE_LABELS, SHAPES, startHint, stepOpen, storyShape } from '../../model/studio/story/draft';
import { useProject } from '../../services/editor';
import { loadDraft } from '../../services/studio/drafts';
import { useStudioHost } from '../../services/studio/host';
import { useRecognitionHost } from '../../services/studio/recognitionHost';
import { writeScript } from '../../services/studio/script';
import { addStickmanStep, planStep } from '../../services/studio/stickman/steps';
import { writerOf } from '../../services/studio/story/steps';
import { KOKORO_VOICE_GRADES } from '../../services/voice/voices';
import { useLocalVoice } from '../../services/voice/localVoice';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { Button, Field, Select } from '../kit';
import { NarrationStep, TAKE_STAGES, takeAccount, takeWork } from './StudioNarration';
import { ChoiceLine, LengthChoice, LookChoice, ScriptField, ToneChoice, TopicField, WriterChoice } from './StudioFields';
import { Added, CaptionsChoice, DraftReading, ShapeChoice, StartFrom, StudioSteps } from './StudioSteps';
import { hearingAccounts, listed, settleListed, useStudioAccounts } from './useStudioAccounts';
import { draftSlot, useStudioDraft } from './useStudioDraft';
import { llmCost } from './pricing';
import { closer, useStudioJob } from './useStudioJob';
import './storyStudio.css';
import './stickmanStudio.css';

const LOCAL_VOICES = new Set<string>(KOKORO_VOICE_GRADES.map(([id]) => id));
const checkDraft = (draft: StickmanDraft) => checkStickmanDraft(draft, LOCAL_VOICES);
const LOOK_DEFAULT = '';
const slot = draftSlot<StickmanDraft>();

interface StickmanStudioProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConnect: () => void;
  /** Told the sentence once a video is added. */
  onAdded?: (message: string) => void;
  /** Whether the Accounts screen is open over the studio. */
  connecting?: boolean;
}

export function StickmanStudio({ open, onOpenChange, onConnect, onAdded, connecting = false }: StickmanStudioProps) {
  const host = useStudioHost();
  const recognition = useRecognitionHost();
  const localVoice = useLocalVoice();
  const session = useProject((s) => s);
  const media = useProject((s) => s?.project.media ?? []);
  const sequence = useProject((s) => s?.sequence ?? null);
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const [toneOpen, setToneOpen] = useState(false);
  const [figuresOpen, setFiguresOpen] = useState(false);
  const job = useStudioJob();
  const { busy, runJob, setStatus, status } = job;
  const { draft, setDraft, restart, flush } = useStudioDraft({
    slot, session, open, store: host, name: STICKMAN_STUDIO, read: () => loadDraft(host, STICKMAN_STUDIO, defaultStickmanDraft(), checkDraft),
  });
  const accounts = useStudioAccounts(open, connecting, useCallback(
    () => Promise.all([host.accounts(), hearingAccounts(recognition)]).then(([studio, heard]) => ({ llm: studio.llm, voice: studio.voice, hearing: heard })),
    [host, recognition],
  ));
  const known = listed(accounts);

  // A draft whose accounts are no longer listed takes the first ones.
  useEffect(() => {
    if (known !== null) setDraft((d) => settleListed(d, { llm: known.llm, hear: known.hearing }));
  }, [accounts, draft === null, setDraft]); // eslint-disable-line react-hooks/exhaustive-deps

  const close = closer(onOpenChange, job.stop, flush);

  const empty = sequence === null || sequence.tracks.every((t) => t.clips.length === 0);
  const shape = draft === null ? '9:16' : storyShape(draft, { width: sequence?.width ?? 1080, height: sequence?.height ?? 1920, empty });
  const priced = (account: string | null, usage: Usage) => llmCost(host, account, usage);

  const apply = (change: Partial<StickmanDraft>) => setDraft((d) => ({ ...d, ...change }));

  if (draft === null) return <DraftReading open={open} onOpenChange={close} title={STICKMAN_TITLE} description={STICKMAN_ABOUT} />;

  const look = draftLook(draft);

  // Each job changes the draft only when it ends well.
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
    runJob(TAKE_STAGES.speaking, takeWork({
      host, recognition, localVoice, session, draft, hearing: known?.hearing, fileName: STICKMAN_VOICE_FILE, onTake: (take) => apply({ take }),
    }), takeAccount(draft));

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
    job.clear();
    restart((d) => newStickmanVideo(d ?? defaultStickmanDraft()));
  };

  const planCost = priced(draft.llm, planningUsage(draft));
  const startCost = priced(draft.llm, stickmanStartUsage(draft));

  let body;
  switch (draft.step) {
    case 'start': {
      const topic = draft.from === 'topic';
      const text = topic ? draft.topic : draft.script;
      body = (
        <div className="studio-step">
          <StartFrom topic={topic} busy={busy} onFrom={(from) => apply({ from })} />
          {topic ? (
            <>
              <TopicField hint={topicHint(look)} topic={draft.topic} busy={busy} onTopic={(topic) => apply({ topic })} />
              <LengthChoice lengths={STICKMAN_LENGTHS} seconds={draft.seconds} busy={busy} onSeconds={(seconds) => apply({ seconds })} />
              <ChoiceLine line={`Tone: ${shownName(draft.tone)}`} open={toneOpen} busy={busy} change="Change the tone" onOpen={setToneOpen} />
              {toneOpen && (
                <ToneChoice tone={draft.tone} label={shownName} busy={busy} onTone={(tone) => apply({ tone })}
                  audience={{ value: draft.audience, onChange: (audience) => apply({ audience }) }} />
              )}
            </>
          ) : (
            <ScriptField label="Your script" rows={8} hint="Read out as it is written: the figures act it out, scene by scene." script={draft.script} busy={busy}
              onScript={(script) => apply({ script, scenes: [], take: null })} />
          )}
          {empty ? (
            <ShapeChoice shapes={SHAPES} labels={SHAPE_LABELS} chosen={draft.aspect} busy={busy} onChoose={(aspect) => apply({ aspect })} />
          ) : (
            <p className="studio-note">{onSequenceNote(shape)}</p>
          )}
          <LookChoice looks={LOOKS} chosen={draft.look} tagline={look.tagline} busy={busy} onChoose={(key) => apply({ look: key, scenes: [] })} />
          <ChoiceLine line={figuresLine(draft)} open={figuresOpen} busy={busy} change="Change the figures" onOpen={setFiguresOpen} />
          {figuresOpen && (
            <div className="studio-row">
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
          <WriterChoice accounts={known?.llm ?? null} missing={NO_PLANNER} chosen={draft.llm} hint={startCost === '' ? undefined : startHint(startCost)} busy={busy}
            onChoose={(llm) => apply({ llm })} onConnect={onConnect} />
          <Button disabled={busy || draft.llm === null || text.trim() === ''} onClick={() => void write()}>{topic ? 'Write the script' : 'Use my script'}</Button>
        </div>
      );
      break;
    }
    case 'script':
      body = (
        <div className="studio-step">
          <ScriptField label="Script" rows={12} hint="Read out as it is written. Change it here before the scenes are planned." script={draft.script} busy={busy}
            onScript={(script) => apply({ script, scenes: [], take: null })} />
          <div className="studio-row">
            <Button disabled={busy || draft.script.trim() === ''} onClick={() => void plan()}>Plan the scenes</Button>
            {planCost !== '' && <span className="studio-note">{planCost}</span>}
          </div>
        </div>
      );
      break;
    case 'scenes': {
      const seconds = draft.scenes.reduce((sum, s) => sum + (Number.isFinite(s?.duration_seconds) ? s.duration_seconds : 0), 0);
      body = (
        <div className="studio-step">
          <p className="studio-note">{scenesLine(draft.scenes.length, durationText(seconds))}</p>
          <ol className="story-scenes">
            {draft.scenes.map(listedScene).map((scene, i) => (
              <li key={i} className="story-scene stickman-scene">
                <p className="story-look-name">{sceneTitle(i + 1, scene)}</p>
                <p className="story-scene-words">{scene.narration}</p>
                {scene.characters.length > 0 && <p className="studio-note">{sceneCastLine(scene)}</p>}
              </li>
            ))}
          </ol>
          <div className="studio-row">
            <Button disabled={busy} onClick={() => apply({ step: 'voice' })}>Make the narration</Button>
            <Button variant="outline" disabled={busy} onClick={() => void plan()}>Plan them again</Button>
          </div>
        </div>
      );
      break;
    }
    case 'voice':
      body = (
        <NarrationStep draft={draft} setDraft={setDraft} busy={busy} known={known} media={media} session={session} onConnect={onConnect}
          onMake={() => void makeVoice()} onNext={() => apply({ step: 'add' })} nextLabel="Captions" />
      );
      break;
    case 'add':
      body = (
        <div className="studio-step">
          <CaptionsChoice captions={draft.captions} busy={busy} onChange={(captions) => apply({ captions })} />
          <Button disabled={busy || (draft.captions.on && !captionStyleUsable(draft.captions.style))} onClick={() => void addToTimeline()}>Add to timeline</Button>
          {status !== null && <Added said={status} again="Start a new video" onAgain={startNew} />}
        </div>
      );
      break;
  }

  return (
    <StudioSteps title={STICKMAN_TITLE} description={STICKMAN_ABOUT} open={open} onOpenChange={close} job={job} steps={STICKMAN_STEPS} step={draft.step}
      stepLabel={shownName} stepOpen={(step) => stepOpen(draft, step)} onStep={(step) => apply({ step })}
      accountsError={accounts !== null && 'error' in accounts ? accounts.error : null}>
      {body}
    </StudioSteps>
  );
}
