// The Story studio's draft: its fields and defaults, how a stored draft is read back, which steps are
// open, starting a new story, the shape a story takes, and the usage its cost lines are priced for.

import type { Usage } from '../../providers/pricing';
import type { StockClip } from '../../stock/clips';
import type { NarrationVoice } from '../narrationVoice';
import { answerTokens, PLANNING_TOKENS, planSections, spokenSeconds, targetWords, wordsFor } from '../script';
import { continuationHint, DEFAULT_AUDIENCE, PLANNING_FROM_SECONDS, SCRIPT_SYSTEM, SHORTEN_SYSTEM, scriptUser } from '../scriptPrompts';
import type { Take } from '../take';
import { defaultPacing, DEFAULT_LOOK, isPacing, secondsPerPicture, storyLookByKey, type Pacing } from './looks';
import { DIRECTOR_SYSTEM, directorUser } from './scenePrompts';
import { sceneBudget, type SceneDraft } from './scenes';
import type { StockChoice } from './stock';

export const STORY_STUDIO = 'story';

export const STEPS = ['start', 'script', 'scenes', 'voice', 'add'] as const;
export type StoryStep = (typeof STEPS)[number];
export const STEP_LABELS: Readonly<Record<StoryStep, string>> = { start: 'Start', script: 'Script', scenes: 'Scenes', voice: 'Voice', add: 'Add' };

export const LENGTHS = [30, 60, 90, 120, 180, 300, 600] as const;
export const TONES = ['educational', 'inspiring', 'dramatic', 'funny', 'calm'] as const;
export const SHAPES = ['9:16', '16:9', '1:1'] as const;
export type StoryShape = (typeof SHAPES)[number];
export const SHAPE_LABELS: Readonly<Record<StoryShape, string>> = {
  '9:16': 'Tall 9:16, for Shorts and Reels',
  '16:9': 'Wide 16:9, for YouTube',
  '1:1': 'Square 1:1',
};

/** A scene as the draft keeps it: the director's scene with its footage and its painted pictures. */
export interface StoryScene extends SceneDraft {
  candidates: StockClip[];
  chosen: StockChoice | null;
  /** Media ids of the pictures painted so far. */
  pictures: string[];
}

export interface StoryCaptions {
  on: boolean;
  style: string;
}

export interface StoryDraft {
  step: StoryStep;
  from: 'topic' | 'script';
  topic: string;
  seconds: number;
  tone: string;
  audience: string;
  aspect: StoryShape;
  llm: string | null;
  script: string;
  scenes: StoryScene[];
  voice: NarrationVoice | null;
  hear: string | null;
  take: Take | null;
  captions: StoryCaptions;
  musicId: string | null;
  look: string | null;
  pacing: Pacing;
  soundEffects: boolean;
  imageAccount: string | null;
}

export function defaultStoryDraft(): StoryDraft {
  return {
    step: 'start', from: 'topic', topic: '', seconds: 60, tone: 'educational', audience: 'general', aspect: '9:16', llm: null,
    script: '', scenes: [], voice: null, hear: null, take: null, captions: { on: true, style: 'trend-clean' }, musicId: null,
    look: DEFAULT_LOOK, pacing: defaultPacing(storyLookByKey(DEFAULT_LOOK), 60), soundEffects: false, imageAccount: null,
  };
}

const oneOf = <T extends string>(list: readonly T[], value: unknown): value is T => typeof value === 'string' && (list as readonly string[]).includes(value);

/** A stored draft laid over the defaults, made safe; `localVoices` are the voices on this computer. */
export function checkStoryDraft(draft: StoryDraft, localVoices: ReadonlySet<string>): StoryDraft {
  const fresh = defaultStoryDraft();
  if (!oneOf(STEPS, draft.step) || !oneOf(SHAPES, draft.aspect) || typeof draft.script !== 'string' || !Array.isArray(draft.scenes)) return fresh;
  const look = draft.look === null ? null : storyLookByKey(draft.look) !== null ? draft.look : DEFAULT_LOOK;
  const pacing = isPacing(draft.pacing) ? draft.pacing : defaultPacing(storyLookByKey(look), draft.seconds);
  const voice = draft.voice?.kind === 'local' && !localVoices.has(draft.voice.voice) ? null : draft.voice;
  return { ...draft, look, pacing, voice };
}

