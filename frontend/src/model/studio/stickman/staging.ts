// Staging rules: situations and moods from the narration, long beats split with gestures that follow
// the words, marks on a change of mood, figures kept large and inside the frame, and variety of
// backgrounds, clip variants and shots from scene to scene. Deterministic, from the text alone.
import { PyTester, pyFloorDiv, pyRegex, pyStrip, pySlice, pyOrd } from '../../py';

export interface Beat {
  character_id: string;
  action: string;
  start: number;
  end: number;
  x: number;
  y: number;
  scale: number;
  facing: 'right' | 'left';
  variant: number;
  expression: string;
  gesture: string;
  word_index: number;
  situation: string;
  marks: string[];
  look: string;
}

/** What the staging asks of the action catalogue. */
export interface ActionCatalogue {
  resolve(word: string): string;
  travels(action: string): boolean;
  isLoop(action: string): boolean;
  holdsEnd(action: string): boolean;
  armsAreTheAction(action: string): boolean;
  readonly actions: readonly string[];
}

export interface Situation {
  action: string;
  gesture: string;
  held: boolean;
  atRest: boolean;
  lift: number;
  props: [string, string][];
  marks: string[];
}

const S = (action: string, gesture = '', held = false, atRest = false, props: [string, string][] = [], marks: string[] = [], lift = 0): Situation => ({ action, gesture, held, atRest, lift, props, marks });

export const SITUATIONS: Record<string, Situation> = {
  sit: S('sit', '', true, false, [['chair', 'seat']]),
  seated: S('sit', '', true, true, [['chair', 'seat']]),
  sit_at_desk: S('sit', 'work', true, true, [['chair', 'seat'], ['desk', 'desk'], ['laptop', 'desk_top']]),
  sleep: S('lie_down', '', true, true, [['bed', 'bed']], ['zzz'], 0.17),
  lie_down: S('lie_down', '', true, true, [['bed', 'bed']], [], 0.17),
  kneel: S('kneel', '', true),
  pray: S('pray', '', true),
  dua: S('dua', '', true),
  crouch: S('crouch', '', true),
  sit_floor: S('sit_floor', '', true),
  phone_call: S('idle', 'phone_ear', false, false, [['phone', 'r_hand']]),
  look_at_phone: S('idle', 'phone_look', false, false, [['phone', 'r_hand']]),
  read: S('idle', 'read', false, false, [['book', 'hands']]),
  drink: S('idle', 'drink', false, false, [['coffee', 'r_hand']]),
  carry_box: S('carry', '', false, false, [['box', 'hands']]),
  think_of: S('idle', 'think', false, false, [], ['thought']),
  surprised: S('idle', 'hands_up', false, false, [], ['exclaim']),
  confused: S('idle', 'puzzled', false, false, [], ['question']),
  in_love: S('idle', 'sincere', false, false, [], ['hearts']),
  nervous: S('idle', 'protect', false, false, [], ['sweat']),
  furious: S('idle', 'fist_up', false, false, [], ['anger']),
  exhausted: S('idle', 'slump', false, false, [], ['sweat']),
  celebrate: S('celebrate', '', false, false, [], ['sparkle']),
};

export const POSTURE_SITUATIONS = new Set(['sit', 'seated', 'sit_at_desk', 'sleep', 'lie_down', 'kneel', 'pray', 'dua', 'crouch', 'sit_floor', 'carry_box']);
export const GESTURE_WINS = new Set(['sleep', 'lie_down', 'carry_box', 'phone_call', 'look_at_phone', 'read', 'drink', 'pray', 'dua']);
export const HAND_HELD_SITUATIONS = new Set(['phone_call', 'look_at_phone', 'read', 'drink']);
const SITUATION_PRIORITY = ['sit_at_desk', 'sleep', 'lie_down', 'carry_box', 'dua', 'pray', 'kneel', 'sit_floor', 'crouch', 'phone_call', 'look_at_phone', 'read', 'drink', 'sit', 'seated', 'think_of', 'in_love', 'furious', 'exhausted', 'nervous', 'confused', 'surprised', 'celebrate'];
const MOOD_SITUATIONS = new Set(['think_of', 'surprised', 'confused', 'in_love', 'nervous', 'furious', 'exhausted', 'celebrate']);

