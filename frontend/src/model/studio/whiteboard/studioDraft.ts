// The Whiteboard studio's draft: its fields and defaults, reading a stored draft back, starting a new video,
// the hand line, the scene summaries, the price of a run and the studio's sentences.

import type { Usage } from '../../providers/pricing';
import type { NarrationVoice } from '../narrationVoice';
import { scriptUsage } from '../story/draft';
import type { Take } from '../take';
import { DEFAULT_LOOK, lookByKey, LOOKS } from './looks';
import type { BoardElement } from './layoutKit';
import { DIRECTOR_SYSTEM, JUDGE_SYSTEM } from './planPrompts';
import type { PlannedScene } from './scenePlan';

export const WHITEBOARD_STUDIO = 'whiteboard';

export const STEPS = ['start', 'script', 'scenes', 'voice', 'add'] as const;
export type WhiteboardStep = (typeof STEPS)[number];
export const LENGTHS = [30, 60, 90, 120, 180, 300] as const;
export const ASPECTS = ['16:9', '9:16', '1:1'] as const;
export type WhiteboardAspect = (typeof ASPECTS)[number];
export const ASPECT_LABELS: Readonly<Record<WhiteboardAspect, string>> = {
  '16:9': 'Wide 16:9, for YouTube',
  '9:16': 'Tall 9:16, for Shorts and Reels',
  '1:1': 'Square 1:1',
};
export const HANDS = ['hand', 'pen', 'none'] as const;
export type Hand = (typeof HANDS)[number];
export const HAND_LABELS: Readonly<Record<Hand, string>> = { hand: 'A hand holding the pen', pen: 'The pen alone', none: 'No hand' };
export const SKIN_TONES = ['light', 'medium', 'tan', 'brown', 'dark'] as const;
export type SkinTone = (typeof SKIN_TONES)[number];

export interface WhiteboardCaptions {
  on: boolean;
  style: string;
}

export interface WhiteboardDraft {
  step: WhiteboardStep;
  from: 'topic' | 'script';
  topic: string;
  seconds: number;
  tone: string;
  audience: string;
  aspect: WhiteboardAspect;
  look: string;
  hand: Hand;
  skinTone: SkinTone;
  leftHanded: boolean;
  llm: string | null;
  script: string;
  scenes: PlannedScene[];
  voice: NarrationVoice | null;
  hear: string | null;
  take: Take | null;
  captions: WhiteboardCaptions;
}

export function defaultWhiteboardDraft(): WhiteboardDraft {
  return {
    step: 'start', from: 'topic', topic: '', seconds: 60, tone: 'educational', audience: 'general', aspect: '16:9', look: DEFAULT_LOOK,
    hand: 'hand', skinTone: 'light', leftHanded: false, llm: null, script: '', scenes: [], voice: null, hear: null, take: null,
    captions: { on: true, style: 'trend-clean' },
  };
}

const oneOf = <T extends string>(list: readonly T[], value: unknown): value is T => typeof value === 'string' && (list as readonly string[]).includes(value);
const LOOK_KEYS = new Set(LOOKS.map((l) => l.key));

const isScene = (s: unknown): boolean => {
  const scene = s as Partial<PlannedScene> | null;
  return (
    typeof scene === 'object' && scene !== null && typeof scene.narration === 'string' && Array.isArray(scene.elements) &&
    typeof scene.durationSeconds === 'number' && Number.isFinite(scene.durationSeconds) && scene.durationSeconds >= 0
  );
};

/** A stored draft laid over the defaults, made safe; `localVoices` are the voices on this computer. */
export function checkWhiteboardDraft(draft: WhiteboardDraft, localVoices: ReadonlySet<string>): WhiteboardDraft {
  const fresh = defaultWhiteboardDraft();
  if (
    !oneOf(STEPS, draft.step) || !oneOf(ASPECTS, draft.aspect) || typeof draft.script !== 'string' || !Array.isArray(draft.scenes) ||
    !draft.scenes.every(isScene) || typeof draft.seconds !== 'number' || !Number.isFinite(draft.seconds)
  ) {
    return fresh;
  }
  return {
    ...draft,
    look: typeof draft.look === 'string' && LOOK_KEYS.has(draft.look) ? draft.look : DEFAULT_LOOK,
    hand: oneOf(HANDS, draft.hand) ? draft.hand : 'hand',
    skinTone: oneOf(SKIN_TONES, draft.skinTone) ? draft.skinTone : 'light',
    leftHanded: draft.leftHanded === true,
    voice: draft.voice?.kind === 'local' && !localVoices.has(draft.voice.voice) ? null : draft.voice,
  };
}