/** Whether a step can be opened for the draft. */
export function stepOpen(draft: { script: string; scenes: readonly unknown[]; take: Take | null }, step: StoryStep): boolean {
  switch (step) {
    case 'start':
      return true;
    case 'script':
      return draft.script.trim() !== '';
    case 'scenes':
    case 'voice':
      return draft.scenes.length > 0;
    case 'add':
      return draft.scenes.length > 0 && draft.take !== null;
  }
}

/** A fresh draft that keeps the accounts, the voice (not an own recording), the captions and the shape. */
export function newStory(draft: StoryDraft): StoryDraft {
  return {
    ...defaultStoryDraft(),
    llm: draft.llm, hear: draft.hear, voice: draft.voice?.kind === 'media' ? null : draft.voice, captions: draft.captions, aspect: draft.aspect,
  };
}

/** The shape of a sequence: square within 0.05 of 1, 9:16 when taller, else 16:9. */
export function sequenceShape(width: number, height: number): StoryShape {
  const ratio = width / height;
  if (Math.abs(ratio - 1) <= 0.05) return '1:1';
  return ratio < 1 ? '9:16' : '16:9';
}

/** The story's shape: the draft's on an empty timeline, else the sequence's. */
export function storyShape(draft: Pick<StoryDraft, 'aspect'>, sequence: { width: number; height: number; empty: boolean }): StoryShape {
  return sequence.empty ? draft.aspect : sequenceShape(sequence.width, sequence.height);
}

export const onSequence = (shape: StoryShape) => `The story takes this sequence's ${shape} and starts at the playhead.`;