const SITUATION_CUES: Record<string, string> = {
  sit: "\\b(?:sat down|sits? down|sitting down|took a seat|takes a seat|se sent[oó]|se sienta)\\b",
  seated: "\\b(?:sat|sitting|seated|in (?:his|her|their) chair|on the couch|on the sofa|sentad[oa]s?|en (?:su|la) silla)\\b",
  sit_at_desk: "\\b(?:desk|typing|types?|laptop|computer|keyboard|emails?|spreadsheets?|coding|escritorio|computadora|ordenador|teclado)\\b",
  sleep: "\\b(?:asleep|sleeping|slept|snor(?:e|es|ed|ing)|dormid[oa]|durmiendo|duerme)\\b",
  lie_down: "\\b(?:lay in bed|lies in bed|lying in bed|in bed|lay down|lies down|lying awake|woke up|wakes up|waking up|se despert[oó]|en la cama|acostad[oa])\\b",
  kneel: "\\b(?:kneel(?:s|ed|ing)?|knelt|on (?:his|her|their) knees?|propos(?:ed|es|ing) to|arrodill\\w+)\\b",
  pray: "\\b(?:pray(?:s|ed|ing)?|prayers?|namaz|salah|salat|worship(?:s|ped|ping)?|rez(?:a|ó|ar|ando|aba)|orando|oraci[oó]n)\\b",
  dua: "\\b(?:dua|du['’]a|duaa|supplicat\\w*|raised (?:his|her|their) hands to (?:the sky|the heavens|god|allah))\\b",
  crouch: "\\b(?:crouch(?:es|ed|ing)?|ducked down|squat(?:s|ted|ting)?|hid behind|hides behind|hiding behind|agach\\w+)\\b",
  sit_floor: "\\b(?:s(?:at|its|itting) (?:down )?on the (?:floor|ground|grass|carpet|rug|sand|mat)|cross-?legged|meditat\\w*)\\b",
  phone_call: "\\b(?:on the phone|phone call|calls? (?:him|her|them|home|back|his|her|their)|called (?:him|her|them|back|his|her|their)|phoned|rings|ringing|answers? the phone|picks? up the phone|llam[oó] a|llama por|al tel[eé]fono)\\b",
  look_at_phone: "\\b(?:texts?|texted|texting|scroll(?:s|ed|ing)?|swipe[sd]?|swiping|notifications?|instagram|tiktok|phone|mensajes? de texto|celular|m[oó]vil)\\b",
  read: "\\b(?:reads?|reading|a book|the book|novel|the letter|the note|lee|leyendo|un libro)\\b",
  drink: "\\b(?:coffee|drinks?|drinking|sips?|sipping|a cup of|tea|caf[eé]|bebe|tomando)\\b",
  carry_box: "\\b(?:carr(?:y|ies|ied|ying)|hauling|lugging|boxes|the box|moving (?:out|house)|carga\\w*|cajas?)\\b",
  think_of: "\\b(?:imagin\\w+|dreams? of|dreaming of|thinks? (?:of|about)|thought (?:of|about)|pictur\\w+ (?:him|her|them|it)self|wonders? (?:if|what|whether)|sue[nñ]a con|imagina)\\b",
  surprised: "\\b(?:suddenly|out of nowhere|shock(?:ed|ing)?|stunned|gasp(?:s|ed)?|froze|can'?t believe|couldn'?t believe|de repente|sorprend\\w+)\\b",
  confused: "\\b(?:confus\\w*|puzzl\\w*|no idea|didn'?t understand|doesn'?t understand|makes no sense|why\\?|what\\?|how\\?|confundid[oa]|sin entender)\\b",
  in_love: "\\b(?:in love|fell for|falls for|crush|adores?|loved (?:him|her)|loves (?:him|her)|kiss(?:es|ed|ing)?|enamorad[oa]|se enamor[oó])\\b",
  nervous: "\\b(?:nervous|anxious|anxiety|panick\\w*|sweat(?:s|ed|ing|y)?|terrified|scared|afraid|dread(?:s|ed|ing)?|nervios[oa]|ansios[oa]|asustad[oa])\\b",
  furious: "\\b(?:furious|rage|enraged|screamed at|yelled at|slammed|fed up|had enough|furios[oa]|enojad[oa]|grit[oó])\\b",
  exhausted: "\\b(?:exhausted|burnt out|burned out|worn out|drained|collapsed|too tired|agotad[oa]|cansad[oa])\\b",
  celebrate: "\\b(?:celebrat\\w*|cheer(?:s|ed|ing)?|won(?!'t)|wins|victory|finally made it|succeeded|passed the|got the job|celebr\\w+|gan[oó])\\b",
};

