// What steers the Stickman planner: the pacing presets, the looks (colours, figures, captions, the
// direction given to the model and the backgrounds each prefers), the narration styles and the
// languages the narration can be in.

export interface Pace {
  key: string;
  label: string;
  tagline: string;
  /** Seconds a scene aims for, low and high. */
  scene_seconds: [number, number];
  max_scene_words: number;
  beat_seconds: number;
  writing_note: string;
  directing_note: string;
  planning_note: string;
}

export const DEFAULT_PACE = 'balanced';

export const PACES: Record<string, Pace> = {
  slow: {
    key: 'slow', label: 'Slow', tagline: 'Unhurried: longer shots, calm acting, room to breathe', scene_seconds: [6, 10], max_scene_words: 60, beat_seconds: 3.4,
    writing_note: 'Unhurried pacing: longer sentences, one thought at a time, and a natural pause before each new idea.',
    directing_note: 'Slow pace: shots of two or three sentences, about 6 to 10 seconds each; let a moment play before cutting.',
    planning_note: 'PACE: SLOW. Scenes of 6-10 seconds. Calm, deliberate staging: fewer camera moves (static or a slow push_in), poses held long enough to read.',
  },
  balanced: {
    key: 'balanced', label: 'Balanced', tagline: 'The explainer rhythm: a new picture every five seconds or so', scene_seconds: [4, 7], max_scene_words: 46, beat_seconds: 2.6,
    writing_note: '',
    directing_note: 'Balanced pace: shots of one or two sentences, about 4 to 7 seconds each.',
    planning_note: '',
  },
  fast: {
    key: 'fast', label: 'Fast', tagline: 'Punchy: quick cuts, big reactions, no dead air', scene_seconds: [2, 4.5], max_scene_words: 26, beat_seconds: 1.8,
    writing_note: 'Fast pacing: short punchy sentences, no filler, every line earns its place.',
    directing_note: 'Fast pace: a new shot almost every sentence, 2 to 4 seconds each, with big reactions and frequent changes of shot size.',
    planning_note: 'PACE: FAST. Scenes of 2-4.5 seconds - roughly one sentence each. Change the shot size and the camera often (push_in, pan, shake on an impact), use big reactions and marks, and never hold one picture for long.',
  },
};

/** A pace by key, trimmed and lower-cased; an unknown key is the default. */
export function paceNamed(key: string | null | undefined): Pace {
  const k = (key ?? '').trim().toLowerCase();
  return Object.hasOwn(PACES, k) ? PACES[k] : PACES[DEFAULT_PACE];
}

/** How a narration is told; one with titled points is a numbered list whose points get headers. */
export interface ScriptStyle {
  key: string;
  label: string;
  directive: string;
  titled_points: boolean;
}

export const SCRIPT_STYLES: Record<string, ScriptStyle> = {
  story: { key: 'story', label: 'Story', directive: 'one story told in order, with a setup, a turn and a payoff; concrete moments rather than summaries', titled_points: false },
  explainer: { key: 'explainer', label: 'Explainer', directive: 'one idea explained step by step, each claim shown with an everyday example', titled_points: false },
  list: { key: 'list', label: 'Numbered list', directive: 'a numbered list of points, each announced by its number and then shown with an example', titled_points: true },
  lesson: { key: 'lesson', label: 'Lesson', directive: 'a short lesson: the question, the explanation in small steps, then a quick recap', titled_points: false },
  documentary: { key: 'documentary', label: 'Documentary', directive: 'a narrated account of real events, told in the order they happened, with places and dates', titled_points: false },
  pep_talk: { key: 'pep_talk', label: 'Pep talk', directive: 'spoken straight to the viewer: the struggle, the turn, and what to do now', titled_points: false },
  fable: { key: 'fable', label: 'Fable', directive: 'a simple tale with clear characters that ends on its moral', titled_points: false },
};

export interface LookCategory {
  key: string;
  label: string;
}

export const LOOK_CATEGORIES: LookCategory[] = [
  { key: 'trending', label: 'Trending' }, { key: 'stories', label: 'Stories' }, { key: 'mindset', label: 'Psychology & mindset' },
  { key: 'education', label: 'Education' }, { key: 'business', label: 'Business & money' }, { key: 'mystery', label: 'Crime & mystery' },
  { key: 'history', label: 'History' }, { key: 'science', label: 'Science & tech' }, { key: 'kids', label: 'Kids & family' },
  { key: 'comedy', label: 'Comedy' }, { key: 'health', label: 'Health & fitness' }, { key: 'gaming', label: 'Gaming & action' },
  { key: 'relationships', label: 'Relationships' }, { key: 'news', label: 'News & travel' }, { key: 'faith', label: 'Faith & wisdom' },
  { key: 'sports', label: 'Sports' }, { key: 'ai_art', label: 'AI-painted' },
];

export interface StickmanLook {
  key: string;
  name: string;
  tagline: string;
  categories: string[];
  palette: string;
  figure_style: string;
  script_style: string;
  caption_style: string;
  render_mode: 'ink' | 'illustrated';
  caption_font: string;
  caption_font_size: string;
  suggested_aspect: '16:9' | '9:16' | '1:1';
  suggested_duration: number;
  hero_action: string;
  bgm_mood: string;
  example_topics: string[];
  direction: string;
  backgrounds: string[];
  pace: string;
}