/** "0:30", "1:00", … "10:00". */
export const lengthLabel = (seconds: number) => `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;

export const toneLine = (draft: Pick<StoryDraft, 'tone' | 'audience'>) => `Tone: ${draft.tone} · Audience: ${draft.audience.trim() === '' ? 'everyone' : draft.audience}`;

// Tokens are counted as characters ÷ 3, rounded up.
const tokens = (characters: number) => Math.ceil(characters / 3);

/** Writing the script for the draft's topic. */
export function scriptUsage(draft: Pick<StoryDraft, 'topic' | 'tone' | 'audience' | 'seconds'>): Usage {
  const s = draft.seconds;
  const user = scriptUser({ topic: draft.topic, tone: draft.tone, audience: draft.audience || DEFAULT_AUDIENCE, seconds: s, language: 'en' }, targetWords(s), planSections(s));
  return {
    requests: 1,
    inputTokens: tokens(SCRIPT_SYSTEM.length + user.length),
    outputTokens: answerTokens(s, 'en') + (s >= PLANNING_FROM_SECONDS ? PLANNING_TOKENS : 0),
  };
}

/** Finding the scenes of a script of `characters` characters and `seconds` seconds. */
export function scenesUsage(characters: number, seconds: number, perPicture: number | null): Usage {
  const k = characters <= 6000 ? 1 : Math.ceil(characters / 4500);
  const part = seconds / k;
  const budget = sceneBudget(part, perPicture);
  const user = directorUser({ lines: [], seconds: part, scenes: budget.scenes, average: budget.average, shape: '9:16', perPicture });
  return {
    requests: k,
    inputTokens: tokens(k * (DIRECTOR_SYSTEM.length + user.length)) + tokens(characters),
    outputTokens: k * budget.answerTokens,
  };
}

const plus = (a: Usage, b: Usage): Usage => ({
  requests: (a.requests ?? 0) + (b.requests ?? 0),
  inputTokens: (a.inputTokens ?? 0) + (b.inputTokens ?? 0),
  outputTokens: (a.outputTokens ?? 0) + (b.outputTokens ?? 0),
});

/** The seconds per picture of the draft's look when it paints, else none. */
export function draftPerPicture(draft: Pick<StoryDraft, 'look' | 'pacing'>, seconds: number): number | null {
  const look = storyLookByKey(draft.look);
  return look !== null && look.visual === 'ai_art' ? secondsPerPicture(seconds, draft.pacing) : null;
}

/** Scene usage of the draft's own script, timed as it reads. */
export function draftScenesUsage(draft: StoryDraft): Usage {
  const seconds = spokenSeconds(draft.script, 'en') || draft.seconds;
  return scenesUsage(draft.script.length, seconds, draftPerPicture(draft, seconds));
}

/** The start step's run: the scenes of the script, or the script and the scenes of a script of its length. */
export function startUsage(draft: StoryDraft): Usage {
  if (draft.from === 'script') return draftScenesUsage(draft);
  const s = draft.seconds;
  return plus(scriptUsage(draft), scenesUsage(Math.round(s * 2.3 * 6), s, draftPerPicture(draft, s)));
}

/** "Write more" for the draft. */
export function moreUsage(draft: StoryDraft): Usage {
  const extra = Math.max(20, draft.seconds - spokenSeconds(draft.script, 'en'));
  const user = scriptUser(
    { topic: draft.topic, tone: draft.tone, audience: draft.audience, seconds: Math.max(20, Math.floor(extra)), language: 'en', sectionHint: continuationHint(draft.script, wordsFor(extra)) },
    targetWords(Math.max(20, Math.floor(extra))), 0,
  );
  return { requests: 1, inputTokens: tokens(SCRIPT_SYSTEM.length + user.length), outputTokens: answerTokens(Math.max(90, 3 * Math.floor(extra)), 'en') };
}

/** "Shorter" for the draft. */
export function shorterUsage(draft: StoryDraft): Usage {
  const target = Math.max(10, Math.min(draft.seconds, 0.75 * spokenSeconds(draft.script, 'en')));
  return {
    requests: 1,
    inputTokens: tokens(SHORTEN_SYSTEM.length + draft.script.length + 120),
    outputTokens: answerTokens(1.5 * target, 'en'),
  };
}

// The Part's sentences.
export const STORY_TITLE = 'Story Studio';
export const STORY_ABOUT = 'A topic or your script, made into scenes of stock footage with a voice and captions, on your own accounts.';
export const accountsUnread = (words: string) => `Your accounts could not be read. ${words}`;
export const NO_WRITER = 'No language model is connected to write with. Groq\'s and Gemini\'s free tiers need no card.';
export const NO_STOCK = 'No stock library is connected to find footage in. Pexels and Pixabay are free.';
export const NO_IMAGE_ACCOUNT = 'This look paints its pictures, and no image account is connected. Gemini and Cloudflare have free tiers.';
export const NO_WRITING_ACCOUNT = 'connect a language model to write with';
export const NO_VOICE = 'choose a voice first';
export const NO_HEARING = 'connect something to hear the take back with: Groq or this computer';
export const NO_OWN_PICTURE = "No picture of its own: it shows its neighbour's.";
export const NOTHING_FOUND = "Nothing was found for this scene: search again, or it shows the scene before's footage.";
export const ALL_PAINTED = 'Every picture is painted.';
export const SOME_PAINTED = "A scene with no picture yet shows its neighbour's.";
export const PAINTED_TAGLINE = ' Its pictures are painted on your image account.';
export const PLAIN_TAGLINE = 'One stock clip a scene, with no style of its own.';
export const STORY_VOICE_FILE = 'Story voice.wav';

export const startHint = (cost: string) => `This run, the script and its scenes: ${cost}.`;
export const scriptHint = (seconds: number, words: number) => `About ${lengthLabel(Math.round(seconds))} read out, ${words} words.`;
export const scriptCosts = (more: string, shorter: string, scenes: string) => `Write more: ${more}. Shorter: ${shorter}. Finding the scenes: ${scenes}.`;

export function toPaint(count: number, account: string, cost: string): string {
  const pictures = `${count} ${count === 1 ? 'picture' : 'pictures'} to paint on ${account}`;
  return cost === '' ? `${pictures}.` : `${pictures}: ${cost}.`;
}

export function paintLabel(toDo: number, painted: number): string {
  if (painted > 0) return `Paint the rest (${toDo})`;
  return toDo === 1 ? 'Paint 1 picture' : `Paint ${toDo} pictures`;
}

export const paintingProgress = (done: number, of: number) => `Painting the pictures: ${done} of ${of}…`;
export const downloadingProgress = (done: number, of: number) => `Downloading the footage: ${done} of ${of} scenes…`;

export function refusedNotice(count: number, first: string): string {
  return count === 1
    ? `${count} picture was refused twice and left out: ${first} A scene with none shows its neighbour's.`
    : `${count} pictures were refused twice and left out: ${first} A scene with none shows its neighbour's.`;
}

export function candidateLabel(clip: Pick<StockClip, 'attribution' | 'duration'>, library: string): string {
  const by = clip.attribution?.photographer?.trim() || 'its author';
  return `Use the clip by ${by} on ${library}, ${Math.round(clip.duration)} seconds`;
}

export function candidateCaption(clip: Pick<StockClip, 'attribution'>, library: string): string {
  const by = clip.attribution?.photographer?.trim();
  return by ? `${by} on ${library}` : library;
}