const GESTURE_CUES: [string, string][] = [
  ['refuse', "\\b(refus|reject|said no|turned (?:it |them )?down|push(?:ed)? back|wouldn'?t|won'?t|never again|stop(?:ped)? (?:him|her|them|it))"],
  ['halt', '\\b(wait|hold on|stop right|freeze|hang on|not so fast)'],
  ['dismiss', "\\b(forget it|nonsense|rubbish|whatever|dismiss|waved? (?:it |them )?away|doesn'?t matter)"],
  ['shrug', '\\b(nobody knows|no one knows|who knows|somehow|apparently|shrug|unclear|no idea|for some reason)'],
  ['puzzled', "\\b(confus|puzzl|don'?t (?:get|understand)|makes no sense|scratch(?:ing|ed)? (?:his|her|their) head|baffl)"],
  ['think', '\\b(think|thought|wonder|consider|realis|realiz|figure(?:d)? out|work(?:ed)? out|ponder|reflect)'],
  ['point_up', '\\b(idea|insight|it clicked|dawned on|lightbulb|occurred to)'],
  ['present', "\\b(here'?s|look at|consider this|watch what|take this|imagine|picture this|this is)"],
  ['explain', '\\b(because|the reason|which means|in other words|that is to say|put simply|explain)'],
  ['count', '\\b(first|second|third|fourth|fifth|one[,:]|two[,:]|three[,:]|number (?:one|two|three)|habits?|steps?|rules?|reasons?)'],
  ['weigh', '\\b(compar|either|versus|on the other hand|trade[- ]?off|balance|weigh|both sides|difference between)'],
  ['measure', '\\b(how (?:big|much|far|wide)|this much|miles apart|gap|the size of|enormous|tiny)'],
  ['point', '\\b(that person|him|her|them over|over there|right there|look at (?:him|her|them)|point)'],
  ['point_back', '\\b(back then|used to|years ago|in the past|before that|earlier|behind (?:him|her|them))'],
  ['point_down', '\\b(down here|at the bottom|beneath|underneath|rock bottom)'],
  ['slump', '\\b(gave up|give up|defeat|exhaust|burn(?:t|ed) out|worn out|slump|hopeless|drain)'],
  ['despair', "\\b(despair|overwhelm|breakdown|falling apart|couldn'?t cope|too much|drowning)"],
  ['hide_face', "\\b(embarrass|asham|cringe|couldn'?t look|hid (?:his|her|their) face|mortif)"],
  ['facepalm', '\\b(of course|obviously|facepalm|should have known|typical|here we go again)'],
  ['protect', '\\b(afraid|scared|terrif|brace|flinch|protect|defend|guard)'],
  ['fist_up', '\\b(angry|furious|rage|had enough|enough is enough|fed up|snapped)'],
  ['brace', '\\b(determin|resolve|commit|double(?:d)? down|dug in|decided to|from now on)'],
  ['arms_wide', '\\b(everything|all of (?:this|it|them)|the whole|everyone|welcome|open|embrace|spread)'],
  ['calm', "\\b(calm|settle|slow down|relax|take it easy|it'?s fine|no need to)"],
  ['sincere', '\\b(honest|truth|sincere|really|genuinely|from the heart|i mean it|believe me)'],
  ['offer', '\\b(offer|gave (?:him|her|them)|hand(?:ed)? over|share|pass(?:ed)? (?:it|them))'],
  ['hold_out', '\\b(show(?:ed)?|held up|produced|reveal|evidence|proof|receipt|result)'],
  ['cross_arms', '\\b(skeptic|sceptic|unimpressed|doubt|not convinced|arms? (?:folded|crossed)|dubious)'],
  ['hands_on_hips', '\\b(confident|impatient|waiting|standing (?:his|her|their) ground|unmoved)'],
  ['hands_up', "\\b(surprise|shock|couldn'?t believe|out of nowhere|suddenly|what\\?|alarm)"],
  ['approve', '\\b(great|brilliant|well done|approv|agree|exactly|yes|nailed it|thumbs up)'],
  ['reach', '\\b(reach|strive|stretch|almost|just out of|so close|grasp|chasing)'],
  ['work', '\\b(work|typing|building|writing|grind|effort|practice|training|at (?:his|her|their) desk)'],
  ['carry_load', '\\b(carry|burden|weight of|load|hauling|lugging)'],
  ['wave_high', '\\b(greet|hello|hi\\b|welcome back|waved?)'],
];
const FALLBACK_GESTURES = ['explain', 'present', 'offer', 'calm', 'hands_on_hips', 'count'];