/** A fresh draft that keeps the accounts, the voice (not a project sound), the captions and how the boards look. */
export function newWhiteboardVideo(draft: WhiteboardDraft): WhiteboardDraft {
  return {
    ...defaultWhiteboardDraft(),
    llm: draft.llm, hear: draft.hear, voice: draft.voice?.kind === 'media' ? null : draft.voice, captions: draft.captions, aspect: draft.aspect,
    look: draft.look, hand: draft.hand, skinTone: draft.skinTone, leftHanded: draft.leftHanded,
  };
}

export function handLine(draft: Pick<WhiteboardDraft, 'hand' | 'skinTone' | 'leftHanded'>): string {
  if (draft.hand !== 'hand') return HAND_LABELS[draft.hand];
  return `${HAND_LABELS.hand}: ${draft.skinTone} skin, ${draft.leftHanded ? 'left' : 'right'} hand`;
}

export const topicHintOf = (lookKey: string): string => {
  const first = lookByKey(lookKey).example_topics[0];
  return first ? `What the video is about. For this look: ${first}.` : 'What the video is about.';
};

const TEXT_MOST = 48;

/** What a scene's board shows: at most 6 distinct things in element order, joined by " · ". */
export function sceneSummary(elements: readonly BoardElement[]): string {
  const things: string[] = [];
  for (const el of elements as readonly Record<string, unknown>[]) {
    let thing: string | null = null;
    switch (el.type) {
      case 'text':
      case 'title':
      case 'bullet': {
        const text = typeof el.text === 'string' ? el.text.replace(/\s+/g, ' ').trim() : '';
        if (text !== '') thing = `“${text.length > TEXT_MOST ? `${text.slice(0, TEXT_MOST - 1).trim()}…` : text}”`;
        break;
      }
      case 'icon':
        thing = typeof el.name === 'string' ? el.name.replace(/[-_]/g, ' ') : null;
        break;
      case 'figure':
        thing = 'a figure';
        break;
      case 'sketch':
      case 'trace':
        thing = 'a drawing';
        break;
      case 'math':
        thing = 'an equation';
        break;
      case 'compare':
        thing = 'a comparison';
        break;
    }
    if (thing !== null && !things.includes(thing)) things.push(thing);
    if (things.length === 6) break;
  }
  return things.join(' · ');
}

const tokens = (characters: number) => Math.ceil(characters / 4);

/** The price of planning a script of `characters` characters read in `seconds` seconds. */
export function planUsage(characters: number, seconds: number): Usage {
  const n = Math.max(1, Math.ceil(seconds / 55));
  return {
    requests: n + 1,
    inputTokens: tokens(n * DIRECTOR_SYSTEM.length + characters) + tokens(JUDGE_SYSTEM.length + characters),
    outputTokens: n * 16000 + 1500,
  };
}

/** This run's usage: the boards of the own script, or the script written for the topic and its boards. */
export function runUsage(draft: WhiteboardDraft): Usage {
  if (draft.from === 'script') return planUsage(draft.script.length, draft.script.length / 15);
  const written = scriptUsage(draft);
  const planned = planUsage(draft.seconds * 15, draft.seconds);
  return {
    requests: (written.requests ?? 0) + (planned.requests ?? 0),
    inputTokens: (written.inputTokens ?? 0) + (planned.inputTokens ?? 0),
    outputTokens: (written.outputTokens ?? 0) + (planned.outputTokens ?? 0),
  };
}

/** Planning the draft's own script, for the Script step's button. */
export const scriptPlanUsage = (draft: Pick<WhiteboardDraft, 'script'>): Usage => planUsage(draft.script.length, draft.script.length / 15);

// The studio's sentences.
export const WHITEBOARD_TITLE = 'Whiteboard Studio';
export const WHITEBOARD_ABOUT = 'A topic or your script, drawn and written on a whiteboard as it is read, with a voice and captions, on your own accounts.';
export const NO_PLANNER = "No language model is connected to plan the boards with. Groq's and Gemini's free tiers need no card.";
export const WHITEBOARD_VOICE_FILE = 'Whiteboard voice.wav';
export const NO_PLANNED_SCENE = 'the planner made no scene of the script: try again';
export const SCRIPT_HINT = 'Read out as it is written: the board is drawn as it is read.';
export const SCRIPT_STEP_HINT = 'Read out as it is written. Change it here before the boards are planned.';
export const runHint = (cost: string) => `This run, the script and its boards: ${cost}`;
export const onSequence = (aspect: string) => `The video takes this sequence's ${aspect} and starts at the playhead.`;
export const scenesLine = (count: number, seconds: number) =>
  `${count} scenes, about ${seconds} seconds: each scene's length follows the narration once it is made.`;
export const whiteboardAdded = (duration: string, scenes: number, boards: number) =>
  `Added a ${duration} whiteboard video of ${scenes} scenes on ${boards} ${boards === 1 ? 'board' : 'boards'}.`;
