// The Stickman studio's draft: its fields and defaults, how a stored draft is read back, starting a new
// video, the names shown for keys, and the usage its cost lines are priced for.

import { OFFERED_CARDS } from '../../captions/styleCards';
import type { Usage } from '../../providers/pricing';
import type { NarrationVoice } from '../narrationVoice';
import { SHAPES, scriptUsage, type StoryShape } from '../story/draft';
import type { Take } from '../take';
import { LOOKS, lookNamed, paceNamed, type StickmanLook } from './directorLooks';
import { FIGURE_STYLES, PALETTES } from './looks';
import { planUsage, scriptSeconds } from './planner';
import type { Scene } from './scene';

export const STICKMAN_STUDIO = 'stickman';
export const STICKMAN_TITLE = 'Stickman Studio';
export const STICKMAN_ABOUT = 'A topic or your script, told by stick figures scene by scene, with a voice and captions, on your own accounts.';

export const STICKMAN_STEPS = ['start', 'script', 'scenes', 'voice', 'add'] as const;
export type StickmanStep = (typeof STICKMAN_STEPS)[number];
export const STICKMAN_LENGTHS = [30, 60, 90, 120, 180, 300] as const;

/** The first look: a new draft's, and what an unknown look becomes. */
export const FIRST_LOOK = LOOKS[0]!.key;

export interface StickmanCaptions {
  on: boolean;
  style: string;
}

export interface StickmanDraft {
  step: StickmanStep;
  from: 'topic' | 'script';
  topic: string;
  seconds: number;
  tone: string;
  audience: string;
  aspect: StoryShape;
  look: string;
  figureStyle: string | null;
  palette: string | null;
  llm: string | null;
  script: string;
  /** Scene records as the planner gives them. */
  scenes: Scene[];
  voice: NarrationVoice | null;
  hear: string | null;
  take: Take | null;
  captions: StickmanCaptions;
}

export function defaultStickmanDraft(): StickmanDraft {
  return {
    step: 'start', from: 'topic', topic: '', seconds: 60, tone: 'educational', audience: 'general', aspect: '9:16', look: FIRST_LOOK,
    figureStyle: null, palette: null, llm: null, script: '', scenes: [], voice: null, hear: null, take: null,
    captions: { on: true, style: 'trend-clean' },
  };
}

const oneOf = <T extends string>(list: readonly T[], value: unknown): value is T => typeof value === 'string' && (list as readonly string[]).includes(value);
const known = (table: object, key: unknown): key is string => typeof key === 'string' && Object.hasOwn(table, key);

/** A stored draft laid over the defaults, made safe; `localVoices` are the voices on this computer. */
export function checkStickmanDraft(draft: StickmanDraft, localVoices: ReadonlySet<string>): StickmanDraft {
  if (
    !oneOf(STICKMAN_STEPS, draft.step) || !oneOf(SHAPES, draft.aspect) || typeof draft.script !== 'string' || !Array.isArray(draft.scenes) ||
    typeof draft.seconds !== 'number' || !Number.isFinite(draft.seconds)
  ) {
    return defaultStickmanDraft();
  }
  const look = LOOKS.some((l) => l.key === draft.look) ? draft.look : FIRST_LOOK;
  const voice = draft.voice?.kind === 'local' && !localVoices.has(draft.voice.voice) ? null : draft.voice;
  return {
    ...draft, look, voice,
    figureStyle: known(FIGURE_STYLES, draft.figureStyle) ? draft.figureStyle : null,
    palette: known(PALETTES, draft.palette) ? draft.palette : null,
  };
}

/** A fresh draft that keeps the accounts, the voice (not a recording), the captions, the shape, the look, figures and colours. */
export function newStickmanVideo(draft: StickmanDraft): StickmanDraft {
  return {
    ...defaultStickmanDraft(),
    llm: draft.llm, hear: draft.hear, voice: draft.voice?.kind === 'media' ? null : draft.voice, captions: draft.captions, aspect: draft.aspect,
    look: draft.look, figureStyle: draft.figureStyle, palette: draft.palette,
  };
}