const situationRegex = new Map(Object.entries(SITUATION_CUES).map(([k, p]) => [k, new PyTester(p, 'i')]));
const gestureRegex = GESTURE_CUES.map(([g, p]) => [g, new PyTester(p, 'i')] as const);

/** Which cues a text holds, remembered for the texts seen last (one text is asked about many times). */
class CueMemo {
  private readonly seen = new Map<string, boolean[]>();
  constructor(private readonly patterns: readonly PyTester[]) {}

  matches(text: string): boolean[] {
    let hits = this.seen.get(text);
    if (!hits) {
      if (this.seen.size >= 512) this.seen.clear();
      hits = this.patterns.map((regex) => regex.test(text));
      this.seen.set(text, hits);
    }
    return hits;
  }
}

const situationMemo = new CueMemo(SITUATION_PRIORITY.map((key) => situationRegex.get(key)!));
const gestureMemo = new CueMemo(gestureRegex.map(([, regex]) => regex));

/** The first situation in priority order whose cue the text holds; postures and hand-held ones only when asked. */
export function situationIn(text: string, postureOrHandHeldOnly = true): string {
  const hits = situationMemo.matches(text);
  for (let i = 0; i < SITUATION_PRIORITY.length; i++) {
    const key = SITUATION_PRIORITY[i];
    if (postureOrHandHeldOnly && !POSTURE_SITUATIONS.has(key) && !HAND_HELD_SITUATIONS.has(key)) continue;
    if (hits[i]) return key;
  }
  return '';
}

/** The marks of the first mood the text holds, or none. */
export function moodMarks(text: string): string[] {
  const hits = situationMemo.matches(text);
  for (let i = 0; i < SITUATION_PRIORITY.length; i++) {
    if (MOOD_SITUATIONS.has(SITUATION_PRIORITY[i]) && hits[i]) return [...SITUATIONS[SITUATION_PRIORITY[i]].marks];
  }
  return [];
}

/** The action and gesture a beat takes under a situation. */
export function situationPose(situation: string, action: string, gesture: string, catalogue: ActionCatalogue): [string, string] {
  const s = SITUATIONS[situation];
  if (!s) return [action, gesture];
  let next = action;
  if (POSTURE_SITUATIONS.has(situation) || (action === 'idle' && s.action !== 'idle')) next = s.action;
  if (next !== action) {
    try {
      next = catalogue.resolve(next);
    } catch {
      next = action;
    }
  }
  const g = GESTURE_WINS.has(situation) ? s.gesture : gesture || s.gesture;
  return [next, g];
}

/** A gesture for a piece of narration. */
export function gestureFor(text: string, avoid: string, rotate: number, strict: boolean): string {
  const hits = gestureMemo.matches(text);
  for (let i = 0; i < gestureRegex.length; i++) if (hits[i] && gestureRegex[i][0] !== avoid) return gestureRegex[i][0];
  if (strict) return '';
  let pool = FALLBACK_GESTURES.filter((g) => g !== avoid);
  if (pool.length === 0) pool = FALLBACK_GESTURES;
  let s = 0;
  for (const ch of Array.from(pySlice(text, 0, 24))) s += pyOrd(ch);
  return pool[(((rotate + s) % pool.length) + pool.length) % pool.length];
}

const BREAK_WORDS = ['but', 'and then', 'so', 'because', 'until', 'while', 'then', 'yet', 'however', 'instead', 'which is why'];
const CLAUSE_BREAK = pyRegex(`[.!?;:,]\\s+|\\s+(?:${[...BREAK_WORDS].sort((a, b) => b.length - a.length).join('|')})\\s+`, 'ig');

