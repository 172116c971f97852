// What the whiteboard planner asks its language model: the storyboard director's prompt and request,
// and the drawing check's prompt, lines and how its answer renames drawings.

import { MOODS, POSES, type Pose, ROLES, readCastName } from './cast';
import { ABSTRACTIONS, slugOf } from './scenePlan';
import type { BoardElement } from './layoutKit';
import { ART_NAMES, GROUP_NAMES, ICON_NAMES, LIBRARY_NAMES, tablerSet } from './library';
import type { Pace } from './paces';

export const PLAN_SCHEMA_NAME = 'whiteboard_plan';
export const JUDGE_SCHEMA_NAME = 'whiteboard_judge';
export const PLAN_SCHEMA = { type: 'object', properties: { scenes: { type: 'array', items: { type: 'object' } } }, required: ['scenes'] };
export const JUDGE_SCHEMA = {
  type: 'object',
  properties: {
    scenes: {
      type: 'array',
      items: {
        type: 'object',
        properties: {
          i: { type: 'integer' }, fit: { type: 'number' },
          replace: { type: 'object', properties: { old: { type: 'string' }, new: { type: 'string' } } },
        },
        required: ['i', 'fit'],
      },
    },
  },
  required: ['scenes'],
};

const FIGURE_ART = ['chart-up', 'checklist', 'document-stack', 'globe-connect', 'growth-arrow', 'handshake', 'laptop-open', 'phone-hand', 'shield-check', 'speech-pair', 'target-arrow'];

const ACTIONS: readonly (readonly [Pose, string])[] = [
  ['walk', 'going somewhere'], ['run', 'late, in a hurry'], ['jump', 'excited, a win'], ['sit', 'waiting, resting'], ['type', 'working at a computer'],
  ['phone', 'scrolling, texting'], ['call', 'on a phone call'], ['read', 'studying, a book'], ['hold', 'showing a thing'], ['carry', 'moving a box'],
  ['coffee', 'a break, mornings'], ['megaphone', 'announcing'], ['magnify', 'searching, checking'], ['clipboard', 'planning, a checklist'],
];
const GESTURES = POSES.filter((pose) => !ACTIONS.some(([action]) => action === pose));

export const DIRECTOR_SYSTEM = [
  'You are the storyboard director of a premium hand-drawn whiteboard explainer studio.',
  'A layout engine places everything for you - you choose WHAT each scene shows, never where.',
  'Output STRICT JSON only (no markdown, no commentary): {"scenes": [{"narration": "<verbatim excerpt>", "layout": "<layout>", ...slots}]}',
  '',
  'SCENES:',
  '- One idea per scene, keeping to the requested seconds. Fill the board. (4-7 things to look at; hero, thought and speech are for emphasis, not the default.)',
  '- "narration" is VERBATIM, contiguous script text, in order; every word of the script is used exactly once across all scenes. Never rewrite it.',
  '- Each scene is drawn full-screen, then the camera moves on.',
  '',
  'LAYOUTS (? = optional):',
  '- title {"title","subtitle"?,"visual"?}: the opening card or a new chapter.',
  '- hero {"title"?,"visual","caption"?}: one strong picture for a key moment.',
  '- split {"title"?,"visual","headline"?,"points":[1-3]}: a picture beside a few points.',
  '- thought {"title"?,"visual":<character>,"text","caption"?}: what someone thinks or feels.',
  '- speech {"title"?,"visual":<character>,"text","caption"?}: what someone says.',
  '- duo {"title"?,"left":{"visual":<character>,"says"},"right":{"visual":<character>,"says"}}: a dialogue.',
  '- sign {"title"?,"visual":<character>,"text","caption"?}: a message held up on a placard.',
  '- compare {"title"?,"before":{"visual"?,"label"},"after":{"visual"?,"label"}}: before and after, this versus that.',
  '- steps {"title"?,"steps":[{"visual","label"} x2-4]}: a process in order.',
  '- list {"title","points":[{"visual"?,"text"} x2-4]}: an enumeration.',
  '- stat {"title"?,"stat","caption","visual"?}: one number that matters.',
  '- quote {"quote","by"?,"visual"?}: a memorable line.',
  '- definition {"term","text","visual"?}: what a word means.',
  '- timeline {"title"?,"events":[{"when","text"} x2-4]}: dates and periods.',
  '- question {"text","visual"?}: a rhetorical question.',
  '',
  'DIAGRAMS (use one when the narration HAS that structure; never invent items or numbers that are not said):',
  '- chart {"title"?,"kind":"bar"|"line"|"pie","unit"?,"data":[{"label","value"} x2-6],"caption"?}: a plain number in "value", its unit once in "unit".',
  '- mindmap {"center","branches":[{"label","visual"?} x2-6]}',
  '- cycle {"title"?,"steps":[{"label","visual"?} x3-6]}',
  '- funnel {"title"?,"stages":[{"label","value"?} x3-5]}',
  '- pyramid {"title"?,"levels":[{"label"} x3-5]} (top level first)',
  '- matrix {"title"?,"y_axis","x_axis","quadrants":[{"label","visual"?} x4]} (reading order; top row high on the y axis, right column high on the x axis)',
  '- venn {"title"?,"sets":[{"label"} x2-3],"overlap"}',
  '- equation {"title"?,"latex","text","visual"?}',
  '- quiz {"question","options":[2-4 short answers],"answer":<0-based index of the right one>,"visual"?}: the right option is circled last, as the answer is said.',
  '- table {"columns":[2-3 headers],"rows":[[one cell per column] x1-4],"title"?} (a first header may be "" over row names)',
  '',
  'VISUALS: every visual is one of:',
  `- a character {"who":<role>,"pose":<pose>,"mood":<mood>}. Roles: ${ROLES.map((r) => (r === 'host' ? "host (the video's protagonist - use them most)" : r)).join(', ')}. The same role is the same person all video.`,
  `  Gestures: ${GESTURES.join(', ')}.`,
  `  Actions: ${ACTIONS.map(([pose, hint]) => `${pose} (${hint})`).join(', ')}.`,
  `  Moods: ${MOODS.join(', ')}.`,
  '  Match the line: scrolling at night -> phone; late -> run; working -> type; explaining -> present; unsure -> think; a win -> celebrate.',
  `- a library drawing by exact name: ${ICON_NAMES.join(', ')}; figure art: ${FIGURE_ART.join(', ')}; groups: ${[...GROUP_NAMES].join(', ')}.`,
  '- or any concrete thing in 1-3 plain lowercase words: a library of 2,500 professional drawings is searched for it, and anything it lacks is drawn for you. Prefer the SPECIFIC object the sentence is about over a generic symbol; never an abstraction.',
  'VARIETY: a video never draws the same object twice unless the story returns to it; every scene shows the viewer something new.',
  '',
  'WORDS ON THE BOARD: short and in the narration\'s language. Titles max 5 words; labels max 5 words; bubble/sign text max 9 words; points max 6 words each; a quote max 14 words. No emoji, arrows or symbols.',
  '',
  'DIRECTING:',
  '- The first scene is a title card that hooks.',
  '- Never use the same layout twice in a row. Use at least four different layouts a minute.',
  '- A character in about one scene in three, never two in a row, not always the host.',
  '- One number is a stat; two to six numbers are a chart.',
  '- Contrasts -> compare; processes -> steps or cycle; feelings -> thought; dialogue -> duo or speech; enumerations -> list; definitions -> definition; dates -> timeline; rhetorical questions -> question; answered questions -> quiz.',
  '- At most one diagram in three scenes.',
  '- The last scene lands the takeaway (quote, sign or question).',
].join('\n');