export const DEFAULT_LOOK = 'storytime';

type LookRow = Omit<StickmanLook, 'key' | 'render_mode' | 'caption_font' | 'caption_font_size' | 'backgrounds' | 'example_topics'> & {
  /** Caption style, font and size in one: "marker montserrat lg". */
  caption: string;
  backgrounds: string;
  topics: string;
  render_mode?: 'illustrated';
};

/** A look from its row: the caption and background lists written as words, the topics separated by "; ". */
function look(key: string, row: Omit<LookRow, 'caption_style'>): StickmanLook {
  const [caption_style, caption_font, caption_font_size] = row.caption.split(' ');
  const { caption: _caption, topics, backgrounds, render_mode, ...rest } = row;
  return {
    key, ...rest, caption_style, caption_font, caption_font_size, render_mode: render_mode ?? 'ink',
    backgrounds: backgrounds === 'none' ? [] : backgrounds.split(', '), example_topics: topics.split('; '),
  };
}

export const LOOKS: StickmanLook[] = [
  look('psych_paper', {
    name: 'Psychology Paper', tagline: 'Ink figures on cream paper for the quiet habits behind how people think and act', categories: ['mindset', 'trending'],
    palette: 'paper', figure_style: 'ink', script_style: 'list', caption: 'marker montserrat lg', suggested_aspect: '16:9', suggested_duration: 480, hero_action: 'idle', bgm_mood: 'curious', pace: 'balanced',
    direction: 'Psychology explainer on cream paper. One calm narrator figure meets the people the behaviour is about; show each idea as a small everyday situation, and use thought bubbles, question marks and big drawn objects for the abstract words.',
    backgrounds: 'paper, room, street',
    topics: 'Why people who talk less seem smarter; Signs someone secretly dislikes you; The spotlight effect; Why we procrastinate on what matters; How first impressions form in seven seconds; Habits of quietly confident people; Why silence makes people talk; The psychology of being ignored',
  }),
  look('storytime', {
    name: 'Storytime', tagline: 'A personal story told fast, with sketchy figures and punchy captions', categories: ['stories', 'trending'],
    palette: 'sketch', figure_style: 'classic', script_style: 'story', caption: 'ledgerpop montserrat xl', suggested_aspect: '9:16', suggested_duration: 60, hero_action: 'walk', bgm_mood: 'upbeat', pace: 'fast',
    direction: 'A personal story told fast. Two characters in most scenes, reacting to each other. Change location when the story moves.',
    backgrounds: 'street, room, city, paper',
    topics: 'The day I got locked out in my pyjamas; My worst job interview ever; How I met my best friend by accident; The roommate who labelled everything; I tried to cook for a date; My first day at a new school; The flight where everything went wrong; How a wrong number changed my year',
  }),
  look('true_crime', {
    name: 'True Crime Noir', tagline: 'Case files in shadow: suspects, clues and the night it happened', categories: ['mystery', 'stories'],
    palette: 'noir', figure_style: 'ink', script_style: 'documentary', caption: 'cinematic montserrat lg', suggested_aspect: '16:9', suggested_duration: 600, hero_action: 'look_around', bgm_mood: 'tense', pace: 'balanced',
    direction: 'A true-crime case told like a noir film. The investigator is the hero; suspects and witnesses each keep one look. Slow reveals, close shots on clues (documents, a phone, a door), night streets and lit rooms; never show violence itself, only what was found.',
    backgrounds: 'night, street, room, city',
    topics: 'The heist that was solved by a receipt; The disappearance nobody could explain; The con artist who fooled a whole town; A cold case cracked after thirty years; The letter that named the killer; The perfect alibi that fell apart; The night watchman who saw too much; The stolen painting that came home',
  }),
  look('creepy_tales', {
    name: 'Creepy Tales', tagline: 'Campfire horror in red and black, told slowly and quietly', categories: ['stories', 'mystery'],
    palette: 'horror', figure_style: 'ink', script_style: 'story', caption: 'whisper montserrat lg', suggested_aspect: '9:16', suggested_duration: 90, hero_action: 'sneak', bgm_mood: 'eerie', pace: 'slow',
    direction: 'A creepy tale told in a low voice. Keep the hero alone in most scenes, with the threat only hinted at: a door ajar, a light going out, a shape far off. Cower, shiver and look around; save the close shot for the final scare.',
    backgrounds: 'night, forest, room, street',
    topics: 'The house at the end of the road; The voice on the baby monitor; Never answer the door after midnight; The hiker who heard her name; The last bus of the night; The mirror in grandmother\'s attic; The campsite that was always empty; The neighbour who never blinked',
  }),
  look('history_scroll', {
    name: 'History Scroll', tagline: 'Empires, battles and inventors on aged parchment', categories: ['history', 'education'],
    palette: 'parchment', figure_style: 'classic', script_style: 'documentary', caption: 'documentary montserrat lg', suggested_aspect: '16:9', suggested_duration: 480, hero_action: 'march', bgm_mood: 'epic', pace: 'balanced',
    direction: 'History told on parchment. Rulers wear crowns, scholars glasses, soldiers caps; crowds stand for armies and peoples. Maps, flags, buildings and documents carry dates and places; move through the locations as the centuries pass.',
    backgrounds: 'paper, city, hills, desert, mountains',
    topics: 'How Rome rose and fell; The library of Alexandria; Why the Great Wall was built; The printing press that changed everything; The Silk Road traders; The fall of Constantinople; How the pyramids were built; The race to the South Pole',
  }),
  look('painted_story', {
    name: 'Painted Story', tagline: 'Soft painted scenes for stories that take their time', categories: ['stories', 'ai_art'],
    palette: 'muted', figure_style: 'rounded', script_style: 'story', caption: 'cinematic montserrat lg', suggested_aspect: '16:9', suggested_duration: 180, hero_action: 'walk', bgm_mood: 'warm', render_mode: 'illustrated', pace: 'slow',
    direction: 'A gentle story in painted places. Give every location a vivid line a painter could work from (light, weather, time of day); let scenes breathe with walking, looking up and quiet moments between two people.',
    backgrounds: 'street, forest, city, beach, room',
    topics: 'The lighthouse keeper\'s last winter; A letter that arrived forty years late; The baker who fed the whole street; Two strangers on a night train; The girl who planted a forest; Grandfather\'s workshop; A summer at the seaside; The violin in the pawn shop',
  }),
  look('painted_history', {
    name: 'Painted History', tagline: 'History told in painted scenes: the places as they looked then', categories: ['history', 'ai_art'],
    palette: 'earth', figure_style: 'rounded', script_style: 'documentary', caption: 'documentary montserrat lg', suggested_aspect: '16:9', suggested_duration: 600, hero_action: 'walk', bgm_mood: 'epic', render_mode: 'illustrated', pace: 'slow',
    direction: 'A history documentary in painted locations. Describe each place as it looked in its age (materials, light, crowds, season) so it can be painted; keep the same figure for each historical person and move through the places in the order of events.',
    backgrounds: 'city, hills, desert, mountains, forest',
    topics: 'A day in ancient Athens; The Viking voyages west; Building the cathedrals; The Black Death in Europe; The voyages of Zheng He; Life on the Oregon Trail; The court of the Mughal emperors; The first transatlantic flight',
  }),
  look('chalk_lesson', {
    name: 'Chalkboard Lesson', tagline: 'A teacher at the chalkboard, one idea at a time', categories: ['education'],
    palette: 'chalkboard', figure_style: 'classic', script_style: 'lesson', caption: 'highlight montserrat lg', suggested_aspect: '16:9', suggested_duration: 180, hero_action: 'point', bgm_mood: 'light', pace: 'balanced',
    direction: 'A lesson at the chalkboard. The teacher points, writes on the board and counts steps; a curious student asks and gets it. Show each step with a big drawn object, a chart or a check mark.',
    backgrounds: 'paper, room',
    topics: 'How fractions work; Why the sky is blue; The water cycle; How to write a strong essay; Photosynthesis in two minutes; Why we have seasons; Basic grammar mistakes; How compound interest grows',
  }),
  look('blueprint_science', {
    name: 'Blueprint Science', tagline: 'Engineering and science drawn as white lines on blue', categories: ['science', 'education'],
    palette: 'blueprint', figure_style: 'classic', script_style: 'explainer', caption: 'outlined_thick inter lg', suggested_aspect: '16:9', suggested_duration: 300, hero_action: 'point', bgm_mood: 'focused', pace: 'balanced',
    direction: 'Science and engineering on a blueprint. An engineer figure explains while the machine, the rocket or the part is drawn big beside them; measure, point and present, and use charts and light bulbs for the ideas.',
    backgrounds: 'paper, room, city',
    topics: 'How a jet engine works; Why bridges do not fall down; How rockets reach orbit; The science of a lightning strike; How GPS knows where you are; How batteries store energy; Why skyscrapers sway; How a submarine dives',
  }),
  look('money_moves', {
    name: 'Money Moves', tagline: 'Money, saving and getting rich slowly, in gold on black', categories: ['business', 'trending'],
    palette: 'mono_dark', figure_style: 'bold', script_style: 'list', caption: 'ledgerpop montserrat xl', suggested_aspect: '9:16', suggested_duration: 60, hero_action: 'celebrate', bgm_mood: 'confident', pace: 'fast',
    direction: 'Personal finance with stakes. The hero makes money choices next to a friend who does the opposite; show money, charts and price signs big, and the consequences a few years on.',
    backgrounds: 'city, room, street',
    topics: 'Why the rich buy assets and not things; The latte factor; How credit cards trap you; Pay yourself first; What compound interest does in 30 years; The 50/30/20 rule; Why most lottery winners go broke; How to build an emergency fund',
  }),
  look('business_case', {
    name: 'Business Case Study', tagline: 'How companies won and lost, boardroom by boardroom', categories: ['business', 'education'],
    palette: 'newsroom', figure_style: 'classic', script_style: 'documentary', caption: 'news_ticker inter lg', suggested_aspect: '16:9', suggested_duration: 480, hero_action: 'point', bgm_mood: 'focused', pace: 'balanced',
    direction: 'A company\'s story told as a case study. The founder, the rival and the customers are the cast; offices, factories and city streets are the places. Charts rise and fall with the numbers; show each decision as a meeting or a handshake.',
    backgrounds: 'city, room, street',
    topics: 'How a camera giant missed the digital age; The rise of a coffee chain; Why a video rental empire collapsed; How a toy brand came back from the brink; The price war that sank an airline; How a small shoe shop became a global brand; The phone that lost the market; A startup that grew too fast',
  }),
  look('rise_and_grind', {
    name: 'Rise & Grind', tagline: 'Silhouettes at sunrise: discipline, effort and the long climb', categories: ['mindset', 'trending'],
    palette: 'sunrise', figure_style: 'silhouette', script_style: 'pep_talk', caption: 'roarbold anton xl', suggested_aspect: '9:16', suggested_duration: 45, hero_action: 'climb', bgm_mood: 'driving', pace: 'fast',
    direction: 'Motivation in silhouette. One hero against big skies and steep slopes: climbing, running, falling and getting up. Doubters appear as a crowd; end on the hero at the top.',
    backgrounds: 'mountains, cliff, hills, city',
    topics: 'Nobody is coming to save you; Discipline beats motivation; The 5 a.m. habit; Why you should start before you are ready; Fall seven times, stand up eight; Stop waiting for the perfect moment; Small steps every day; The pain of regret',
  }),
  look('stoic_mind', {
    name: 'Stoic Mind', tagline: 'Calm ancient wisdom for a noisy modern life', categories: ['mindset', 'faith'],
    palette: 'mono_light', figure_style: 'ink', script_style: 'list', caption: 'soft_shadow_caps montserrat lg', suggested_aspect: '9:16', suggested_duration: 90, hero_action: 'idle', bgm_mood: 'calm', pace: 'slow',
    direction: 'Stoic teachings made practical. An old teacher with a beard guides a modern hero through everyday trials (traffic, insults, loss); keep the staging calm and still, with thought bubbles and long held poses.',
    backgrounds: 'paper, hills, city, room',
    topics: 'Control what you can control; How to stay calm when insulted; Marcus Aurelius on anger; Memento mori; The dichotomy of control; Why you suffer more in imagination; The art of not reacting; Seneca on wasted time',
  }),
  look('kids_fables', {
    name: "Kids' Fables", tagline: 'Bright bedtime fables with a gentle moral', categories: ['kids', 'stories'],
    palette: 'pastel', figure_style: 'rounded', script_style: 'fable', caption: 'bounce poppins xl', suggested_aspect: '16:9', suggested_duration: 180, hero_action: 'skip', bgm_mood: 'playful', pace: 'balanced',
    direction: 'A gentle fable for children. Friendly characters with clear looks, simple places (a forest, a village, a hill), happy and sad moments kept soft; end with the moral said plainly.',
    backgrounds: 'forest, hills, beach, room',
    topics: 'The tortoise and the hare; The boy who cried wolf; The ant and the grasshopper; The lion and the mouse; The little star who was afraid of the dark; Sharing is caring; The greedy dog and the bone; The kind giant',
  }),
  look('kids_learning', {
    name: 'Learn with Stick', tagline: 'Numbers, letters and the world explained for young learners', categories: ['kids', 'education'],
    palette: 'mint', figure_style: 'rounded', script_style: 'lesson', caption: 'pop_in poppins xl', suggested_aspect: '16:9', suggested_duration: 120, hero_action: 'wave', bgm_mood: 'playful', pace: 'balanced',
    direction: 'Early learning with a cheerful teacher and a child figure. Count on fingers, point at big drawn objects, clap and celebrate each right answer; one idea per scene.',
    backgrounds: 'paper, room, hills',
    topics: 'Counting to ten; The colours of the rainbow; Shapes all around us; Why we brush our teeth; Farm animals and their sounds; Days of the week; How plants grow; Being a good friend',
  }),
  look('comedy_pop', {
    name: 'Comedy Pop', tagline: 'Bold comic-strip gags with big reactions', categories: ['comedy', 'trending'],
    palette: 'retro_pop', figure_style: 'bold', script_style: 'story', caption: 'comic_pow anton xl', suggested_aspect: '9:16', suggested_duration: 30, hero_action: 'fall', bgm_mood: 'quirky', pace: 'fast',
    direction: 'A comic gag. Set up fast, exaggerate every reaction (falls, facepalms, shocked hands up) and land the punchline on a close shot; two characters bouncing off each other.',
    backgrounds: 'room, street, paper',
    topics: 'When you wave back at someone who was not waving at you; Trying to look busy when the boss walks in; The group project hero; Assembling furniture without the manual; Me explaining my job to my grandma; The last slice of pizza; When the Wi-Fi drops mid-game; Autocorrect ruined my text',
  }),
  look('office_life', {
    name: 'Office Life', tagline: 'Meetings, deadlines and coworkers, drawn with a wink', categories: ['comedy', 'business'],
    palette: 'paper_cool', figure_style: 'classic', script_style: 'story', caption: 'box_rounded inter lg', suggested_aspect: '9:16', suggested_duration: 60, hero_action: 'idle', bgm_mood: 'quirky', pace: 'fast',
    direction: 'Office comedy and career tips. The hero at a desk, the boss in a tie, a chatty coworker; meetings, coffee breaks and late-night typing. Keep the desk, laptop and phone big.',
    backgrounds: 'room, city, street',
    topics: 'The meeting that could have been an email; How to ask for a raise; Types of coworkers; Surviving your first week; Working from home vs the office; How to say no to your boss; The reply-all disaster; Burnout warning signs',
  }),
  look('health_explained', {
    name: 'Health Explained', tagline: 'What happens in your body, made simple and calm', categories: ['health', 'education'],
    palette: 'mint', figure_style: 'rounded', script_style: 'explainer', caption: 'highlight inter lg', suggested_aspect: '9:16', suggested_duration: 90, hero_action: 'idle', bgm_mood: 'calm', pace: 'balanced',
    direction: 'Health explained without fear. A doctor figure with glasses explains to the hero; show the habit, the body\'s response and the fix. Hearts, clocks, beds and cups stand for sleep, heart and food; never show injury or blood.',
    backgrounds: 'room, paper, street',
    topics: 'What happens when you stop eating sugar; Why you wake up tired; What coffee does to your brain; How much water you really need; Why walking after meals helps; What stress does to your body; How sleep cleans your brain; Signs you need more vitamin D',
  }),
  look('fitness_coach', {
    name: 'Fitness Coach', tagline: 'Workouts and training tips with an energetic coach', categories: ['health', 'sports'],
    palette: 'sunset', figure_style: 'bold', script_style: 'list', caption: 'impact_word anton xl', suggested_aspect: '9:16', suggested_duration: 45, hero_action: 'jumping_jacks', bgm_mood: 'driving', pace: 'fast',
    direction: 'A coach and a beginner in training. Push-ups, lifting, jumping jacks and stretches shown on the beat; the beginner struggles, catches breath and finally celebrates. Count the reps and sets with gestures.',
    backgrounds: 'room, street, hills, beach',
    topics: 'Five minute morning workout; Why you are not seeing results; The right way to do a push-up; Beginner mistakes at the gym; How to stay consistent; Stretches for desk workers; Building muscle after forty; Rest days matter',
  }),
  look('arcade', {
    name: 'Arcade', tagline: 'Neon game worlds, levels and boss fights', categories: ['gaming', 'comedy'],
    palette: 'arcade', figure_style: 'neon', script_style: 'story', caption: 'gaming_caption anton xl', suggested_aspect: '9:16', suggested_duration: 45, hero_action: 'jump', bgm_mood: 'chiptune', pace: 'fast',
    direction: 'A video-game world in neon. The hero jumps, dodges and climbs through levels; rivals and bosses block the way; coins, trophies and stars mark each win. Treat the story like levels with a final boss.',
    backgrounds: 'night, city, void, cliff',
    topics: 'If life had a respawn button; The speedrunner\'s secret; Every gamer\'s first boss fight; Noob vs pro; The glitch that broke the game; Grinding for the legendary item; The last life; Level up your real life',
  }),
  look('fight_scene', {
    name: 'Fight Scene', tagline: 'Stick-figure action: duels, dodges and showdowns', categories: ['gaming', 'stories'],
    palette: 'mono_light', figure_style: 'bold', script_style: 'story', caption: 'impact_word_glow anton xl', suggested_aspect: '16:9', suggested_duration: 60, hero_action: 'boxing', bgm_mood: 'intense', pace: 'fast',
    direction: 'A choreographed action showdown. Two fighters face off at x 0.40 and 0.60: punch, kick, block, dodge and sword swings in quick exchanges, with shake on each impact. Nobody is hurt badly; the fight ends with a handshake or a bow.',
    backgrounds: 'street, cliff, city, night, desert',
    topics: 'The rooftop duel; The master and the apprentice; Rival samurai at dawn; The final round; Ninja vs knight; The tournament underdog; Sword fight on the cliff; The street fight that became a friendship',
  }),
  look('love_life', {
    name: 'Love & Relationships', tagline: 'Dating, love and the small signs between two people', categories: ['relationships', 'mindset'],
    palette: 'rose', figure_style: 'rounded', script_style: 'list', caption: 'pink_neon_glow poppins lg', suggested_aspect: '9:16', suggested_duration: 60, hero_action: 'idle', bgm_mood: 'romantic', pace: 'balanced',
    direction: 'Relationship psychology with two people at its heart. Show the signs and habits as small moments between the couple (a glance, a text, a hug, a walk); hearts for attraction, sweat for nerves; keep it warm, never crude.',
    backgrounds: 'street, room, beach, city',
    topics: 'Signs someone likes you; Why people fall out of love; The psychology of a first date; What secure couples do differently; Texting mistakes that push people away; How to forgive a partner; Red flags in the first month; The five love languages',
  }),
  look('news_explainer', {
    name: 'News Explainer', tagline: "Today's big story explained in plain words", categories: ['news', 'education'],
    palette: 'newsroom', figure_style: 'classic', script_style: 'explainer', caption: 'news_ticker inter lg', suggested_aspect: '16:9', suggested_duration: 180, hero_action: 'point', bgm_mood: 'focused', pace: 'balanced',
    direction: 'A news story explained. A presenter figure points at maps, charts and documents; the people the story is about appear as small scenes and crowds. Neutral and clear; no politician caricatures.',
    backgrounds: 'room, city, street',
    topics: 'What inflation really means; Why fuel prices keep changing; How an election is counted; What a recession is; Why a shipping canal matters to the world; How interest rates affect you; What a trade war is; Why housing costs so much',
  }),
  look('travel_earth', {
    name: 'Travel & Geography', tagline: 'Countries, wonders and strange borders of our world', categories: ['news', 'education'],
    palette: 'ocean', figure_style: 'classic', script_style: 'explainer', caption: 'sticker_yellow montserrat lg', suggested_aspect: '16:9', suggested_duration: 300, hero_action: 'walk', bgm_mood: 'adventurous', pace: 'balanced',
    direction: 'A traveller explores the world. Each country or wonder gets its own place line (landmarks, climate, streets) and a local guide; maps, flags and signs carry the names. Move place often and keep the traveller\'s look fixed.',
    backgrounds: 'beach, mountains, desert, city, forest',
    topics: 'Why Iceland is so green; The strangest borders on Earth; A country with no airport; How the Netherlands stays dry; The tallest mountains of every continent; Why Australia has so many deadly animals; Life in the coldest town on Earth; The world\'s smallest countries',
  }),
  look('survival_story', {
    name: 'Survival Story', tagline: 'Lost, stranded and finding the way home', categories: ['stories', 'trending'],
    palette: 'forest', figure_style: 'ink', script_style: 'story', caption: 'cinematic montserrat lg', suggested_aspect: '9:16', suggested_duration: 120, hero_action: 'trudge', bgm_mood: 'tense', pace: 'balanced',
    direction: 'A survival story against nature. The hero is alone or with one companion: trudging, climbing, digging, shivering by a fire; the landscape is the enemy. Count the days, show the rescue big.',
    backgrounds: 'forest, mountains, desert, beach, cliff',
    topics: 'Lost in the desert for eleven days; Stranded on an island; The climber who cut the rope; Surviving a night in the snow; Adrift at sea in a small boat; Lost in the jungle; Trapped in a cave; How to survive a bear encounter',
  }),
  look('parables', {
    name: 'Parables & Wisdom', tagline: 'Old teaching stories with a lesson for today', categories: ['faith', 'stories'],
    palette: 'parchment', figure_style: 'classic', script_style: 'fable', caption: 'soft_shadow_caps montserrat lg', suggested_aspect: '9:16', suggested_duration: 90, hero_action: 'walk', bgm_mood: 'reflective', pace: 'slow',
    direction: 'A teaching story. A wise elder and a young seeker meet travellers, merchants and kings; keep the places simple (a road, a market, a well) and end on the lesson, said by the elder.',
    backgrounds: 'desert, hills, street, paper',
    topics: 'The cracked pot; The farmer\'s luck; The two wolves; The king and the beggar; The empty cup; The man who moved the mountain; Carrying her across the river; The wise man and the angry student',
  }),
  look('midnight_classic', {
    name: 'Midnight Classic', tagline: 'White figures on black, nothing else on screen', categories: ['stories', 'trending'],
    palette: 'mono_dark', figure_style: 'classic', script_style: 'story', caption: 'ledgerpop montserrat xl', suggested_aspect: '9:16', suggested_duration: 60, hero_action: 'walk', bgm_mood: 'moody', pace: 'balanced',
    direction: 'Classic white stick figures on a dark screen. The acting carries everything: clear actions, strong gestures and expressions, props only when the words name them.',
    backgrounds: 'none',
    topics: 'The stranger who paid for my dinner; A day without my phone; The last text my dad sent me; What I learned from failing; The night I almost quit; My weirdest dream; How I overcame my fear of heights; The best advice I ever got',
  }),
  look('faith_stories', {
    name: 'Faith Stories', tagline: 'Stories of prophets, prayer and patience, told with respect', categories: ['faith'],
    palette: 'royal', figure_style: 'rounded', script_style: 'story', caption: 'soft_shadow_caps montserrat lg', suggested_aspect: '9:16', suggested_duration: 120, hero_action: 'pray', bgm_mood: 'reverent', pace: 'slow',
    direction: 'A faith story told with reverence. Holy figures are never drawn as characters: show the believers, their prayer, patience and journeys instead; deserts, villages and night skies; pray, kneel and look up on the quiet moments.',
    backgrounds: 'desert, night, hills, room',
    topics: 'The patience of a shepherd; A prayer answered in the desert; The story of the flood; Kindness to a stranger; The night journey; Forgiving your brother; The widow and her last coin; Gratitude in hard times',
  }),
  look('village_tales', {
    name: 'Village Tales', tagline: 'Folk stories of wells, markets and wise grandmothers', categories: ['stories', 'faith'],
    palette: 'earth', figure_style: 'classic', script_style: 'fable', caption: 'soft_shadow_caps montserrat lg', suggested_aspect: '9:16', suggested_duration: 120, hero_action: 'carry_on_head', bgm_mood: 'folk', pace: 'balanced',
    direction: 'A village folk tale. Villagers carry water pots, herd goats and gather at the well and the market; a grandmother, a farmer and a child are the usual cast. Warm, simple places and a clear moral at the end.',
    backgrounds: 'desert, hills, forest, street',
    topics: 'The well that never ran dry; The clever shepherd girl; The greedy merchant of the market; Grandmother\'s secret recipe; The goat that ate the king\'s hat; The rain maker; The honest woodcutter; Two brothers and one field',
  }),
  look('life_lessons', {
    name: 'Life Lessons', tagline: 'Hard-won advice told through one ordinary life', categories: ['mindset', 'stories'],
    palette: 'sketch', figure_style: 'classic', script_style: 'list', caption: 'marker montserrat lg', suggested_aspect: '9:16', suggested_duration: 60, hero_action: 'walk', bgm_mood: 'reflective', pace: 'balanced',
    direction: 'Life advice shown through one person growing up: a child, a young adult, an elder keep the same hair and look as they age (build child, adult, elder). Each lesson is a moment from that life.',
    backgrounds: 'street, room, city, hills',
    topics: 'Things I wish I knew at twenty; Lessons from my grandfather; Stop trying to please everyone; The friends who stay; Why comparing yourself ruins you; Money does not buy time; Learn to be alone; Say thank you more often',
  }),
  look('book_summary', {
    name: 'Book Summaries', tagline: "A great book's big ideas in minutes", categories: ['education', 'mindset'],
    palette: 'paper', figure_style: 'ink', script_style: 'list', caption: 'underline montserrat lg', suggested_aspect: '16:9', suggested_duration: 480, hero_action: 'idle', bgm_mood: 'focused', pace: 'balanced',
    direction: 'A book\'s key ideas, one by one. A reader figure holds the book and meets each idea as a small scene; big drawn objects, charts and light bulbs stand for the concepts; name the idea in the caption when it is introduced.',
    backgrounds: 'paper, room, city',
    topics: 'Atomic habits in ten minutes; The psychology of money; Thinking, fast and slow; The power of now; Deep work; Rich dad poor dad; The 7 habits of highly effective people; Man\'s search for meaning',
  }),
  look('what_if', {
    name: 'What If?', tagline: 'Wild hypotheticals followed to the end', categories: ['science', 'trending'],
    palette: 'midnight_blue', figure_style: 'classic', script_style: 'explainer', caption: 'pop montserrat xl', suggested_aspect: '9:16', suggested_duration: 90, hero_action: 'look_up', bgm_mood: 'curious', pace: 'fast',
    direction: 'A what-if scenario followed step by step. The hero lives through each stage of the idea with growing surprise; show scale with tiny figures beside huge objects, and jump in time with clocks and changing places.',
    backgrounds: 'night, city, desert, mountains',
    topics: 'What if the Moon disappeared; What if you stopped sleeping; What if everyone jumped at once; What if the internet went down forever; What if humans could fly; What if the Earth stopped spinning; What if you fell into a black hole; What if money did not exist',
  }),
  look('space_cosmos', {
    name: 'Space & Cosmos', tagline: 'Planets, stars and astronauts on a midnight sky', categories: ['science', 'education'],
    palette: 'midnight_blue', figure_style: 'neon', script_style: 'explainer', caption: 'glow montserrat lg', suggested_aspect: '16:9', suggested_duration: 300, hero_action: 'fly', bgm_mood: 'ambient', pace: 'slow',
    direction: 'Space explained with wonder. An astronaut hero floats, flies and looks up; planets, the moon, stars and rockets are drawn big; use night and void backgrounds for space and cliffs or desert for other worlds.',
    backgrounds: 'night, void, desert, cliff',
    topics: 'How big is the universe; A day on Mars; Why Pluto is not a planet; What is inside a black hole; The life of a star; Could we live on the Moon; The loudest sound in space; How astronauts sleep',
  }),
  look('animal_world', {
    name: 'Animal World', tagline: 'Strange and wonderful animals and how they live', categories: ['science', 'kids'],
    palette: 'forest', figure_style: 'rounded', script_style: 'explainer', caption: 'sticker_yellow poppins lg', suggested_aspect: '9:16', suggested_duration: 90, hero_action: 'look_around', bgm_mood: 'playful', pace: 'balanced',
    direction: 'Animal facts with an explorer hero. The animals are props drawn big (a snake, a camel, a goat, a sheep, or any animal by name) in their own landscapes; the explorer reacts with surprise and points.',
    backgrounds: 'forest, desert, beach, hills, mountains',
    topics: 'Why octopuses are so smart; How camels survive without water; The animal that never dies; Why cats purr; The fastest animals on Earth; How bees make decisions; Animals that glow in the dark; Why elephants never forget',
  }),
  look('myths_legends', {
    name: 'Myths & Legends', tagline: 'Gods, monsters and heroes of the old stories', categories: ['history', 'stories'],
    palette: 'royal', figure_style: 'ink', script_style: 'story', caption: 'cinematic montserrat lg', suggested_aspect: '16:9', suggested_duration: 300, hero_action: 'sword_swing', bgm_mood: 'epic', pace: 'balanced',
    direction: 'A myth retold as an adventure. Heroes wear headbands and crowns, gods are tall figures at the top of the frame, monsters are drawn big as props; mountains, cliffs and night skies for the heroic moments.',
    backgrounds: 'mountains, cliff, night, forest, desert',
    topics: 'The labours of Hercules; Thor and the giants; Perseus and Medusa; The legend of King Arthur; Icarus and the sun; The monkey king; Odin\'s sacrifice; The minotaur\'s maze',
  }),
  look('sports_legends', {
    name: 'Sports Legends', tagline: 'Comebacks, rivalries and the greatest moments in sport', categories: ['sports', 'trending'],
    palette: 'sunset', figure_style: 'bold', script_style: 'documentary', caption: 'sports_caption anton xl', suggested_aspect: '9:16', suggested_duration: 60, hero_action: 'run', bgm_mood: 'driving', pace: 'fast',
    direction: 'A sports story told for the big moment. The athlete trains, fails, and comes back; crowds cheer from the side, trophies and balls drawn big; the winning moment gets a close shot and a celebration.',
    backgrounds: 'city, street, hills, beach',
    topics: 'The greatest comeback in football; The runner who fell and still won; The underdog team that shocked the world; A boxer\'s last fight; The goal that stopped a war; The marathon that changed everything; From the streets to the world cup; The rivalry that made them both better',
  }),
  look('student_life', {
    name: 'Student Life', tagline: 'Exams, dorm rooms and study hacks', categories: ['education', 'comedy'],
    palette: 'pastel', figure_style: 'classic', script_style: 'list', caption: 'tiktok_bold montserrat xl', suggested_aspect: '9:16', suggested_duration: 45, hero_action: 'idle', bgm_mood: 'upbeat', pace: 'fast',
    direction: 'Student life with a tired, funny hero: late-night study at a desk, exams, group chats and the roommate; show the study trick and the before-and-after. Books, laptops, clocks and coffee drawn big.',
    backgrounds: 'room, street, city, paper',
    topics: 'How to study the night before an exam; The Pomodoro technique; Types of students in every class; How to remember what you read; Surviving your first year; The group chat during exams; Why cramming fails; How top students take notes',
  }),
];

