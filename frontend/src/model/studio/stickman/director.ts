// The director's pass: the script cut into numbered sentences and chunks, the request that casts and
// locates the whole video, the reading of its answer (a cut-off one repaired), and the blocks that carry
// its plan into every chunk's request.
import { type PyValue, isNoSpaceLanguage, isPyDict, pyJoinSplit, pySlice, pyStrip } from '../../py';
import { type Pace, type ScriptStyle, type StickmanLook, languageName } from './directorLooks';
import { closeCutOff, loadLoose } from './modelText';
import { ACCESSORIES, BACKGROUNDS, BUILDS, HAIRS } from './scene';

export const WORDS_PER_SECOND = 2.5;
export const CHUNK_WORDS = 45 * WORDS_PER_SECOND;
export const MOST_CAST = 6;
export const MOST_PLACES = 12;
export const MOST_SHOT_CAST = 3;
export const NARRATION_CHARACTERS = 90000;
export const SHOT_SIZES = ['wide', 'medium', 'close'];
/** Backgrounds without a floor, never a place's. */
export const FLOORLESS = new Set(['plain', 'gradient', 'void']);
export const PLACE_BACKGROUNDS = BACKGROUNDS.filter((b) => !FLOORLESS.has(b));

// A run of sentence ends with the quotes and brackets that close it; a full stop only before a blank or
// the end, so that "3.5" and "e.g" stay whole.
const SENTENCE_END = /(?:[!?…。！？।॥۔؟።՞]+|\.+(?=["'”’»)\]]*(?:\s|$)))[.!?…]*["'”’»)\]]*\s*/gu;

export function sentencesOf(text: string): string[] {
  const out: string[] = [];
  const t = pyStrip(text);
  let from = 0;
  for (const match of t.matchAll(SENTENCE_END)) {
    const end = match.index + match[0].length;
    const piece = pyStrip(t.slice(from, end));
    if (piece) out.push(piece);
    from = end;
  }
  const rest = pyStrip(t.slice(from));
  if (rest) out.push(rest);
  return out;
}

const LETTER_OR_DIGIT = /[\p{L}\p{N}]/gu;

export function wordsIn(text: string, language?: string): number {
  if (isNoSpaceLanguage(language, text)) return (text.match(LETTER_OR_DIGIT)?.length ?? 0) / 1.7;
  return text.split(/\s+/u).filter((w) => w !== '').length;
}

/** Seconds a text takes to say, for scenes the model did not time. */
export function estimatedSeconds(text: string, language?: string): number {
  return Math.min(20, Math.max(0.8, wordsIn(text, language) / WORDS_PER_SECOND));
}

export interface Chunk {
  text: string;
  /** Numbers of its first and last sentence. */
  first: number;
  last: number;
}

const joiner = (language: string | undefined, text: string) => (isNoSpaceLanguage(language, text) ? '' : ' ');

export function chunksOf(text: string, language?: string): Chunk[] {
  const sentences = sentencesOf(text);
  const sep = joiner(language, text);
  const chunks: Chunk[] = [];
  let current: string[] = [];
  let first = 0;
  let words = 0;
  sentences.forEach((sentence, i) => {
    const more = wordsIn(sentence, language);
    if (current.length > 0 && words + more > CHUNK_WORDS) {
      chunks.push({ text: current.join(sep), first, last: i - 1 });
      current = [];
      words = 0;
      first = i;
    }
    current.push(sentence);
    words += more;
  });
  if (current.length) chunks.push({ text: current.join(sep), first, last: sentences.length - 1 });
  return chunks;
}

export interface CastMember {
  id: string;
  role: string;
  hair: string;
  accessory: string;
  build: string;
}

export interface Place {
  id: string;
  location: string;
  background: string;
}

export interface Shot {
  first: number;
  place: string;
  cast: string[];
  visual: string;
  size: string;
}

export interface Direction {
  sentences: string[];
  cast: CastMember[];
  places: Place[];
  shots: Shot[];
}

export const DIRECTION_SCHEMA_NAME = 'stickman_direction';
export const DIRECTION_SCHEMA = {
  type: 'object',
  properties: {
    cast: {
      type: 'array',
      items: {
        type: 'object',
        properties: { id: { type: 'string' }, role: { type: 'string' }, hair: { type: 'string' }, accessory: { type: 'string' }, build: { type: 'string' } },
        required: ['id', 'role', 'hair', 'accessory', 'build'],
      },
    },
    places: {
      type: 'array',
      items: { type: 'object', properties: { id: { type: 'string' }, location: { type: 'string' }, background: { type: 'string' } }, required: ['id', 'location', 'background'] },
    },
    shots: {
      type: 'array',
      items: {
        type: 'object',
        properties: { first: { type: 'integer' }, place: { type: 'string' }, cast: { type: 'array', items: { type: 'string' } }, visual: { type: 'string' }, size: { type: 'string' } },
        required: ['first', 'place', 'cast', 'visual', 'size'],
      },
    },
  },
  required: ['cast', 'places', 'shots'],
};

export const DIRECTOR_SYSTEM = [
  'You are the DIRECTOR of an animated stick-figure video for YouTube and Shorts.',
  'You read the whole narration once and decide, for the whole video, who is in it, where it happens and what each shot shows. Storyboard artists then stage every shot exactly as you planned it.',
  '',
  'Return ONLY a JSON object - no prose, no code fence - like this:',
  JSON.stringify({
    cast: [
      { id: 'hero', role: 'the narrator, a young office worker', hair: 'short', accessory: 'none', build: 'adult' },
      { id: 'boss', role: 'her strict manager', hair: 'bald', accessory: 'tie', build: 'adult' },
    ],
    places: [
      { id: 'office', location: 'an open-plan office with rows of desks and a big window', background: 'room' },
      { id: 'street', location: 'a rainy city street at night under orange lamps', background: 'street' },
    ],
    shots: [
      { first: 0, place: 'office', cast: ['hero'], visual: 'the hero slumps at her desk under a tower of papers', size: 'medium' },
      { first: 2, place: 'office', cast: ['hero', 'boss'], visual: 'the boss drops another file on the pile; the hero facepalms', size: 'wide' },
      { first: 3, place: 'street', cast: ['hero'], visual: 'the hero walks home alone in the rain', size: 'wide' },
    ],
  }),
  '',
  'CAST - at most 6 recurring characters.',
  '- ids are lower_snake_case; the main character (or the narrator) is always "hero".',
  `- hair is one of: ${HAIRS.join(', ')}.`,
  `- accessory is one of: ${ACCESSORIES.join(', ')}.`,
  `- build is one of: ${BUILDS.join(', ')}.`,
  '- every character has a DIFFERENT hair + accessory combination, matched to the role (a judge in glasses, a king with a crown, a coach in a cap), so viewers tell them apart at a glance.',
  '- background extras (crowds, passers-by, an audience) are not cast.',
  '',
  'PLACES - 3 to 12 places for the whole video.',
  '- location is one vivid line an illustrator could paint: the setting, its objects, its light. Never a person in it.',
  `- background is one of: ${PLACE_BACKGROUNDS.join(', ')}. Prefer places with a floor.`,
  '',
  'SHOTS - split the sentences into shots of 1 to 3 consecutive sentences (about 4 to 9 seconds each).',
  '- "first" is the number of the shot\'s first sentence; shots are in order, starting at 0, and every sentence belongs to one shot.',
  '- place is one of your place ids; cast lists the 1 to 3 character ids on screen.',
  '- visual is what the viewer sees, showing what the words say: a situation, an interaction, the object drawn big. For abstract words use a visual metaphor (a heavy backpack for stress, a ladder for progress, a maze for confusion).',
  '- size is wide, medium or close.',
  '',
  'VARIETY',
  '- Never the same visual idea twice.',
  '- Consecutive shots differ in at least two of: place, cast, body (what the figures do), size.',
  '- At most three shots in a row in one place.',
  '- Mix postures: standing, walking, sitting, kneeling, lying down, jumping.',
].join('\n');

/** The director's user text: the frame, style, look and pace, then the numbered sentences. */
export function directorUser(sentences: string[], ask: { language?: string; aspect?: string; style?: ScriptStyle | null; look?: StickmanLook | null; pace?: Pace | null }): string {
  const parts = [
    `LANGUAGE OF THE NARRATION: ${languageName(ask.language)} (write every field in English - they are staging notes)`,
    `FRAME: ${ask.aspect || '16:9'}`,
  ];
  if (ask.style) parts.push(`NARRATION STYLE: ${ask.style.label}: ${ask.style.directive}`);
  if (ask.look?.direction) parts.push(`LOOK / NICHE DIRECTION: ${ask.look.direction}`);
  if (ask.pace?.directing_note) parts.push(`PACE: ${ask.pace.directing_note}`);
  const lines: string[] = [];
  let total = 0;
  for (const [i, sentence] of sentences.entries()) {
    const line = `${i}. ${sentence}`;
    total += line.length + 1;
    if (total > NARRATION_CHARACTERS) break;
    lines.push(line);
  }
  parts.push(`NARRATION (${lines.length} sentences):\n${lines.join('\n')}`);
  parts.push('Direct the whole video now.');
  return parts.join('\n\n');
}

export function directorAnswerTokens(sentences: number): number {
  return 2500 + 60 * sentences;
}

const ID = /^[a-z][a-z0-9_]{0,23}$/;

const textOf = (value: PyValue | undefined, max: number) => (typeof value === 'string' ? pySlice(pyJoinSplit(value), 0, max) : '');
const known = (value: PyValue | undefined, vocabulary: readonly string[], fallback: string) => {
  const t = typeof value === 'string' ? pyStrip(value).toLowerCase() : '';
  return vocabulary.includes(t) ? t : fallback;
};

function idOf(value: PyValue | undefined, used: Set<string>): string | null {
  if (typeof value !== 'string') return null;
  const id = pySlice(pyStrip(value), 0, 24).toLowerCase().replaceAll(' ', '_');
  if (!ID.test(id) || used.has(id)) return null;
  used.add(id);
  return id;
}

const entries = (value: PyValue | undefined) => (Array.isArray(value) ? value.filter(isPyDict) : []);

/** The first hair and accessory pair nobody has, hairs after "none" first. */
function freePair(taken: Set<string>): [string, string] | null {
  for (const hair of HAIRS.slice(1)) for (const accessory of ACCESSORIES) if (!taken.has(`${hair}+${accessory}`)) return [hair, accessory];
  return null;
}

function readCast(value: PyValue | undefined): CastMember[] {
  const cast: CastMember[] = [];
  const used = new Set<string>();
  const pairs = new Set<string>();
  for (const d of entries(value)) {
    if (cast.length >= MOST_CAST) break;
    const id = idOf(d.id, used);
    if (id === null) continue;
    let hair = known(d.hair, HAIRS, 'short');
    let accessory = known(d.accessory, ACCESSORIES, 'none');
    if (pairs.has(`${hair}+${accessory}`)) [hair, accessory] = freePair(pairs) ?? [hair, accessory];
    pairs.add(`${hair}+${accessory}`);
    cast.push({ id, role: textOf(d.role, 120), hair, accessory, build: known(d.build, BUILDS, 'adult') });
  }
  return cast;
}

function readPlaces(value: PyValue | undefined): Place[] {
  const places: Place[] = [];
  const used = new Set<string>();
  for (const d of entries(value)) {
    if (places.length >= MOST_PLACES) break;
    const id = idOf(d.id, used);
    if (id === null) continue;
    places.push({ id, location: textOf(d.location, 90) || id.replaceAll('_', ' '), background: known(d.background, PLACE_BACKGROUNDS, 'room') });
  }
  return places;
}

function readShots(value: PyValue | undefined, sentences: number, cast: CastMember[], places: Place[]): Shot[] {
  const shots: Shot[] = [];
  const castIds = new Set(cast.map((c) => c.id));
  const placeIds = new Set(places.map((p) => p.id));
  for (const d of entries(value)) {
    const first = d.first;
    const previous = shots[shots.length - 1];
    if (typeof first !== 'number' || !Number.isInteger(first) || first >= sentences || (previous && first <= previous.first) || first < 0) continue;
    const asked = typeof d.place === 'string' ? pyStrip(d.place).toLowerCase() : '';
    const place = placeIds.has(asked) ? asked : previous?.place ?? places[0]?.id ?? '';
    const on: string[] = [];
    for (const c of Array.isArray(d.cast) ? d.cast : []) {
      const id = typeof c === 'string' ? pyStrip(c).toLowerCase() : '';
      if (castIds.has(id) && !on.includes(id) && on.length < MOST_SHOT_CAST) on.push(id);
    }
    shots.push({ first, place, cast: on, visual: textOf(d.visual, 220), size: known(d.size, SHOT_SIZES, 'medium') });
  }
  if (shots.length > 0 && shots[0].first !== 0) shots.unshift({ ...shots[0], cast: [...shots[0].cast], first: 0 });
  return shots;
}

export interface ReadDirection {
  direction: Direction | null;
  /** Whether the answer was cut off and closed where its last finished value ended. */
  salvaged: boolean;
}

/** The director's answer read by the rules above; a cut-off answer keeps what was finished. */
export function readDirection(text: string, sentences: string[]): ReadDirection {
  let value = loadLoose(text, '{', '}');
  let salvaged = false;
  if (!isPyDict(value)) {
    value = closeCutOff(text);
    salvaged = value !== undefined;
  }
  if (!isPyDict(value)) return { direction: null, salvaged: false };
  const cast = readCast(value.cast);
  const places = readPlaces(value.places);
  const shots = readShots(value.shots, sentences.length, cast, places);
  if (cast.length === 0 && places.length === 0 && shots.length === 0) return { direction: null, salvaged };
  return { direction: { sentences, cast, places, shots }, salvaged };
}

const placeLine = (place: Place) => `location "${place.location}", background "${place.background}"`;

/** What the chunk requests' system text ends with when there is a plan. */
export function directorBlock(direction: Direction): string {
  const lines = ['', 'THE DIRECTOR HAS CAST AND LOCATED THIS WHOLE VIDEO. Follow it exactly.'];
  if (direction.cast.length) {
    lines.push('CAST - use these character ids and no others for anyone the story is about (background people are crowds):');
    for (const c of direction.cast) lines.push(`- ${c.id}: ${c.role}`);
  }
  if (direction.places.length) {
    lines.push('PLACES - every scene\'s `location` is copied WORD FOR WORD from this list, and its `background` is the one given here:');
    for (const p of direction.places) lines.push(`- ${p.id}: ${placeLine(p)}`);
  }
  return lines.join('\n');
}

const DIRECTION_HEAD = 'DIRECTION FOR THIS PART - planned for the whole video so that nothing repeats. Stage each scene as directed: its place (location and background), its cast, the visual, the shot size. Make one scene per shot unless a shot runs long.';

/** The shots planned over a chunk's sentences, or null when none are. */
export function chunkDirection(direction: Direction, chunk: Chunk): string | null {
  const lines: string[] = [];
  direction.shots.forEach((shot, i) => {
    const next = direction.shots[i + 1];
    const last = next ? next.first - 1 : direction.sentences.length - 1;
    if (shot.first > chunk.last || last < chunk.first) return;
    const words = (direction.sentences[Math.max(shot.first, chunk.first)] ?? '').split(/\s+/u).filter((w) => w !== '');
    const opening = words.slice(0, 9).join(' ') + (words.length > 9 ? '...' : '');
    const place = direction.places.find((p) => p.id === shot.place);
    lines.push(
      `- From "${opening}": ${place ? placeLine(place) : 'location as before'}; cast: ${shot.cast.length ? shot.cast.join(', ') : 'the hero'}; show: ${shot.visual || 'something happening'}; shot: ${shot.size}`,
    );
  });
  return lines.length ? [DIRECTION_HEAD, ...lines].join('\n') : null;
}

/** The look a cast member's beats take when they have none. */
export function castLook(member: CastMember): string {
  return `hair:${member.hair};acc:${member.accessory};build:${member.build}`;
}

export function directionCounts(direction: Direction): { cast: number; places: number; shots: number } {
  return { cast: direction.cast.length, places: direction.places.length, shots: direction.shots.length };
}