export interface PlanAsk {
  chunk: string;
  number: number;
  of: number;
  topicHint?: string;
  aspectRatio: string;
  direction?: string;
  castLine?: string;
  language: string;
  pace: Pace;
  seconds: number;
  count: [number, number];
  tooManyBefore?: number;
  reserveFirst: boolean;
  reserveLast: boolean;
}

const countText = ([a, b]: [number, number]) => (a === b ? `${a} scene${a > 1 ? 's' : ''}` : `${a}-${b} scenes`);

/** The request of one chunk. */
export function planUser(ask: PlanAsk): string {
  const out: string[] = [];
  if (ask.of > 1) {
    let line = `This is part ${ask.number} of ${ask.of} of the full video about: ${ask.topicHint || 'the script topic'}. Plan scenes for THIS part only.`;
    if (ask.number > 1) line += ' Do not open with a title card - the video has already begun.';
    out.push(line);
  } else if (ask.topicHint) {
    out.push(`The video is about: ${ask.topicHint}`);
  }
  if (ask.aspectRatio === '9:16') {
    out.push('VERTICAL 9:16 video (Shorts/Reels/TikTok), watched on a phone: keep on-board words even shorter (titles max 4 words, labels max 3-4) and prefer layouts with ONE strong picture - hero, thought, stat, question, sign. The first scene must stop the scroll.');
  }
  if (ask.direction) out.push(`STYLE DIRECTION for this channel: ${ask.direction}`);
  if (ask.castLine) out.push(`THE CAST (each role is always this person): ${ask.castLine}. Stage scenes these people can believably be in.`);
  if (!ask.language.toLowerCase().startsWith('en')) out.push(`The narration is in language '${ask.language}': every word on the board is in that language too.`);
  const [least, most] = ask.pace.sceneSeconds;
  let pace = `PACE: ${ask.pace.label.toLowerCase()} - a scene is ${least}-${most} seconds of narration (${Math.trunc(least * 2.5)}-${Math.trunc(most * 2.5)} words)`;
  if (least >= 9) pace += ': usually two or three sentences, never one short sentence on its own';
  pace += `. This narration is about ${Math.round(ask.seconds)} seconds, so plan ${countText(ask.count)} and no more: each board must be read before the next one comes. ${ask.pace.sentence}`;
  out.push(pace);
  if (ask.tooManyBefore !== undefined) {
    out.push(`Your last plan for this narration had ${ask.tooManyBefore} scenes, too many to read: a new board for every sentence. Plan ${countText(ask.count)}, each carrying two or three sentences.`);
  }
  if (ask.reserveFirst && ask.number === 1) out.push("The first scene: make it a 'title' card with no visual.");
  if (ask.reserveLast && ask.number === ask.of) out.push("The last scene: make it a 'quote' or 'question' with no visual.");
  out.push(`Narration script:\n"""\n${ask.chunk}\n"""`);
  return out.join('\n\n');
}