/** The text in at most n pieces, cut at clause breaks or, failing those, into even runs of words. */
export function splitText(text: string, n: number): string[] {
  if (n <= 1 || text === '') return [text];
  let pieces = text.split(CLAUSE_BREAK).map((p) => pyStrip(p)).filter((p) => p !== '');
  const words = text.split(/\s+/u).filter((w) => w !== '');
  if (pieces.length < n && words.length >= 2 * n) {
    pieces = [];
    for (let i = 0; i < n; i++) pieces.push(words.slice(Math.trunc((i * words.length) / n), Math.trunc(((i + 1) * words.length) / n)).join(' '));
  }
  if (pieces.length === 0) return [text];
  while (pieces.length > n) {
    let best = 0;
    for (let i = 1; i < pieces.length - 1; i++) if (pieces[i].length + pieces[i + 1].length < pieces[best].length + pieces[best + 1].length) best = i;
    pieces.splice(best, 2, `${pieces[best]} ${pieces[best + 1]}`);
  }
  return pieces;
}

/** The feet position and scale that keep a figure's head inside the frame and its feet low enough. */
export function fitFigure(y: number, scale: number, topMargin = 0.04): [number, number] {
  const top = y - 1.12 * scale;
  if (top < topMargin) {
    const fits = (y - topMargin) / 1.12;
    if (fits >= 0.28) return [y, fits];
    const ny = Math.min(1, scale * 1.12 + topMargin);
    return [ny, Math.min(scale, (ny - topMargin) / 1.12)];
  }
  if (top > 0.7) return [scale * 1.12 + 0.7, scale];
  return [y, scale];
}

/** Scene level: a lone figure takes the held situation its narration names. */
export function situationFromNarration(beats: Beat[], narration: string, catalogue: ActionCatalogue): void {
  if (beats.length === 0 || beats.some((b) => b.situation) || new Set(beats.map((b) => b.character_id)).size !== 1) return;
  const situation = situationIn(narration, true);
  if (!situation) return;
  for (const beat of beats) {
    if (POSTURE_SITUATIONS.has(situation) && catalogue.travels(beat.action)) continue;
    beat.situation = situation;
    [beat.action, beat.gesture] = situationPose(situation, beat.action, beat.gesture, catalogue);
    if (beat.marks.length === 0) beat.marks = [...SITUATIONS[situation].marks];
  }
}

const cleanWord = (word: string) => word.replace(/[^\p{L}\p{N}_]/gu, '').toLowerCase();
const isArmAction = (action: string, catalogue: ActionCatalogue) => catalogue.armsAreTheAction(action);
const isHeldArmAction = (action: string, catalogue: ActionCatalogue) => isArmAction(action, catalogue) && (catalogue.isLoop(action) || catalogue.holdsEnd(action));

