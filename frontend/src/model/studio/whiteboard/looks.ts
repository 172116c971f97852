// The catalogue of whiteboard looks the user picks from: how each kind of channel is drawn, paced, cast
// and captioned, and the direction its planner is given.
import { castOf, PRESETS, type Preset } from './cast';

export type Entrance = 'draw' | 'smooth' | 'crisp' | 'lively' | 'playful';

export interface Look {
  readonly key: string;
  readonly name: string;
  readonly tagline: string;
  readonly example_topics: readonly string[];
  readonly transitions: readonly string[];
  readonly pace: 'slow' | 'balanced' | 'fast';
  readonly entrance: Entrance;
  readonly handwriting: string;
  readonly cast: readonly (readonly [string, string])[];
  readonly direction: string;
  readonly caption_style: string;
  readonly caption_font: string;
  readonly caption_font_size: string;
  readonly caption_position: string;
  readonly caption_color: string;
  readonly caption_highlight_color: string;
}

type Captions = Partial<Pick<Look, 'caption_style' | 'caption_font' | 'caption_font_size' | 'caption_position' | 'caption_color' | 'caption_highlight_color'>>;

const CAPTIONS: Required<Captions> = {
  caption_style: 'trend-clean', caption_font: 'Inter', caption_font_size: 'medium', caption_position: 'bottom',
  caption_color: '#FFFFFF', caption_highlight_color: '#FFD700',
};

function look(
  key: string, name: string, tagline: string, example_topics: string[], transitions: string[], pace: Look['pace'],
  entrance: Entrance, handwriting: string, cast: [string, string][], direction: string, captions: Captions = {},
): Look {
  return { key, name, tagline, example_topics, transitions, pace, entrance, handwriting, cast, direction, ...CAPTIONS, ...captions };
}