/** A look by key; an unknown key is the default look. */
export function lookNamed(key: string | null | undefined): StickmanLook {
  return LOOKS.find((l) => l.key === key) ?? LOOKS.find((l) => l.key === DEFAULT_LOOK)!;
}

/** Languages of the narration: code, English name and the language's own name. */
export const LANGUAGES: [string, string, string][] = [
  ['en', 'English', 'English'], ['es', 'Spanish', 'Español'], ['pt', 'Portuguese', 'Português'], ['fr', 'French', 'Français'],
  ['de', 'German', 'Deutsch'], ['it', 'Italian', 'Italiano'], ['nl', 'Dutch', 'Nederlands'], ['pl', 'Polish', 'Polski'],
  ['ro', 'Romanian', 'Română'], ['sv', 'Swedish', 'Svenska'], ['cs', 'Czech', 'Čeština'], ['hu', 'Hungarian', 'Magyar'],
  ['el', 'Greek', 'Ελληνικά'], ['ru', 'Russian', 'Русский'], ['uk', 'Ukrainian', 'Українська'], ['tr', 'Turkish', 'Türkçe'],
  ['ar', 'Arabic', 'العربية'], ['fa', 'Persian', 'فارسی'], ['ur', 'Urdu', 'اردو'], ['he', 'Hebrew', 'עברית'],
  ['hi', 'Hindi', 'हिन्दी'], ['bn', 'Bengali', 'বাংলা'], ['pa', 'Punjabi', 'ਪੰਜਾਬੀ'], ['mr', 'Marathi', 'मराठी'],
  ['gu', 'Gujarati', 'ગુજરાતી'], ['ta', 'Tamil', 'தமிழ்'], ['te', 'Telugu', 'తెలుగు'], ['ml', 'Malayalam', 'മലയാളം'],
  ['ne', 'Nepali', 'नेपाली'], ['id', 'Indonesian', 'Bahasa Indonesia'], ['ms', 'Malay', 'Bahasa Melayu'], ['tl', 'Filipino', 'Filipino'],
  ['vi', 'Vietnamese', 'Tiếng Việt'], ['th', 'Thai', 'ไทย'], ['zh', 'Chinese (Mandarin)', '中文'], ['ja', 'Japanese', '日本語'],
  ['ko', 'Korean', '한국어'], ['sw', 'Swahili', 'Kiswahili'], ['am', 'Amharic', 'አማርኛ'], ['yo', 'Yoruba', 'Yorùbá'],
];

/** Languages whose captions are written in capitals. */
export const CAPITALISED = new Set(['en', 'es', 'pt', 'fr', 'de', 'it', 'nl', 'pl', 'ro', 'sv', 'cs', 'hu', 'el', 'ru', 'uk', 'id', 'ms', 'tl', 'vi', 'sw', 'yo']);

/** The language's code for the tables: the whole code when known, else the part before "-", else the code as given. */
export function languageCode(code: string | null | undefined): string {
  const c = (code ?? '').trim() || 'en';
  if (LANGUAGES.some(([k]) => k === c)) return c;
  const head = c.split('-')[0];
  return LANGUAGES.some(([k]) => k === head) ? head : c;
}

/** The English name of a language, an unknown code shown as given. */
export function languageName(code: string | null | undefined): string {
  const c = languageCode(code);
  return LANGUAGES.find(([k]) => k === c)?.[1] ?? c;
}
