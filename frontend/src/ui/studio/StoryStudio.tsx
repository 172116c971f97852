// The Story studio: a topic or the user's script, its scenes (painted pictures or stock footage), the voice,
// then captions and music, added to the timeline as one step. The draft is kept in the project.
import { useCallback, useEffect, useState } from 'react';
import { displayName } from '../../model/media/cacheRules';
import { checkScript, spokenSeconds, wordCount } from '../../model/studio/script';
import {
  ALL_PAINTED, candidateCaption, candidateLabel, checkStoryDraft, defaultStoryDraft, downloadingProgress, draftScenesUsage,
  LENGTHS, moreUsage, newStory, NO_IMAGE_ACCOUNT, NO_OWN_PICTURE, NO_STOCK, NO_WRITER, NO_WRITING_ACCOUNT,
  NOTHING_FOUND, onSequence, paintingProgress, paintLabel, PAINTED_TAGLINE, PLAIN_TAGLINE, refusedNotice, SHAPE_LABELS, SHAPES, shorterUsage,
  SOME_PAINTED, startHint, startUsage, STEP_LABELS, STEPS, stepOpen, STORY_ABOUT, STORY_STUDIO, STORY_TITLE, STORY_VOICE_FILE, scriptCosts, scriptHint,
  storyShape, toneLine, toPaint, type StoryDraft, type StoryScene, type StoryStep,
} from '../../model/studio/story/draft';
import { isPaintedLook, PACINGS, SHELVES, storyLookByKey, STORY_LOOKS, defaultPacing, type Pacing, type Shelf, type StoryLookRow } from '../../model/studio/story/looks';
import { providerDescriptor } from '../../model/providers/catalogue';
import { paintSize } from '../../model/studio/story/pictures';
import type { Usage } from '../../model/providers/pricing';
import { useProject } from '../../services/editor';
import { loadDraft } from '../../services/studio/drafts';
import { failureWords } from '../../services/studio/failureWords';
import { useStudioHost, type AccountEntry } from '../../services/studio/host';
import { useImageService } from '../../services/studio/images';
import { useRecognitionHost, type RecognitionAccount } from '../../services/studio/recognitionHost';
import { findScenesStep, moreStep, paintCounts, paintStep, searchAgainStep, shorterStep, writeStep } from '../../services/studio/story/steps';
import { KOKORO_VOICE_GRADES } from '../../services/voice/voices';
import { useLocalVoice } from '../../services/voice/localVoice';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { Button, Chip, Field, Input, Select, Switch } from '../kit';
import { addStoryStep } from '../../services/studio/story/add';
import { saveCredits } from '../../services/studio/story/stock';
import { createSubtitleFiles, type SubtitleFiles } from '../../services/captions/subtitleFiles';
import { NarrationStep, TAKE_STAGES, takeAccount, takeWork } from './StudioNarration';
import { ChoiceLine, LengthChoice, ScriptField, ToneChoice, TopicField, WriterChoice } from './StudioFields';
import { Added, CaptionsChoice, ConnectAccounts, DraftReading, ShapeChoice, StartFrom, StudioSteps } from './StudioSteps';
import { hearingAccounts, listed, settleListed, useStudioAccounts } from './useStudioAccounts';
import { draftSlot, useStudioDraft } from './useStudioDraft';
import { useThumbnailUrl } from './useThumbnailUrl';
import { llmCost } from './pricing';
import { closer, useStudioJob } from './useStudioJob';
import './storyStudio.css';

// The save dialog's files, made on the first save.
let subtitleFiles: SubtitleFiles | null = null;
const LOCAL_VOICES = new Set<string>(KOKORO_VOICE_GRADES.map(([id]) => id));
const checkDraft = (draft: StoryDraft) => checkStoryDraft(draft, LOCAL_VOICES);

const slot = draftSlot<StoryDraft>();

interface Known {
  llm: AccountEntry[];
  stock: AccountEntry[];
  voice: AccountEntry[];
  images: AccountEntry[];
  hearing: RecognitionAccount[];
}

interface StoryStudioProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConnect: () => void;
  /** Whether the Accounts screen is open over the studio. */
  connecting?: boolean;
}