// In catalogue order; the menu shows them in GALLERY_ORDER.
export const LOOKS: readonly Look[] = [
  look('classic', 'Classic Explainer', 'Black marker, one red accent - the agency explainer',
    ['How compound interest works', 'Why sleep matters', 'What a supply chain is'], ['erase', 'pan', 'ink'], 'balanced', 'smooth', 'marker_caps', [],
    'Classic explainer rhythm: the host meets the problem (thought or speech), the idea arrives as a hero or split, how it works is steps, and the payoff is a stat or a sign. Keep the host in every third scene so the viewer has someone to follow.'),
  look('did_you_know', 'Did You Know? Shorts', 'One surprising fact, drawn fast, made for the feed',
    ['Octopuses have three hearts', 'Honey never spoils', 'Bananas are berries'], ['cut', 'whip', 'cut', 'zoom'], 'fast', 'playful', 'marker_caps', [],
    'Open on the surprising fact in big letters, prove it in two or three quick drawings, and end on a one-line twist the viewer will repeat to a friend.',
    { caption_position: 'center', caption_font_size: 'lg' }),
  look('saas', 'SaaS Product Story', "Your product, told from the customer's side, in brand blue",
    ['How our app saves a team ten hours a week', 'Onboarding in three steps'], ['pan', 'cover', 'wipe_down'], 'balanced', 'crisp', 'print',
    [['host', 'woman_pro'], ['customer', 'man'], ['boss', 'man_suit']],
    "Start with the customer's daily pain, show the moment they find the product, walk through three features as steps with simple screens, and close on the result as a stat and a clear call to action."),
  look('pitch', 'Investor Pitch', 'Problem, solution, market, traction - one board each',
    ['A seed pitch for a food delivery start-up', 'Why our clinic software wins'], ['pan', 'zoom', 'cover'], 'balanced', 'crisp', 'print',
    [['host', 'man_suit'], ['customer', 'woman']],
    'One idea per board in pitch order: the problem, the solution, the market size as a chart, the business model, traction as a rising stat, the team and the ask. Numbers are drawn large and exact.'),
  look('case_study', 'Business Case Study', 'How one company won or lost, told like a story',
    ['How a small bakery doubled its sales', 'Why a famous retailer failed'], ['erase', 'pan', 'page'], 'balanced', 'smooth', 'architect',
    [['host', 'man_suit'], ['expert', 'woman_pro']],
    'Tell the case as a timeline: the situation, the decision, what happened and the lesson. Use charts for the turning points and end with the lesson written as a sign.'),
  look('real_estate', 'Real Estate Guide', 'Buying, selling and renting homes, made clear',
    ['First-time buyer checklist', 'Renting or buying: which is cheaper?'], ['pan', 'cover', 'erase'], 'balanced', 'crisp', 'print',
    [['host', 'woman_pro'], ['customer', 'man_beard']],
    'Walk the viewer through the process with a house as the recurring drawing; costs are drawn as stacked numbers, steps as a numbered path, and every tip ends with what to ask the agent.'),
  look('ad_short', 'Scroll-Stopper Ad', 'A hook in one second, the offer in fifteen',
    ['A new coffee subscription', 'Summer sale at our shop'], ['cut', 'whip', 'zoom'], 'fast', 'playful', 'marker_caps', [['host', 'woman']],
    'Hook in the first board with a bold question or claim, show the product solving it in two quick drawings, state the offer as a big sign and end with the call to action.',
    { caption_position: 'center', caption_font_size: 'lg' }),
  look('cause', 'Nonprofit Campaign', 'One story, one need, one way to help',
    ['Clean water for a village', 'Why we plant trees in cities'], ['fade', 'erase', 'pan'], 'slow', 'smooth', 'casual', [['host', 'woman'], ['kid', 'girl']],
    'Begin with one person whose life the cause changes, show the size of the problem with a single stat, show what a gift does, and close with the one action the viewer can take today.'),
  look('classroom', 'Classroom Lesson', 'Chalkboard teaching with a friendly teacher',
    ['The water cycle', 'Fractions made easy', 'Photosynthesis'], ['erase', 'scroll', 'page'], 'balanced', 'draw', 'chalky', [['host', 'teacher'], ['kid', 'boy']],
    'Teach like a good teacher: state what we will learn, build the idea from a simple example, label every drawing, check understanding with a question, and finish with a summary board.'),
  look('study_notes', 'Study Notes', 'Revision notes that draw themselves',
    ['The causes of World War One', 'Cell structure', 'Supply and demand'], ['scroll', 'page', 'erase'], 'fast', 'crisp', 'neat', [],
    'Write the notes a top student would make: headings, short bullet points, labelled diagrams and one memory trick per topic. No host; the notes are the star.'),
  look('lecture', 'University Lecture', 'A professor at the board, depth without jargon',
    ['How vaccines train the immune system', 'Game theory basics'], ['erase', 'pan', 'fade'], 'slow', 'draw', 'architect', [['host', 'grandpa'], ['expert', 'scientist']],
    'Structure it as a lecture: the question, the background, the core model drawn step by step, a worked example and the open questions. Define every term the first time it appears.'),
  look('know_your_rights', 'Know Your Rights', 'Plain-language law for everyday situations',
    ['Your rights when renting', 'What to do after a car accident'], ['erase', 'cover', 'pan'], 'balanced', 'crisp', 'print', [['host', 'lawyer'], ['customer', 'woman']],
    'Present each right as a situation the viewer recognises, what the law says in one sentence, and what to do next. Add a note that the video is general information, not legal advice.'),
  look('compliance', 'Compliance Training', 'Company rules people actually remember',
    ['Data protection at work', 'Spotting phishing emails', 'Anti-bribery basics'], ['erase', 'wipe_down', 'cover'], 'balanced', 'crisp', 'print',
    [['host', 'woman_pro'], ['coworker', 'asian_man'], ['boss', 'man_suit']],
    'Show the rule through a short workplace scene, mark the right and the wrong choice with a check and a cross, and end each topic with the one line to remember.'),
  look('onboarding', 'Employee Onboarding', 'Welcome aboard: how things work here',
    ['Your first week', 'How we run projects', 'Who to ask for what'], ['pan', 'scroll', 'cover'], 'balanced', 'smooth', 'rounded',
    [['host', 'woman_pro'], ['coworker', 'asian_man'], ['boss', 'man_suit']],
    'Speak to the new starter as a friendly colleague: the day as a timeline, the tools as labelled icons, the people as a small cast, and a checklist to finish.'),
  look('safety', 'Safety Briefing', 'Clear hazards, clear actions, no panic',
    ['Fire safety at work', 'Lifting without injury', 'Working at height'], ['cut', 'erase', 'wipe_down'], 'balanced', 'crisp', 'marker_caps',
    [['host', 'worker'], ['coworker', 'man']],
    'For every hazard: draw it, say why it hurts, show the safe action with a check, and repeat the key rule as a sign. Use the accent colour only for danger.'),
  look('patient_education', 'Patient Education', 'What your doctor wants you to know',
    ['Living with type 2 diabetes', 'Preparing for surgery', 'How to take antibiotics'], ['fade', 'erase', 'pan'], 'slow', 'smooth', 'rounded',
    [['host', 'doctor'], ['customer', 'grandma'], ['expert', 'nurse']],
    'Calm and kind: explain the body part involved with a simple diagram, what the condition does, what the treatment does, and what the patient can do each day. Suggest asking their own doctor about their case.'),
  look('calm_mind', 'Calm Mind', 'Slow lines and gentle words for a quieter head',
    ['A two-minute breathing exercise', 'Letting go of worry'], ['fade', 'ink', 'fade'], 'slow', 'smooth', 'casual', [['host', 'woman']],
    'Slow and soft: few words per board, lots of space, gentle curves and nature drawings. Guide one practice step by step and end with a quiet invitation to try it.'),
  look('nutrition', 'Nutrition & Fitness', 'Food and movement without the fads',
    ['What a balanced plate looks like', 'Protein myths'], ['pan', 'zoom', 'erase'], 'balanced', 'lively', 'rounded', [['host', 'athlete'], ['friend', 'man']],
    'Use the plate, the food and the body as recurring drawings; compare portions side by side, give numbers as simple stats, and end with one habit to start this week.'),
  look('money', 'Money Explained', 'Personal finance in plain ink',
    ['How to build an emergency fund', 'What inflation does to savings', 'Index funds explained'], ['erase', 'pan', 'zoom'], 'balanced', 'crisp', 'print',
    [['host', 'man'], ['friend', 'woman']],
    'Make money concrete: coins, jars and charts instead of jargon. Each idea gets a worked example with real numbers, and the last board is the one action to take.'),
  look('markets', 'Market Chalk Talk', 'Markets and the economy on a blackboard',
    ['Why interest rates move stocks', 'What a recession is'], ['erase', 'pan', 'split'], 'balanced', 'draw', 'chalky', [['host', 'man_suit']],
    'Talk like a trader at the blackboard: cause and effect as arrows, charts drawn live, and one clear takeaway per board. Never give personal investment advice.'),
  look('psychology', 'Psychology Explained', 'Why we think, feel and act the way we do',
    ['The spotlight effect', 'Why habits are hard to break', 'Confirmation bias'], ['fade', 'erase', 'ink'], 'balanced', 'smooth', 'casual',
    [['host', 'woman'], ['friend', 'man'], ['expert', 'scientist']],
    'Start from a moment everyone has lived, name the effect, show the experiment that found it, explain why the brain does it, and end with how to use it in daily life.'),
  look('book_summary', 'Book Summary', 'The big ideas of a book in a few boards',
    ['Atomic habits in five ideas', 'The key lessons of a classic'], ['page', 'erase', 'pan'], 'balanced', 'smooth', 'architect', [['host', 'man']],
    'One big idea per board, each with a memorable drawing and a short quote-style sign; connect the ideas at the end in a single summary map.'),
  look('stoic', 'Stoic Wisdom', 'Old philosophy for modern problems',
    ['The dichotomy of control', 'Memento mori'], ['fade', 'ink', 'erase'], 'slow', 'draw', 'architect', [['host', 'grandpa']],
    'Quiet and grounded: open with a modern problem, bring in the ancient idea as a quote, show it applied to the problem, and end with a short reflection.'),
  look('how_it_works', 'How It Works', 'Machines and systems, opened up',
    ['How a jet engine works', 'How the internet sends a message'], ['zoom', 'pan', 'erase'], 'balanced', 'crisp', 'architect', [['host', 'programmer']],
    'Explain the thing from the outside in: what it does, its main parts as a labelled diagram, the flow through it as arrows, and one surprising detail.'),
  look('ai_tech', 'AI & Tech Explained', 'New technology without the hype',
    ['How chatbots learn', 'What a neural network is'], ['zoom', 'cover', 'pan'], 'balanced', 'crisp', 'print', [['host', 'programmer'], ['friend', 'woman']],
    'Demystify: compare the technology with an everyday thing, show the data flowing through a simple diagram, give one honest limitation and end with what it means for the viewer.'),
  look('history', 'History Story', 'The past, drawn as a story',
    ['The fall of Rome', 'How the printing press changed the world'], ['page', 'pan', 'fade'], 'balanced', 'smooth', 'architect', [['host', 'man_beard']],
    'Tell history as a story with a timeline that grows across the boards: the setting, the people, the turning point and the consequences we still feel.'),
  look('bedtime', 'Bedtime Story', 'A soft story to end the day',
    ['The little cloud who could not rain', 'A fox who lost the moon'], ['fade', 'page', 'fade'], 'slow', 'smooth', 'rounded', [['host', 'grandma'], ['kid', 'girl']],
    'Gentle and warm: a simple hero, a small problem, a kind solution and a sleepy ending. Short sentences, soft drawings, no scary moments.'),
  look('kids_learning', 'Kids Learning', 'Bright, bouncy lessons for young learners',
    ['Counting to ten', 'The planets for kids', 'Why leaves change colour'], ['zoom', 'spin', 'blinds'], 'fast', 'playful', 'rounded', [['host', 'teacher'], ['kid', 'boy']],
    'Speak to a six-year-old: one idea per board, big friendly drawings, lots of repetition, a question for the child to answer aloud, and praise at the end.'),
  look('islamic_reminder', 'Islamic Reminder', 'Calm reminders drawn with care',
    ['The value of patience', 'Kindness to neighbours'], ['fade', 'ink', 'fade'], 'slow', 'draw', 'architect', [['host', 'arab_man'], ['friend', 'hijabi']],
    'Respectful and calm: open with a reflection, present the teaching as a quote, illustrate it with a simple everyday scene and close with a gentle reminder. Never draw prophets or sacred figures.'),
  look('bible_story', 'Bible Story', 'Scripture stories told simply',
    ['David and Goliath', 'The good Samaritan'], ['page', 'fade', 'pan'], 'slow', 'smooth', 'casual', [['host', 'grandpa']],
    'Tell the story faithfully and simply: the setting, the people, what happened and the lesson, with a verse as a quote at the end.'),
  look('infographic', 'Infographic Explainer', 'Numbers and charts that draw themselves',
    ['Where the world gets its energy', 'How people spend their day'], ['zoom', 'split', 'pan'], 'balanced', 'crisp', 'print', [],
    'Every board is built around a figure: a chart, a stat or a comparison. Round numbers, label units, cite the source on the last board.'),
  look('data_story', 'Data Story', 'One dataset, one surprising story',
    ['What happened to city rents in ten years', 'The rise of electric cars'], ['pan', 'zoom', 'split'], 'balanced', 'crisp', 'neat', [['host', 'woman_pro']],
    'Lead with the question the data answers, reveal the trend chart by chart, point out the outlier, and end with what it means. Numbers are drawn exactly as narrated.'),
  look('frameworks', 'Business Frameworks', 'Strategy models you can sketch on a napkin',
    ['SWOT analysis', 'The Eisenhower matrix', 'Porter five forces'], ['erase', 'split', 'pan'], 'balanced', 'crisp', 'print', [['host', 'man_suit']],
    'Draw the framework as a grid or diagram first, then fill each part with one short example from a real business, and finish with how to use it tomorrow.'),
  look('quiz_lesson', 'Quiz Lesson', 'Learn by guessing first',
    ['Guess the capital', 'Science true or false'], ['cut', 'zoom', 'erase'], 'fast', 'lively', 'marker_caps', [['host', 'teacher']],
    'Ask a question on one board, pause with options drawn as a list, reveal the answer with a check on the next board and add one fun fact.',
    { caption_position: 'center' }),
  look('math_board', 'Math & Science Board', 'Formulas worked out line by line',
    ["Solving quadratic equations", "Newton's second law"], ['erase', 'scroll', 'erase'], 'balanced', 'draw', 'chalky', [['host', 'teacher']],
    'Work problems the way they are written on a board: state the rule, write each step on its own line, box the answer, and show one common mistake.'),
  look('motivation', 'Motivation', 'Big words, bold strokes, a push forward',
    ['Start before you are ready', 'Small wins every day'], ['whip', 'zoom', 'cut'], 'fast', 'lively', 'brush', [['host', 'athlete']],
    'Short, punchy lines as big lettering; a struggle, a turn and a win; one quote per scene at most; end on a command the viewer can act on.',
    { caption_position: 'center', caption_font_size: 'lg' }),
  look('mystery_files', 'Mystery Files', 'Unsolved cases on a dark board',
    ['The lost colony', 'The ship found with no crew'], ['fade', 'ink', 'iris'], 'slow', 'smooth', 'architect', [['host', 'man_beard'], ['expert', 'police']],
    'Build suspense: the discovery, the known facts as pinned notes, the theories one by one and the question that remains. Keep it factual and never mock the people involved.'),
  look('recipe', 'Recipe Card', 'Ingredients, steps, done',
    ['Five-minute pancakes', 'A simple tomato soup'], ['pan', 'page', 'zoom'], 'fast', 'playful', 'casual', [['host', 'chef']],
    'Ingredients first as a drawn list with amounts, then each step as one board with the action drawn, times and temperatures written large, and the finished dish last.'),
  look('travel_guide', 'Travel Guide', 'Where to go and what to know',
    ['Three days in Lisbon', 'Packing for a long flight'], ['pan', 'cover', 'zoom'], 'balanced', 'lively', 'casual', [['host', 'woman'], ['friend', 'man']],
    'Use a map as the spine of the video: each stop gets a landmark drawing, one tip and a cost or time; finish with a packing or budget checklist.'),
  look('fitness', 'Fitness Coach', 'Moves, reps and form tips',
    ['A ten-minute morning workout', 'How to do a proper squat'], ['cut', 'zoom', 'whip'], 'fast', 'lively', 'marker_caps', [['host', 'athlete'], ['friend', 'man']],
    'Coach out loud: name the move, show the figure in position, give the reps as a big number and one form cue. Include a warm-up and a rest reminder.'),
  look('language_lesson', 'Language Lesson', 'Words and phrases with pictures',
    ['Ordering food in Spanish', 'Ten everyday French verbs'], ['erase', 'page', 'pan'], 'balanced', 'crisp', 'neat', [['host', 'teacher'], ['friend', 'man']],
    'Each board pairs a word or phrase with a drawing and its translation; act phrases out with a two-person dialogue and review everything at the end.'),
  look('tech_review', 'Honest Review', 'Pros, cons and who it is for',
    ['Is this phone worth it?', 'Budget laptops compared'], ['split', 'pan', 'cut'], 'fast', 'crisp', 'print', [['host', 'programmer']],
    'Be fair: what it is, three pros with checks, three cons with crosses, a score, and who should or should not buy it.'),
  look('parenting', 'Parenting Tips', 'Gentle advice for busy parents',
    ['Bedtime routines that work', 'Handling toddler tantrums'], ['fade', 'erase', 'pan'], 'balanced', 'smooth', 'rounded',
    [['host', 'woman'], ['partner', 'man_beard'], ['kid', 'girl']],
    'Warm and practical: a familiar family moment, why it happens, what to try with a short dialogue, and a reassurance that every family is different.'),
  look('space_cosmos', 'Cosmos & Space', 'The universe on a starry board',
    ['How big is the universe?', 'What a black hole is'], ['zoom', 'iris', 'fade'], 'slow', 'smooth', 'architect', [['host', 'scientist']],
    'Start from something we can see in the sky, zoom out step by step with scale comparisons, explain one big idea clearly and end with wonder.'),
  look('countries_explained', 'Countries Explained', 'A country in a few boards',
    ['Japan explained', 'Why Switzerland has four languages'], ['pan', 'zoom', 'page'], 'balanced', 'crisp', 'print', [['host', 'man']],
    'Map first, then people, history, economy and culture, each with one stat and one drawing. Be respectful and avoid stereotypes.'),
  look('career_coach', 'Career Coach', 'Job search and growth, step by step',
    ['Writing a CV that gets read', 'Asking for a raise'], ['pan', 'cover', 'erase'], 'balanced', 'crisp', 'print', [['host', 'woman_pro'], ['boss', 'man_suit']],
    'Coach one situation per board: what usually goes wrong, the better way with a script in a speech bubble, and a checklist at the end.'),
  look('creator_growth', 'Creator Growth', 'Grow a channel without burning out',
    ['How the algorithm picks videos', 'Ten hooks that work'], ['whip', 'zoom', 'cut'], 'fast', 'lively', 'marker_caps', [['host', 'teen_girl']],
    'Fast and practical: the myth, the truth, the tactic and a quick example. Use stats sparingly and always end with a try-this-today step.'),
  look('farm_garden', 'Farm & Garden', 'Growing things, season by season',
    ['Starting a vegetable garden', 'How compost works'], ['pan', 'fade', 'erase'], 'balanced', 'smooth', 'casual', [['host', 'farmer']],
    'Follow the seasons: prepare, plant, care and harvest, each with a labelled drawing, timings and one common mistake to avoid.'),
  look('myths_legends', 'Myths & Legends', 'Old tales retold by hand',
    ['The story of Icarus', 'Why the sun and moon share the sky'], ['page', 'ink', 'fade'], 'slow', 'smooth', 'architect', [['host', 'grandpa']],
    'Tell the legend as a storyteller would: the world it comes from, the hero, the trial and the meaning the tale still carries.'),
  look('sports_tactics', 'Sports Explained', 'Rules and tactics on a chalk pitch',
    ['The offside rule', 'How a pick and roll works'], ['erase', 'pan', 'zoom'], 'fast', 'crisp', 'marker_caps', [['host', 'athlete']],
    'Draw the pitch or court as a diagram, players as dots, movement as arrows; explain one rule or tactic per board and finish with a real-game example.'),
  look('code_explained', 'Code Explained', 'Programming ideas drawn out',
    ['What recursion is', 'How a database index works'], ['scroll', 'erase', 'pan'], 'balanced', 'crisp', 'neat', [['host', 'programmer']],
    'Show the idea as a picture before any code, then a tiny code snippet written line by line, then what happens step by step as the program runs.'),
  look('news_explainer', 'News Explained', 'The story behind the headline',
    ['What a new trade deal means', 'Why fuel prices are rising'], ['cut', 'pan', 'split'], 'fast', 'crisp', 'print', [['host', 'woman_pro']],
    'Neutral and clear: what happened, why it matters, the sides of the debate in a split board, and what to watch next. Avoid opinion.'),
  look('relationships', 'Love & Relationships', 'Closeness, conflict and care',
    ['The four signs of a healthy argument', 'Love languages'], ['fade', 'erase', 'ink'], 'balanced', 'smooth', 'casual',
    [['host', 'woman'], ['partner', 'man_beard']],
    'Show the couple in everyday moments, name the pattern, give the better response as dialogue and end with a small exercise to try together.'),
  look('climate_planet', 'Our Planet', 'Climate and nature, clearly and calmly',
    ['How the greenhouse effect works', 'Why forests matter'], ['fade', 'pan', 'zoom'], 'balanced', 'smooth', 'rounded', [['host', 'scientist'], ['kid', 'boy']],
    'Explain the science with simple diagrams, give one strong number, show what is already working and end with realistic actions, without fear or blame.'),
  look('sell_online', 'Sell Online', 'Start and grow an online shop',
    ['Pricing your first product', 'Photos that sell'], ['pan', 'cover', 'zoom'], 'fast', 'crisp', 'print', [['host', 'woman'], ['customer', 'man']],
    "Practical and upbeat: the seller's problem, the tactic, a before-and-after example and a number that proves it; end with one step to do today."),
];