/** Splits beats longer than the beat length into pieces with gestures and marks that follow the words. */
export function splitBeats(beats: Beat[], narration: string, duration: number, beatSeconds: number, catalogue: ActionCatalogue): Beat[] {
  const shortest = Math.min(0.9, 0.4 * beatSeconds);
  const byCharacter = new Map<string, Beat[]>();
  for (const beat of beats) byCharacter.set(beat.character_id, [...(byCharacter.get(beat.character_id) ?? []), beat]);
  const cut: Beat[] = [];
  for (const list of byCharacter.values()) {
    list.sort((a, b) => a.start - b.start || a.end - b.end);
    list.forEach((beat, i) => {
      const next = list.slice(i + 1).find((b) => b.start > beat.start);
      const end = next ? Math.min(beat.end, next.start) : beat.end;
      if (end - beat.start > 0.001) cut.push({ ...beat, end });
    });
  }
  cut.sort((a, b) => a.start - b.start || (a.character_id < b.character_id ? -1 : a.character_id > b.character_id ? 1 : 0));
  let lead = '';
  let largest = -Infinity;
  for (const beat of cut) if (beat.scale > largest) [largest, lead] = [beat.scale, beat.character_id];
  const words = narration.split(' ').filter((w) => w !== '');
  const out: Beat[] = [];
  for (const beat of cut) {
    const w0 = duration > 0 ? Math.trunc((beat.start / duration) * words.length) : 0;
    const w1 = duration > 0 ? Math.trunc((beat.end / duration) * words.length) : words.length;
    let beatWords = words.slice(w0, w1);
    let first = w0;
    if (beatWords.length === 0) [beatWords, first] = [words, 0];
    const text = beatWords.join(' ');
    const isLead = beat.character_id === lead;
    const r = beat.end - beat.start;
    const n = Math.trunc(pyFloorDiv(r, beatSeconds)) + 1;
    if (n < 2 || r / n < shortest) {
      const whole = { ...beat };
      if (isArmAction(whole.action, catalogue)) whole.gesture = '';
      if (whole.marks.length === 0 && isLead) whole.marks = moodMarks(text);
      out.push(whole);
      continue;
    }
    const pieces = splitText(text, n);
    const cleaned = beatWords.map(cleanWord);
    const starts: number[] = [];
    let search = 0;
    for (const piece of pieces) {
      const head = cleanWord(piece.split(' ')[0] ?? '');
      let found = cleaned.indexOf(head, search);
      if (found < 0) found = Math.min(search, cleaned.length - 1);
      starts.push(found);
      search = found + piece.split(' ').length;
    }
    const situation = beat.situation ? SITUATIONS[beat.situation] : undefined;
    const keepsMarks = !!beat.situation && (POSTURE_SITUATIONS.has(beat.situation) || HAND_HELD_SITUATIONS.has(beat.situation));
    let previous = '';
    for (let t = 0; t < n; t++) {
      const pieceText = pieces[t] ?? '';
      let gesture: string;
      if (situation && GESTURE_WINS.has(beat.situation)) gesture = beat.gesture;
      else if (isHeldArmAction(beat.action, catalogue) || (t === 0 && isArmAction(beat.action, catalogue))) gesture = '';
      else if (t === 0 && beat.gesture) gesture = beat.gesture;
      else if (beat.situation === 'sit_at_desk') gesture = gestureFor(pieceText, previous, t, true) || (previous === 'work' ? gestureFor(pieceText, 'work', t, false) : 'work');
      else gesture = gestureFor(pieceText, previous, t, false);
      previous = gesture;
      let marks: string[];
      if (beat.marks.length > 0 && (t === 0 || keepsMarks)) marks = [...beat.marks];
      else marks = isLead ? moodMarks(pieceText) : [];
      out.push({
        ...beat,
        start: beat.start + (r * t) / n,
        end: t === n - 1 ? beat.end : beat.start + (r * (t + 1)) / n,
        gesture, marks,
        word_index: t === 0 ? -1 : first + (starts[t] ?? 0),
      });
    }
  }
  return out;
}

const MARK_OF_EXPRESSION: Record<string, string> = { surprised: 'exclaim' };

/** A beat whose expression changes and that has no marks takes the mark its expression brings. */
export function expressionMarks(beats: Beat[]): void {
  const last = new Map<string, string>();
  for (const beat of beats) {
    const previous = last.get(beat.character_id);
    if (previous !== beat.expression && beat.marks.length === 0 && MARK_OF_EXPRESSION[beat.expression]) beat.marks = [MARK_OF_EXPRESSION[beat.expression]];
    last.set(beat.character_id, beat.expression);
  }
}

/** Figures grow together until the largest is 0.52 of the frame. */
export function minimumFigureSize(beats: Beat[]): void {
  if (beats.length === 0) return;
  const largest = Math.max(...beats.map((b) => b.scale));
  if (largest >= 0.52) return;
  for (const beat of beats) [beat.y, beat.scale] = fitFigure(beat.y, Math.min(0.98, (beat.scale * 0.52) / largest));
}

export const PLAIN_BACKGROUNDS = new Set(['paper', 'plain', 'gradient', 'void']);

/** On a plain background at least 72% of every figure stands inside the frame. */
export function plainBackgroundFit(beats: Beat[], background: string): void {
  if (!PLAIN_BACKGROUNDS.has(background)) return;
  for (const beat of beats) {
    beat.scale = Math.min(beat.scale, 0.96 / (0.72 * 1.12));
    if (beat.scale < 0.28) continue;
    const h = 1.12 * beat.scale;
    const top = Math.max(0.04, Math.min(beat.y - h, 1 - 0.72 * h));
    beat.y = top + h;
  }
}

export interface StagedScene {
  background: string;
  location: string;
  characters: Beat[];
}

const ROTATION = ['room', 'street', 'hills', 'city', 'forest', 'ground', 'mountains', 'night', 'beach'];