const PACING_LABELS: Readonly<Record<Pacing, string>> = { calm: 'Calm: longer shots', balanced: 'Balanced', fast: 'Fast: quick cuts' };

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
  const [toneOpen, setToneOpen] = useState(false);
  const [looksOpen, setLooksOpen] = useState(false);
  const [shelf, setShelf] = useState<Shelf>(SHELVES[0].id);
  const job = useStudioJob();
  const { busy, runJob: runStep, setAlert, notice, setNotice, status, setStatus } = job;
  const { draft, setDraft, restart, flush } = useStudioDraft({
    slot, session, open, store: host, name: STORY_STUDIO, read: () => loadDraft(host, STORY_STUDIO, defaultStoryDraft(), checkDraft),
  });
  const accounts = useStudioAccounts(open, connecting, useCallback(
    () => Promise.all([host.accounts(), images.accounts().catch(() => [] as AccountEntry[]), hearingAccounts(recognition)]).then(
      ([studio, picture, heard]): Known => ({ ...studio, images: picture, hearing: heard }),
    ),
    [host, images, recognition],
  ));
  const known = listed(accounts);

  // A draft whose accounts are no longer listed takes the first ones.
  useEffect(() => {
    if (known !== null) setDraft((d) => settleListed(d, { llm: known.llm, hear: known.hearing, imageAccount: known.images }));
  }, [accounts, draft === null, setDraft]); // eslint-disable-line react-hooks/exhaustive-deps

  const close = closer(onOpenChange, job.stop, flush);

  const empty = sequence === null || sequence.tracks.every((t) => t.clips.length === 0);
  const shape = draft === null ? '9:16' : storyShape(draft, { width: sequence?.width ?? 1080, height: sequence?.height ?? 1920, empty });
  const priced = (account: string | null, usage: Usage) => llmCost(host, account, usage);

  const apply = (change: Partial<StoryDraft>) => setDraft((d) => ({ ...d, ...change }));

  if (draft === null) return <DraftReading open={open} onOpenChange={close} title={STORY_TITLE} description={STORY_ABOUT} />;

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
    runStep(TAKE_STAGES.speaking, takeWork({
      host, recognition, localVoice, session, draft, hearing: known?.hearing, fileName: STORY_VOICE_FILE, onTake: (take) => apply({ take }),
    }), takeAccount(draft));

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
    job.clear();
    restart((d) => newStory(d ?? defaultStoryDraft()));
  };

  const scriptProblem = draft.script.trim() === '' ? null : checkScript(draft.script);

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
        <div className="studio-step">
          <ScriptField label="Script" rows={12} hint={scriptHint(spokenSeconds(draft.script, 'en'), wordCount(draft.script))} error={scriptProblem} script={draft.script}
            busy={busy} onScript={(script) => apply({ script, scenes: [], take: null })} />
          <div className="studio-row">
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
          <p className="studio-note">{scriptCosts(priced(draft.llm, moreUsage(draft)), priced(draft.llm, shorterUsage(draft)), priced(draft.llm, draftScenesUsage(draft)))}</p>
          {known !== null && known.stock.length === 0 && !painted ? (
            <ConnectAccounts missing={NO_STOCK} onConnect={onConnect} />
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
    case 'voice':
      body = (
        <NarrationStep draft={draft} setDraft={setDraft} busy={busy} known={known} media={media} session={session} onConnect={onConnect}
          onMake={() => void makeVoice()} onNext={() => apply({ step: 'add' })} nextLabel="Captions and music" />
      );
      break;
    case 'add':
      body = (
        <div className="studio-step">
          <CaptionsChoice captions={draft.captions} busy={busy} onChange={(captions) => apply({ captions })} />
          <Field label="Music" hint="One of your sounds, ducked under the voice.">
            <Select
              value={draft.musicId ?? ''}
              disabled={busy}
              onValueChange={(id) => apply({ musicId: id === '' ? null : id })}
              options={[{ value: '', label: 'No music' }, ...media.filter((m) => m.kind === 'audio' && m.id !== draft.take?.mediaId).map((m) => ({ value: m.id, label: displayName(m.path) }))]}
            />
          </Field>
          <div className="studio-row">
            <Button disabled={busy || draft.scenes.length === 0 || draft.take === null} onClick={() => void addToTimeline()}>Add to timeline</Button>
            <Button variant="outline" disabled={busy || draft.scenes.length === 0} onClick={() => void saveTheCredits()}>Save the credits…</Button>
          </div>
          {status !== null && <Added said={status} again="Start a new story" onAgain={startNew} />}
        </div>
      );
      break;
  }

  return (
    <StudioSteps title={STORY_TITLE} description={STORY_ABOUT} open={open} onOpenChange={close} job={job} steps={STEPS} step={draft.step}
      stepLabel={(step) => STEP_LABELS[step]} stepOpen={(step) => stepOpen(draft, step)} onStep={(step) => apply({ step })}
      accountsError={accounts !== null && 'error' in accounts ? accounts.error : null}
      after={(
        <>
          {notice !== null && <p className="story-notice">{notice}</p>}
          {status !== null && draft.step !== 'add' && <p className="story-status" role="status">{status}</p>}
        </>
      )}>
      {body}
    </StudioSteps>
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
    <div className="studio-step">
      <StartFrom topic={topic} busy={busy} onFrom={(from) => onChange({ from })} />
      {topic ? (
        <>
          <TopicField hint="What the story is about, in a line or two." topic={draft.topic} busy={busy} onTopic={(topic) => onChange({ topic })} />
          <LengthChoice lengths={LENGTHS} seconds={draft.seconds} busy={busy} onSeconds={(seconds) => onChange({ seconds })} />
          <ChoiceLine line={toneLine(draft)} open={toneOpen} busy={busy} change="Change the tone" onOpen={onTone} />
          {toneOpen && (
            <ToneChoice tone={draft.tone} busy={busy} onTone={(tone) => onChange({ tone })}
              audience={{ value: draft.audience, onChange: (audience) => onChange({ audience }) }} />
          )}
        </>
      ) : (
        <ScriptField label="Your script" rows={8} hint="Read out as it is written: a scene is made for each part." script={draft.script} busy={busy}
          onScript={(script) => onChange({ script, scenes: [], take: null })} />
      )}
      {empty ? (
        <ShapeChoice shapes={SHAPES} labels={SHAPE_LABELS} chosen={draft.aspect} busy={busy} onChoose={(aspect) => onChange({ aspect })} />
      ) : (
        <p className="studio-note">{onSequence(shape as StoryDraft['aspect'])}</p>
      )}
      {lookPanel}
      <WriterChoice accounts={known?.llm ?? null} missing={NO_WRITER} chosen={draft.llm} hint={cost === '' ? undefined : startHint(cost)} busy={busy}
        onChoose={(llm) => onChange({ llm })} onConnect={onConnect} />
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
          <p className="studio-note">{look === null ? PLAIN_TAGLINE : `${look.tagline}${painted ? PAINTED_TAGLINE : ''}`}</p>
        </div>
        <Button variant="outline" size="sm" disabled={busy} onClick={() => onOpen(!open)}>{open ? 'Keep this look' : 'Change the look'}</Button>
      </div>
      {open && (
        <>
          <div className="studio-row" role="tablist" aria-label="Shelves">
            {SHELVES.map((s) => (
              <Chip key={s.id} selected={shelf === s.id} role="tab" aria-selected={shelf === s.id} onClick={() => onShelf(s.id)}>{s.label}</Chip>
            ))}
          </div>
          <ul className="story-looks">
            <li>
              <button type="button" className="story-look-option" aria-pressed={look === null} disabled={busy} onClick={() => choose(null)}>
                <span className="story-look-swatch" style={{ background: gradientOf(null) }} />
                <span className="story-look-name">Plain</span>
                <span className="studio-note">Stock footage</span>
              </button>
            </li>
            {STORY_LOOKS.filter((l) => l.categories.includes(shelf)).map((l) => (
              <li key={l.key}>
                <button type="button" className="story-look-option" aria-pressed={look?.key === l.key} disabled={busy} onClick={() => choose(l)}>
                  <span className="story-look-swatch" style={{ background: gradientOf(l) }} />
                  <span className="story-look-name">{l.name}</span>
                  <span className="studio-note">{`${isPaintedLook(l) ? 'Painted' : 'Stock footage'} · best for ${l.best_for.slice(0, 2).join(', ')}`}</span>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
      {look !== null && (
        <div className="studio-row">
          <Field label="Pacing">
            <Select<Pacing> value={draft.pacing} disabled={busy} onValueChange={(pacing) => onChange({ pacing })} options={PACINGS.map((p) => ({ value: p, label: PACING_LABELS[p] }))} />
          </Field>
          <Switch label="Sound effects on the cuts" checked={draft.soundEffects} disabled={busy} onCheckedChange={(soundEffects) => onChange({ soundEffects })} />
        </div>
      )}
      {painted && imageAccounts !== null && (imageAccounts.length === 0 ? (
        <ConnectAccounts missing={NO_IMAGE_ACCOUNT} onConnect={onConnect} />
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
    <div className="studio-step">
      <ol className="story-scenes">
        {draft.scenes.map((scene) => (
          <li key={scene.sceneIndex} className="story-scene">
            <p className="story-scene-words">{scene.narration}</p>
            {painted ? <PaintedScene scene={scene} media={media} /> : <StockScene scene={scene} busy={busy} media={media} onScene={onScene} onSearch={onSearch} />}
          </li>
        ))}
      </ol>
      {painted && known !== null && account === null && (
        <ConnectAccounts missing={NO_IMAGE_ACCOUNT} onConnect={onConnect} />
      )}
      {painted && account !== null && (toDo > 0 ? (
        <div className="studio-row">
          <p className="studio-note">{toPaint(toDo, account.title, imageCost(toDo))}</p>
          <Button disabled={busy} onClick={onPaint}>{paintLabel(toDo, done)}</Button>
        </div>
      ) : (
        <p className="studio-note">{ALL_PAINTED}</p>
      ))}
      <div className="studio-row">
        <Button variant={painted && toDo > 0 ? 'outline' : 'primary'} disabled={busy} onClick={onNext}>Choose the voice</Button>
        {painted && toDo > 0 && done > 0 && <span className="studio-note">{SOME_PAINTED}</span>}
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
        <p key={at} className="studio-note">To paint: {prompt}</p>
      ))}
      {scene.pictures.length === 0 && rest.length === 0 && <p className="studio-note">{NO_OWN_PICTURE}</p>}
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
        <p className="studio-note">{NOTHING_FOUND}</p>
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
                  <span className="studio-note">{candidateCaption(clip, library)}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <div className="studio-row">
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
  const url = useThumbnailUrl(session, item);
  return url === null ? <span className="story-thumb" /> : <img className="story-thumb" src={url} alt={item ? displayName(item.path) : ''} />;
}

export type { StoryStep };