export const JUDGE_SYSTEM = [
  'You check the drawings chosen for a hand-drawn whiteboard explainer against the narration each one sits under.',
  'For every scene, say how well its drawings fit what is said, from 0.0 (unrelated) to 1.0 (exactly right).',
  'Output STRICT JSON only: {"scenes": [{"i": <scene index>, "fit": <0.0-1.0>, "replace": {"old": "<name>", "new": "<name>"}}]}, one entry per scene in order.',
  'Give "replace" only when fit is below 0.5, and only for the worst drawing of that scene.',
  '"new" is a library name or the concrete object in one to three plain lowercase words; never an abstraction, never a person or figure; never replace a character (names starting with "cast:").',
].join('\n');

/** The drawings of a scene: icon names that are not figures, without repeats. */
export const drawingsOf = (elements: readonly BoardElement[]): string[] => [
  ...new Set(elements.filter((e) => e.type === 'icon' && typeof e.name === 'string' && !String(e.name).startsWith('cast:')).map((e) => String(e.name))),
];

export function judgeLines(scenes: readonly { sceneIndex: number; narration: string; elements: readonly BoardElement[] }[]): string[] {
  return scenes
    .map((s) => [s, drawingsOf(s.elements)] as const)
    .filter(([, names]) => names.length > 0)
    .map(([s, names]) => `${s.sceneIndex}: ${JSON.stringify([...s.narration].slice(0, 240).join(''))} -> drawn: ${names.join(', ')}`);
}

export const judgeUser = (language: string, lines: readonly string[]): string =>
  `LIBRARY: ${[...LIBRARY_NAMES].sort().join(', ')}\n\nNarration language: ${language}\n\nSCENES:\n${lines.join('\n')}`;

const PERSON_PREFIXES = ['person', 'woman', 'man-', 'teacher', 'doctor', 'businesswoman', 'child', 'engineer', 'presenter', 'student', 'worker', 'idea-person', 'clock-person', 'phone-hand'];
const LIBRARY = new Set(LIBRARY_NAMES);

export const isPersonDrawing = (name: string): boolean =>
  GROUP_NAMES.has(name) || name === 'speech-pair' || (ART_NAMES.includes(name) && PERSON_PREFIXES.some((p) => name.startsWith(p)));

/** The drawing a judge's new name means, or nothing when it is refused. */
export function judgeName(v: unknown): string | null {
  if (typeof v !== 'string') return null;
  const t = v.trim().toLowerCase();
  if (!t || readCastName(t) || t.startsWith('cast:')) return null;
  if (LIBRARY.has(t)) return t;
  if (t.startsWith('tb:')) return tablerSet.has(t) ? t : null;
  const words = t.replace(/-/g, ' ');
  if (words.split(/\s+/).some((w) => ABSTRACTIONS.has(w))) return null;
  return tablerSet.resolve(words) ?? slugOf(words);
}

export interface JudgeChange {
  scene: number;
  old: string;
  new: string;
}

/** The judge's answer applied: the first icon of each badly fitting drawing renamed. */
export function applyJudge(scenes: readonly { sceneIndex: number; elements: BoardElement[] }[], answer: unknown): JudgeChange[] {
  const entries = (answer as { scenes?: unknown } | null)?.scenes;
  if (!Array.isArray(entries)) return [];
  const byIndex = new Map(scenes.map((s) => [s.sceneIndex, s]));
  const changes: JudgeChange[] = [];
  for (const e of entries) {
    if (typeof e !== 'object' || e === null) continue;
    const { i, fit, replace } = e as { i?: unknown; fit?: unknown; replace?: unknown };
    const scene = typeof i === 'number' ? byIndex.get(i) : undefined;
    const f = typeof fit === 'number' && Number.isFinite(fit) ? fit : 1;
    if (!scene || f >= 0.5 || typeof replace !== 'object' || replace === null) continue;
    const { old, new: fresh } = replace as { old?: unknown; new?: unknown };
    const oldName = typeof old === 'string' ? old.trim().toLowerCase() : '';
    const newName = judgeName(fresh);
    if (!newName || !drawingsOf(scene.elements).includes(oldName) || newName === oldName) continue;
    if (isPersonDrawing(newName) && !isPersonDrawing(oldName)) continue;
    const el = scene.elements.find((x) => x.type === 'icon' && x.name === oldName);
    if (!el) continue;
    el.name = newName;
    changes.push({ scene: scene.sceneIndex, old: oldName, new: newName });
  }
  return changes;
}
