// The Whiteboard studio: a topic or the user's script, the boards planned for it, the voice, then captions,
// added to the timeline as one step. The draft is kept in the project.
import { useCallback, useEffect, useState } from 'react';
import { durationText } from '../../model/sound/recording';
import { sequenceShape, STEP_LABELS, stepOpen } from '../../model/studio/story/draft';
import { lookByKey, lookDirection, looksInMenuOrder } from '../../model/studio/whiteboard/looks';
import {
  ASPECT_LABELS, ASPECTS, defaultWhiteboardDraft, HAND_LABELS, handLine, HANDS, LENGTHS, newWhiteboardVideo, NO_PLANNED_SCENE,
  NO_PLANNER, onSequence, runHint, runUsage, SCRIPT_HINT, SCRIPT_STEP_HINT, sceneSummary, scenesLine, scriptPlanUsage, SKIN_TONES, STEPS,
  topicHintOf, WHITEBOARD_ABOUT, WHITEBOARD_STUDIO, WHITEBOARD_TITLE, WHITEBOARD_VOICE_FILE, whiteboardAdded, type WhiteboardDraft,
} from '../../model/studio/whiteboard/studioDraft';
import type { Usage } from '../../model/providers/pricing';
import { useProject } from '../../services/editor';
import { newId } from '../../services/project/ids';
import { useStudioHost } from '../../services/studio/host';
import { useRecognitionHost } from '../../services/studio/recognitionHost';
import { writeScript } from '../../services/studio/script';
import { writerOf } from '../../services/studio/story/steps';
import { buildWhiteboardVideo, castFor, WHITEBOARD_PREFIX } from '../../services/studio/whiteboard/assemble';
import { readDraft } from '../../services/studio/whiteboard/draft';
import { planWhiteboard } from '../../services/studio/whiteboard/plan';
import { KOKORO_VOICE_GRADES } from '../../services/voice/voices';
import { useLocalVoice } from '../../services/voice/localVoice';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { Button, Field, Select, Switch } from '../kit';
import { NarrationStep, TAKE_STAGES, takeAccount, takeWork } from './StudioNarration';
import { ChoiceLine, LengthChoice, LookChoice, ScriptField, ToneChoice, TopicField, WriterChoice } from './StudioFields';
import { Added, CaptionsChoice, DraftReading, ShapeChoice, StartFrom, StudioSteps } from './StudioSteps';
import { hearingAccounts, listed, settleListed, useStudioAccounts } from './useStudioAccounts';
import { draftSlot, useStudioDraft } from './useStudioDraft';
import { llmCost } from './pricing';
import { closer, useStudioJob } from './useStudioJob';
import './whiteboardStudio.css';

const LOCAL_VOICES = new Set<string>(KOKORO_VOICE_GRADES.map(([id]) => id));
const LOOKS = looksInMenuOrder();
const NOT_ADDED = 'The timeline refused the whiteboard video, so nothing was added.';
const slot = draftSlot<WhiteboardDraft>();