/** A key as the user reads it: its first letter upper-cased, "_" made spaces. */
export function shownName(key: string): string {
  const spaced = key.replaceAll('_', ' ');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export const draftLook = (draft: Pick<StickmanDraft, 'look'>): StickmanLook => LOOKS.find((l) => l.key === draft.look) ?? lookNamed(FIRST_LOOK);
export const figureStyleOf = (draft: Pick<StickmanDraft, 'look' | 'figureStyle'>) => draft.figureStyle ?? draftLook(draft).figure_style;
export const paletteOf = (draft: Pick<StickmanDraft, 'look' | 'palette'>) => draft.palette ?? draftLook(draft).palette;
export const lookPace = (draft: Pick<StickmanDraft, 'look'>) => paceNamed(draftLook(draft).pace).key;

export const FIGURE_STYLE_KEYS = Object.keys(FIGURE_STYLES);
export const PALETTE_KEYS = Object.keys(PALETTES).sort();

/** The distinct character ids of a scene, in order of appearance. */
export function sceneCast(scene: { characters: readonly { character_id: string }[] }): string[] {
  return [...new Set(scene.characters.map((b) => b.character_id))];
}

/** "a", "a and b", "a, b and c". */
export function namesList(names: readonly string[]): string {
  if (names.length <= 1) return names.join('');
  return `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
}

/** A kept scene record as the scenes step lists it; a record edited out of shape shows what it still has. */
export function listedScene(record: unknown): { background: string; camera: string; narration: string; characters: { character_id: string }[] } {
  const r = typeof record === 'object' && record !== null ? (record as Record<string, unknown>) : {};
  const text = (v: unknown, otherwise: string) => (typeof v === 'string' ? v : otherwise);
  const characters = Array.isArray(r.characters)
    ? r.characters.filter((b): b is { character_id: string } => typeof b === 'object' && b !== null && typeof (b as { character_id?: unknown }).character_id === 'string')
    : [];
  return { background: text(r.background, 'paper'), camera: text(r.camera, 'static'), narration: text(r.narration, ''), characters };
}

export const sceneTitle = (i: number, scene: Pick<Scene, 'background' | 'camera'>) => `Scene ${i} · ${shownName(scene.background)} · ${shownName(scene.camera)}`;
export const sceneCastLine = (scene: { characters: readonly { character_id: string }[] }) => `With ${namesList(sceneCast(scene).map(shownName))}`;
export const figuresLine = (draft: Pick<StickmanDraft, 'look' | 'figureStyle' | 'palette'>) =>
  `Figures: ${shownName(figureStyleOf(draft))} · Colours: ${shownName(paletteOf(draft))}`;
export const topicHint = (look: StickmanLook | null) =>
  look === null ? 'What the video is about.' : `What the video is about. For this look: ${look.example_topics[0] ?? 'anything'}.`;
export const onSequenceNote = (shape: StoryShape) => `The video takes this sequence's ${shape} and starts at the playhead.`;

/** Planning the draft's own script. */
export const planningUsage = (draft: Pick<StickmanDraft, 'script'>): Usage => planUsage(scriptSeconds(draft.script, 'en'));

/** The start step's run: planning the script, with writing it first when the video begins from a topic. */
export function stickmanStartUsage(draft: StickmanDraft): Usage {
  if (draft.from === 'script') return planningUsage(draft);
  return planUsage(draft.seconds, scriptUsage(draft));
}

export const NO_PLANNER = 'No language model is connected to plan the scenes with. Groq\'s and Gemini\'s free tiers need no card.';
export const STICKMAN_VOICE_FILE = 'Stickman voice.wav';
export const PLANNING = 'Planning the scenes: the cast, the places, and what each figure does…';
export const LAYING_OUT = 'Laying the scenes out…';
export const noScenePlanned = (summary: string) => `the planner made no scene of the script (${summary || 'nothing was usable'}): try again`;
export const scenesLine = (n: number, duration: string) => `${n} scenes, about ${duration}: each scene's length follows the narration once it is made.`;

/** Whether a caption style can be chosen for new captions. */
export const captionStyleUsable = (style: string) => OFFERED_CARDS.some((card) => card.key === style);
