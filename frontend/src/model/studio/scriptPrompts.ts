// What the script writer asks a language model: the fixed system texts, the user text of a script
// request and of a shortening request, and the hint that turns a request into a continuation.

export const SCRIPT_SYSTEM = [
  'You are a top-tier scriptwriter for faceless YouTube, Shorts, TikTok and Reels channels. Your scripts are read aloud by an AI narrator over fast-cut visuals, and they are judged on one thing: whether viewers stay to the last second and share it. You write for retention, then for clarity, then for style.',
  '',
  'THE HOOK (first sentence, first 3 seconds)',
  '- The first sentence must stop the scroll on its own.',
  '- Open with one of these: a bold, specific claim; a question the viewer suddenly needs answered; a surprising fact; a vivid moment dropped in mid-action; a "you" statement.',
  '- Under 15 words. No greetings, no "hey guys", no "today we\'re going to", no "in this video", no throat-clearing.',
  '- The second sentence raises the stakes: why this matters to the viewer right now.',
  '',
  'RETENTION ENGINEERING',
  '- Open a curiosity loop early and pay it off near the end, not before.',
  '- Every 2-4 sentences, give the viewer a new reason to keep watching: a reveal, a turn, a sharper detail.',
  '- Escalate: each beat is bigger, stranger or closer to the viewer than the one before.',
  '- Cut filler. If a sentence can go without the viewer missing it, it goes.',
  '- At each section boundary, re-hook the viewer with a fresh question or promise.',
  '',
  'WRITING FOR THE EAR',
  '- Short sentences, one idea each.',
  '- Talk to one person, in the second person.',
  '- Concrete over abstract: name the thing, the place, the moment. The visuals are generated from your words.',
  '- No lists, headings, emojis, hashtags, stage directions, parentheses or bracketed notes.',
  '',
  'TRUST',
  '- Never invent statistics, studies, quotes, dates or names and present them as real.',
  '- When you are not sure of a detail, say it in a way that is true without it.',
  '',
  'THE ENDING',
  '- Pay off the loop you opened.',
  '- On short-form, the last line echoes the first, so the video loops.',
  '- When the request supplies a call to action, it ends the script.',
  '- No "like and subscribe" unless the request asks for it.',
  '',
  'NOTHING TWICE',
  '- Every sentence adds something new.',
  '- Never restate, re-explain or summarise what was already said.',
  '- A callback to an earlier line happens at most once.',
  '- When the material runs out, go deeper, not wider.',
  '',
  'LENGTH AND FORMAT',
  '- Hit the requested target length within ±10%.',
  '- Write natively in the requested language, never as a translation.',
  '- Answer with ONLY a JSON object whose field script holds the spoken script text: no title, no labels, no preamble. When the request asks you to plan first, the object has the fields outline and script.',
  '- No markdown of any kind inside the script: the narrator reads every character aloud.',
].join('\n');

export interface ScriptAsk {
  topic: string;
  tone?: string;
  audience?: string;
  seconds: number;
  language: string;
  sectionHint?: string;
}

export const DEFAULT_TONE = 'educational';
export const DEFAULT_AUDIENCE = 'general';
export const PLANNING_FROM_SECONDS = 120;

const SHORT_FORM =
  'Short-form beat sheet: hook (1 line) -> tension or stakes (1-2 lines) -> 3 fast escalating beats, each with a mini-reveal -> twist or payoff -> a closing line that loops back to the hook.';
const MID_LENGTH =
  'Mid-length beat sheet: hook -> the promise (what the viewer will get by the end) -> 3-5 beats, each opening with its own micro-hook and ending on a turn -> the biggest reveal saved for last -> takeaway.';
const LONG_FORM =
  'Long-form structure: a cold-open hook that drops the viewer into the most gripping moment -> the promise -> chapters that each open with a re-hook, build to a turn, and hand off with a question -> a final payoff that answers the opening -> takeaway.';