/** The third scene in a row on one background moves to the next background of the rotation. */
export function backgroundVariety(scenes: StagedScene[]): void {
  let run = 0;
  let counter = 0;
  let previous: StagedScene | null = null;
  for (const scene of scenes) {
    if (PLAIN_BACKGROUNDS.has(scene.background)) {
      run = 0;
    } else if (previous && previous.background === scene.background && scene.location.trim() !== '' && scene.location.trim().toLowerCase() === previous.location.trim().toLowerCase()) {
      // same place, same background
    } else {
      run = previous && previous.background === scene.background ? run + 1 : 1;
      if (run >= 3) {
        let next = ROTATION[counter % ROTATION.length];
        counter++;
        if (next === previous?.background) {
          next = ROTATION[counter % ROTATION.length];
          counter++;
        }
        scene.background = next;
        run = 1;
      }
    }
    previous = scene;
  }
}

/** A character repeating an action used before in earlier scenes takes a later clip of it. */
export function clipVariants(scenes: StagedScene[]): void {
  const used = new Map<string, number>();
  for (const scene of scenes) {
    const seen = new Map<string, number>();
    const pairs = new Set<string>();
    for (const beat of scene.characters) {
      const key = `${beat.character_id}\u0000${beat.action}`;
      const chosen = seen.get(key);
      if (chosen !== undefined) {
        beat.variant = chosen;
        continue;
      }
      const k = used.get(beat.action) ?? 0;
      if (k > 0) beat.variant = (beat.variant + k) % 100;
      seen.set(key, beat.variant);
      pairs.add(key);
    }
    for (const key of pairs) {
      const action = key.split('\u0000')[1];
      used.set(action, (used.get(action) ?? 0) + 1);
    }
  }
}

const BANDS: [string, number, number][] = [['wide', 0, 0.6], ['medium', 0.6, 0.76], ['close', 0.76, 2]];
const NEXT_BAND: Record<string, string> = { wide: 'medium', medium: 'close', close: 'medium' };
const TARGET_SCALE: Record<string, number> = { wide: 0.56, medium: 0.68, close: 0.8 };

function shotOf(scene: StagedScene): string {
  if (scene.characters.length === 0) return '';
  let big = scene.characters[0];
  for (const beat of scene.characters) if (beat.scale > big.scale) big = beat;
  const band = BANDS.find(([, lo, hi]) => big.scale >= lo && big.scale < hi)?.[0] ?? 'close';
  const side = big.x < 0.4 ? 'left' : big.x > 0.6 ? 'right' : 'centre';
  return `${band}/${side}`;
}

/** A lone figure shot the same way three scenes running moves to the next band. */
export function shotVariety(scenes: StagedScene[]): void {
  const shots: string[] = [];
  for (const scene of scenes) {
    let shot = shotOf(scene);
    const n = shots.length;
    const lone = new Set(scene.characters.map((b) => b.character_id)).size === 1;
    if (n >= 2 && shot !== '' && shots[n - 1] === shot && shots[n - 2] === shot && lone && !scene.characters.some((b) => POSTURE_SITUATIONS.has(b.situation))) {
      const target = TARGET_SCALE[NEXT_BAND[shot.split('/')[0]]];
      for (const beat of scene.characters) [beat.y, beat.scale] = fitFigure(beat.y, target);
      shot = '';
    }
    shots.push(shot);
  }
}

export interface TimedScene {
  duration_seconds: number;
  characters: Beat[];
}

/**
 * Stretches each scene to its target length (at least 0.8 s), beats in proportion; with word times (seconds
 * from the scene's start, per scene), a boundary between touching beats of one character moves to just
 * before the later beat's word, keeping 0.35 s to the outer ends of the pair. Scenes past the targets stay.
 */
export function retimeScenes(scenes: TimedScene[], targets: readonly number[], wordTimes: readonly (readonly number[])[] | null = null): void {
  scenes.forEach((scene, i) => {
    if (i >= targets.length) return;
    const length = Math.max(0.8, targets[i]);
    if (scene.duration_seconds > 0) {
      const k = length / scene.duration_seconds;
      for (const beat of scene.characters) {
        beat.start *= k;
        beat.end *= k;
      }
    }
    scene.duration_seconds = length;
    const words = wordTimes?.[i];
    if (!words) return;
    for (const a of scene.characters) {
      for (const b of scene.characters) {
        if (a === b || a.character_id !== b.character_id || Math.abs(a.end - b.start) > 0.001) continue;
        if (b.word_index < 0 || b.word_index >= words.length) continue;
        const at = Math.min(b.end - 0.35, Math.max(a.start + 0.35, words[b.word_index] - 0.12));
        if (at <= a.start || at >= b.end) continue;
        a.end = at;
        b.start = at;
      }
    }
  });
}