export const GALLERY_ORDER = [
  'classic', 'classroom', 'psychology', 'did_you_know', 'infographic', 'money', 'bedtime', 'compliance', 'motivation', 'recipe', 'fitness',
  'mystery_files', 'space_cosmos', 'creator_growth', 'countries_explained', 'career_coach', 'data_story', 'patient_education', 'saas',
  'quiz_lesson', 'frameworks', 'ad_short', 'how_it_works', 'history', 'travel_guide', 'language_lesson', 'tech_review', 'parenting',
  'math_board', 'study_notes', 'lecture', 'book_summary', 'stoic', 'ai_tech', 'case_study', 'pitch', 'real_estate', 'cause', 'onboarding',
  'safety', 'calm_mind', 'nutrition', 'markets', 'kids_learning', 'islamic_reminder', 'bible_story', 'know_your_rights', 'code_explained',
  'news_explainer', 'relationships', 'climate_planet', 'farm_garden', 'myths_legends', 'sports_tactics', 'sell_online',
];

export const DEFAULT_LOOK = 'classic';

const BY_KEY = new Map(LOOKS.map((l) => [l.key, l]));

/** The looks in menu order: the gallery order, then any other look in catalogue order. */
export function looksInMenuOrder(): Look[] {
  const listed = GALLERY_ORDER.map((k) => BY_KEY.get(k)).filter((l): l is Look => !!l);
  return [...listed, ...LOOKS.filter((l) => !GALLERY_ORDER.includes(l.key))];
}

/** The look of a key, the default look for an unknown one. */
export function lookByKey(key: unknown): Look {
  return (typeof key === 'string' ? BY_KEY.get(key) : undefined) ?? (BY_KEY.get(DEFAULT_LOOK) as Look);
}

/** The planning prompt's direction paragraph of a look, or an empty text for an unknown one. */
export function lookDirection(key: unknown): string {
  const l = typeof key === 'string' ? BY_KEY.get(key) : undefined;
  return l ? `STYLE DIRECTION for this channel: ${l.name.toUpperCase()}. ${l.direction}` : '';
}

/** The look's own cast (role → preset); empty for an unknown look or a look without one. */
export function lookCast(key: unknown): Record<string, Preset> {
  const l = typeof key === 'string' ? BY_KEY.get(key) : undefined;
  if (!l) return {};
  const all = castOf(l.cast, 0);
  return Object.fromEntries(l.cast.filter(([role, preset]) => role in all && Object.hasOwn(PRESETS, preset)).map(([role]) => [role, all[role as keyof typeof all]]));
}

/** The topic hint of the look menu. */
export const topicHint = (l: Look): string => `What the video is about. For this look: ${l.example_topics[0]}.`;