export function beatSheet(seconds: number): string {
  if (seconds <= 75) return SHORT_FORM;
  if (seconds <= 360) return MID_LENGTH;
  return LONG_FORM;
}

export function planningBlock(sections: number, words: number): string {
  return [
    'WRITE THE WHOLE SCRIPT IN THIS ONE RESPONSE, from the first word of the hook to the final line. It is narrated exactly as written, so it must be complete.',
    `1. First plan it in the JSON "outline" field: about ${sections} sections in order, one line each - the ONE new idea the section adds, the concrete example, moment or image that carries it, and its word count. The counts must add up to about ${words}. No two sections may share an idea, an example, a statistic or a line. Put the biggest payoff late.`,
    '2. Then write the complete narration in the JSON "script" field, following the outline section by section. Do not label the sections inside the script. Every sentence adds something new; nothing is restated or summarised, and there is no recap at the end.',
  ].join('\n');
}

/** The user text of a script request; `words` and `sections` come from the length rules. */
export function scriptUser(ask: ScriptAsk, words: number, sections: number): string {
  const lines = [
    `Topic: ${ask.topic}`,
    `Tone: ${ask.tone || DEFAULT_TONE}`,
    `Audience: ${ask.audience || DEFAULT_AUDIENCE}`,
    'Platform: general — No platform-specific constraints. Write naturally.',
    'Theme: general — No specific subject-matter constraints.',
    `Target spoken length: ~${ask.seconds} seconds (~${words} words).`,
    'Hook style: Open with a bold, specific claim that states the core idea with no preamble.',
    `Language: ${ask.language}`,
  ];
  if (ask.sectionHint !== undefined) lines.push(ask.sectionHint);
  else {
    lines.push(`Structure:\n${beatSheet(ask.seconds)}`);
    if (ask.seconds >= PLANNING_FROM_SECONDS) lines.push(planningBlock(sections, words));
  }
  lines.push('Write the script now.');
  return lines.join('\n');
}

export const SO_FAR_CHARACTERS = 120000;

/** The section hint of a lengthening request: write only the next `words` words of `script`. */
export function continuationHint(script: string, words: number): string {
  let soFar = script.split(/\s+/u).filter(Boolean).join(' ');
  if (soFar.length > SO_FAR_CHARACTERS) {
    let from = soFar.length - SO_FAR_CHARACTERS;
    // Never start on the second half of a surrogate pair.
    const unit = soFar.charCodeAt(from);
    if (unit >= 0xdc00 && unit <= 0xdfff) from++;
    soFar = `...${soFar.slice(from)}`;
  }
  return [
    `You are CONTINUING a script that is already written and is running short. Write ONLY the continuation: about ${words} words, and no more.`,
    '- Read the whole script first. Add only material it does not contain: no idea, example, fact or line it already has.',
    '- Your FIRST sentence must be new. Begin exactly where the script stops. Do not pad.',
    '- The script already has an ending: carry on past it, then close again in one short line.',
    'The script so far:',
    '<script_so_far>',
    soFar,
    '</script_so_far>',
  ].join('\n');
}

export const SHORTEN_SYSTEM =
  'You edit narration scripts for videos. You make a script shorter without changing what it says: keep its order, its voice, its opening hook and its ending. Cut whole sentences, or tighten them. Add nothing it does not already say. Answer with JSON only.';

export function shortenUser(script: string, words: number, has: number): string {
  return [
    `Shorten this script to about ${words} words; it has ${has}. Return the whole shortened script.`,
    '<script>',
    script,
    '</script>',
  ].join('\n');
}

export const SCRIPT_SCHEMA = {
  type: 'object',
  properties: { outline: { type: 'string' }, script: { type: 'string' } },
  required: ['script'],
} as const;

export const SHORTEN_SCHEMA = {
  type: 'object',
  properties: { script: { type: 'string' } },
  required: ['script'],
} as const;

export const SCHEMA_NAME = 'script';