interface WhiteboardStudioProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConnect: () => void;
  /** Whether the Accounts screen is open over the studio. */
  connecting?: boolean;
  /** Told the sentence of what was added. */
  onAdded?: (said: string) => void;
}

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
  const [toneOpen, setToneOpen] = useState(false);
  const [handOpen, setHandOpen] = useState(false);
  const job = useStudioJob();
  const { busy, runJob, setStatus, status } = job;
  const { draft, setDraft, restart, flush } = useStudioDraft({
    slot, session, open, store: host, name: WHITEBOARD_STUDIO,
    read: () => host.readState(WHITEBOARD_STUDIO).then((text) => readDraft(text, LOCAL_VOICES), () => defaultWhiteboardDraft()),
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
  const aspect = draft === null || empty ? (draft?.aspect ?? '16:9') : sequenceShape(sequence!.width, sequence!.height);
  const priced = (account: string | null, usage: Usage) => llmCost(host, account, usage);

  const apply = (change: Partial<WhiteboardDraft>) => setDraft((d) => ({ ...d, ...change }));

  if (draft === null) return <DraftReading open={open} onOpenChange={close} title={WHITEBOARD_TITLE} description={WHITEBOARD_ABOUT} />;

  const look = lookByKey(draft.look);

  const write = () =>
    runJob('Writing the script…', async (signal) => {
      if (draft.from === 'script') return apply({ step: 'script' });
      const written = await writeScript(writerOf(host, draft.llm), draft.topic, draft.tone, draft.audience, draft.seconds, 'en', signal);
      apply({ script: written.script, scenes: [], take: null, step: 'script' });
    }, draft.llm);

  const plan = () =>
    runJob('Planning the boards: what is drawn and written while each line is read…', async (signal) => {
      if (session === null) return;
      const scenes = await planWhiteboard({
        llm: writerOf(host, draft.llm).adapter, script: draft.script, language: 'en', aspectRatio: aspect, captionsEnabled: draft.captions.on,
        direction: lookDirection(draft.look), cast: castFor(look, session.project.id), pace: look.pace, signal,
      });
      if (scenes.length === 0) throw new Error(NO_PLANNED_SCENE);
      apply({ scenes, step: 'scenes' });
    }, draft.llm);

  const makeVoice = () =>
    runJob(TAKE_STAGES.speaking, takeWork({
      host, recognition, localVoice, session, draft, hearing: known?.hearing, fileName: WHITEBOARD_VOICE_FILE, onTake: (take) => apply({ take }),
    }), takeAccount(draft));

  const addToTimeline = () =>
    runJob('Laying the boards out and lettering them…', async (signal) => {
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
    job.clear();
    restart((d) => newWhiteboardVideo(d ?? defaultWhiteboardDraft()));
  };

  let body;
  switch (draft.step) {
    case 'start': {
      const topic = draft.from === 'topic';
      const text = topic ? draft.topic : draft.script;
      const cost = priced(draft.llm, runUsage(draft));
      body = (
        <div className="studio-step">
          <StartFrom topic={topic} busy={busy} onFrom={(from) => apply({ from })} />
          {topic ? (
            <>
              <TopicField hint={topicHintOf(draft.look)} topic={draft.topic} busy={busy} onTopic={(topic) => apply({ topic })} />
              <LengthChoice lengths={LENGTHS} seconds={draft.seconds} busy={busy} onSeconds={(seconds) => apply({ seconds })} />
              <ChoiceLine line={`Tone: ${draft.tone}`} open={toneOpen} busy={busy} change="Change the tone" onOpen={setToneOpen} />
              {toneOpen && <ToneChoice tone={draft.tone} busy={busy} onTone={(tone) => apply({ tone })} />}
            </>
          ) : (
            <ScriptField label="Your script" rows={8} hint={SCRIPT_HINT} script={draft.script} busy={busy} onScript={(script) => apply({ script, scenes: [], take: null })} />
          )}
          {empty ? (
            <ShapeChoice shapes={ASPECTS} labels={ASPECT_LABELS} chosen={draft.aspect} busy={busy} onChoose={(aspect) => apply({ aspect })} />
          ) : (
            <p className="studio-note">{onSequence(aspect)}</p>
          )}
          <LookChoice looks={LOOKS} chosen={draft.look} tagline={look.tagline} busy={busy} onChoose={(key) => apply({ look: key, scenes: [] })} />
          <ChoiceLine line={handLine(draft)} open={handOpen} busy={busy} change="Change the hand" onOpen={setHandOpen} />
          {handOpen && (
            <div className="studio-row">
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
          <WriterChoice accounts={known?.llm ?? null} missing={NO_PLANNER} chosen={draft.llm} hint={cost === '' ? undefined : runHint(cost)} busy={busy}
            onChoose={(llm) => apply({ llm })} onConnect={onConnect} />
          <Button disabled={busy || draft.llm === null || text.trim() === ''} onClick={() => void write()}>{topic ? 'Write the script' : 'Use my script'}</Button>
        </div>
      );
      break;
    }
    case 'script': {
      const cost = priced(draft.llm, scriptPlanUsage(draft));
      body = (
        <div className="studio-step">
          <ScriptField label="Script" rows={12} hint={SCRIPT_STEP_HINT} script={draft.script} busy={busy} onScript={(script) => apply({ script, scenes: [], take: null })} />
          <div className="studio-row">
            <Button disabled={busy || draft.llm === null || draft.script.trim() === ''} onClick={() => void plan()}>Plan the boards</Button>
            {cost !== '' && <span className="studio-note">{cost}</span>}
          </div>
        </div>
      );
      break;
    }
    case 'scenes': {
      const total = Math.round(draft.scenes.reduce((s, scene) => s + scene.durationSeconds, 0));
      body = (
        <div className="studio-step">
          <p className="studio-note">{scenesLine(draft.scenes.length, total)}</p>
          <ol className="wb-scenes" aria-label="Planned scenes">
            {draft.scenes.map((scene, i) => (
              <li key={i} className="wb-scene">
                <p className="wb-scene-name">{`Scene ${i + 1}`}</p>
                <p>{scene.narration}</p>
                <p className="studio-note">{sceneSummary(scene.elements)}</p>
              </li>
            ))}
          </ol>
          <div className="studio-row">
            <Button disabled={busy} onClick={() => apply({ step: 'voice' })}>Make the narration</Button>
            <Button variant="outline" disabled={busy || draft.llm === null} onClick={() => void plan()}>Plan them again</Button>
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
          <Button disabled={busy} onClick={() => void addToTimeline()}>Add to timeline</Button>
          {status !== null && <Added said={status} again="Start a new video" onAgain={startNew} />}
        </div>
      );
      break;
  }

  return (
    <StudioSteps title={WHITEBOARD_TITLE} description={WHITEBOARD_ABOUT} open={open} onOpenChange={close} job={job} steps={STEPS} step={draft.step}
      stepLabel={(step) => STEP_LABELS[step]} stepOpen={(step) => stepOpen(draft, step)} onStep={(step) => apply({ step })}
      accountsError={accounts !== null && 'error' in accounts ? accounts.error : null}>
      {body}
    </StudioSteps>
  );
}
