// The Story studio's looks: how a story is painted or filmed, graded, cut and captioned, the shelves of the
// look picker, and the look record the scene, stock, motion and timeline steps carry.

export const LOOKS_FORMAT = 1;

export const PACINGS = ['calm', 'balanced', 'fast'] as const;
export type Pacing = (typeof PACINGS)[number];
export type StoryFormat = 'short' | 'medium' | 'long';
export type Visual = 'ai_art' | 'stock';
export type Motion = 'gentle' | 'push' | 'dynamic';
export type Transition = 'cut' | 'dip' | 'flash' | 'glitch' | 'whip';
export type Sfx = 'whoosh' | 'soft';

/** Stories of at most these seconds are short and medium; longer ones are long. */
export const SHORT_UP_TO = 90;
export const MEDIUM_UP_TO = 240;
export const MOST_PICTURES = 600;
export const DEFAULT_LOOK = 'classic_stock';
export const MISSING_SHOT_SECONDS = 3;

/** Seconds of narration each painted picture covers, by format and pacing. */
export const SECONDS_PER_PICTURE: Readonly<Record<StoryFormat, Readonly<Record<Pacing, number>>>> = {
  short: { calm: 5, balanced: 2.5, fast: 1.2 },
  medium: { calm: 6, balanced: 3.5, fast: 2 },
  long: { calm: 8, balanced: 5, fast: 3 },
};

export const MOTION_SFX: Readonly<Record<Motion, Sfx | null>> = { dynamic: 'whoosh', push: 'soft', gentle: null };

export const SHELVES = [
  { id: 'trending', label: 'Trending' },
  { id: 'stories', label: 'Stories' },
  { id: 'education', label: 'Education' },
  { id: 'business', label: 'Business & money' },
  { id: 'mindset', label: 'Mindset' },
  { id: 'faith', label: 'Faith & heritage' },
  { id: 'kids', label: 'Kids & family' },
  { id: 'lifestyle', label: 'Lifestyle' },
] as const;
export type Shelf = (typeof SHELVES)[number]['id'];

export interface Grade {
  readonly contrast: number;
  readonly brightness: number;
  readonly saturation: number;
  readonly warmth: number;
  readonly split_tone: boolean;
  readonly black_lift: number;
  readonly vignette: number;
  readonly grain: number;
  readonly mono: boolean;
}

export interface LookCaption {
  readonly style: string;
  readonly position: 'center' | 'bottom';
  readonly font: string;
  readonly font_size: string;
  readonly color: string;
  readonly highlight_color: string;
}

export interface LookPreview {
  readonly from: string;
  readonly via: string;
  readonly to: string;
  readonly accent: string;
}

type PerPacing = Readonly<Record<Pacing, number>>;

export interface StoryLookRow {
  readonly key: string;
  readonly name: string;
  readonly tagline: string;
  readonly visual: Visual;
  readonly grade: Grade;
  readonly motion: Motion;
  readonly transition: Transition;
  readonly shot_seconds: PerPacing;
  readonly clip_seconds: PerPacing | null;
  readonly caption: LookCaption;
  readonly art_prompt: string;
  readonly art_direction: string;
  readonly best_for: readonly string[];
  readonly suggested_aspect: '9:16' | '16:9';
  readonly preview: LookPreview;
  readonly categories: readonly Shelf[];
  readonly stock_queries: readonly string[];
  readonly default_pacing: string;
}

const seconds = (text: string): PerPacing => {
  const [calm, balanced, fast] = text.split('/').map(Number);
  return { calm, balanced, fast };
};

// "contrast brightness saturation warmth black_lift vignette grain" and the flags S (split tone), M (mono).
function grade(numbers: string, flags = ''): Grade {
  const [contrast, brightness, saturation, warmth, black_lift, vignette, grain] = numbers.split(' ').map(Number);
  return { contrast, brightness, saturation, warmth, split_tone: flags.includes('S'), black_lift, vignette, grain, mono: flags.includes('M') };
}

// "style position font size colour highlight"
function caption(text: string): LookCaption {
  const [style, position, font, font_size, color, highlight_color] = text.split(' ');
  return { style, position: position as LookCaption['position'], font, font_size, color, highlight_color };
}

interface RowText {
  name: string;
  tagline: string;
  visual: Visual;
  motion: Motion;
  transition: Transition;
  shot: string;
  clip?: string;
  caption: string;
  aspect: StoryLookRow['suggested_aspect'];
  shelves: Shelf[];
  grade: Grade;
  /** The card's gradient; its accent is the caption's highlight. */
  gradient: string;
  bestFor: [string, string, string];
  art?: [prompt: string, direction: string];
  stockQueries?: string[];
}

function row(key: string, r: RowText): StoryLookRow {
  const cap = caption(r.caption);
  const [from, via, to] = r.gradient.split(' ');
  return {
    key, name: r.name, tagline: r.tagline, visual: r.visual, grade: r.grade, motion: r.motion, transition: r.transition,
    shot_seconds: seconds(r.shot), clip_seconds: r.clip === undefined ? null : seconds(r.clip), caption: cap,
    art_prompt: r.art?.[0] ?? '', art_direction: r.art?.[1] ?? '', best_for: r.bestFor, suggested_aspect: r.aspect,
    preview: { from, via, to, accent: cap.highlight_color }, categories: r.shelves, stock_queries: r.stockQueries ?? [], default_pacing: '',
  };
}

export const STORY_LOOKS: readonly StoryLookRow[] = [
  row('dark_psychology', {
    name: 'Dark Psychology', tagline: 'Surreal cosmic art, one word at a time. The faceless-channel look.', visual: 'ai_art', motion: 'dynamic', transition: 'flash',
    shot: '1.8/1.1/0.7', caption: 'impact_word_glow center anton xl #FFFFFF #FF9A3C', aspect: '9:16', shelves: ['trending', 'mindset'],
    grade: grade('1.18 -0.03 1.05 0 0 0.45 0.05', 'S'), gradient: '#05070D #1B1F3B #3A1606', bestFor: ['Psychology', 'Self-improvement', 'Human behaviour'],
    art: [
      'surreal conceptual digital art, deep black background, the subject as a glowing silhouette or symbol, cosmic nebula dust and fine neural filaments, vivid orange and electric blue rim light, high contrast, dramatic, highly detailed, cinematic composition',
      'symbolic, surreal psychology art: silhouettes, heads, brains, eyes, cosmos, light and shadow as metaphors for the idea in the line',
    ],
  }),
  row('motivation_art', {
    name: 'Motivation Art', tagline: 'Gritty cinematic art - one figure against something vast. Discipline, grind, resolve.', visual: 'ai_art', motion: 'dynamic',
    transition: 'flash', shot: '1.8/1.1/0.7', caption: 'roarbold center montserrat xl #FFFFFF #FFD700', aspect: '9:16', shelves: ['mindset', 'trending'],
    grade: grade('1.2 -0.04 0.9 0.15 0 0.45 0.05'), gradient: '#050505 #1C1410 #6B3A12', bestFor: ['Motivation', 'Discipline', 'Sport'],
    art: [
      'gritty cinematic motivational art, dramatic storm light and lens flare, rain and dust in the air, deep shadows with warm highlights, powerful heroic mood, epic scale, highly detailed digital painting',
      'one striking image of effort or resolve for the line: an athlete, a climber, a worker at dawn, a road ahead, a storm clearing - the person small against something vast',
    ],
  }),
  row('money_luxury', {
    name: 'Money Moves', tagline: 'Black-and-gold luxury visuals for finance, wealth and business stories.', visual: 'ai_art', motion: 'dynamic', transition: 'flash',
    shot: '2.2/1.4/0.9', caption: 'ledgerpop center montserrat xl #FFFFFF #FFC83D', aspect: '9:16', shelves: ['business', 'trending'],
    grade: grade('1.15 -0.03 1 0.35 0 0.4 0.02'), gradient: '#050505 #1A1408 #3D2F0E', bestFor: ['Finance', 'Wealth', 'Business'],
    art: [
      'luxury editorial photograph, black and gold palette, dramatic rim light, glossy reflections, premium materials, shallow depth of field, high-end commercial photography, ultra detailed',
      'money and ambition made visible: gold coins, luxury watches, city skylines at night, private jets, chess pieces, rising charts, a person in a sharp suit making a decision',
    ],
  }),
  row('relationships', {
    name: 'Love & Connection', tagline: 'Soft golden-hour moments between people. Dating, attraction, psychology of love.', visual: 'ai_art', motion: 'push',
    transition: 'dip', shot: '2.6/1.7/1.1', caption: 'impact_word center anton xl #FFFFFF #FF7A90', aspect: '9:16', shelves: ['trending', 'mindset', 'lifestyle'],
    grade: grade('1.06 0 0.95 0.3 0.02 0.3 0.03'), gradient: '#140A12 #4A1F3A #C2607A', bestFor: ['Relationships', 'Dating', 'Friendship'],
    art: [
      'soft cinematic photograph, warm golden hour light, shallow depth of field, intimate everyday moment between people, city lights bokeh, tender honest atmosphere, fine film grain, highly detailed',
      'a quiet human moment that shows the feeling in the line: two people, a glance, hands, a doorway, a message on a phone, a walk at dusk - natural expressive faces',
    ],
  }),
  row('storytime', {
    name: 'Storytime', tagline: 'Big bold captions over oddly satisfying loops. The Reddit-story format.', visual: 'stock', motion: 'gentle', transition: 'cut',
    shot: '6/4/3', clip: '8/6/4', caption: 'tiktok_bold center montserrat xl #FFFFFF #FFE14D', aspect: '9:16', shelves: ['trending', 'stories'],
    grade: grade('1.05 0 1.1 0 0 0.15 0'), gradient: '#1B1B3A #5F2C82 #49A09D', bestFor: ['Reddit stories', 'Confessions', 'Life stories'],
    stockQueries: ['oddly satisfying', 'kinetic sand cutting', 'satisfying slime', 'soap cutting', 'paint mixing satisfying'],
  }),
  row('horror_tale', {
    name: 'Horror Tale', tagline: 'Fog, moonlight and dread. Built for scary stories.', visual: 'ai_art', motion: 'gentle', transition: 'glitch', shot: '3/2/1.3',
    caption: 'cinematic bottom montserrat lg #E8E8E8 #B22222', aspect: '9:16', shelves: ['stories', 'trending'],
    grade: grade('1.15 -0.05 0.55 -0.45 0.02 0.55 0.08'), gradient: '#050607 #1C2328 #3B4750', bestFor: ['Scary stories', 'Mysteries', 'Urban legends'],
    art: [
      'dark horror illustration, eerie fog, cold moonlight, long shadows, abandoned places, unsettling atmosphere, muted desaturated colours, cinematic film still, highly detailed',
      'a single eerie cinematic moment from the story: place, figure in shadow, the object that matters, lit by moonlight or a weak lamp',
    ],
  }),
  row('cinematic_real', {
    name: 'Cinematic Realism', tagline: 'Photoreal film stills for true stories, drama and biographies.', visual: 'ai_art', motion: 'push', transition: 'dip',
    shot: '3/2/1.3', caption: 'cinematic bottom montserrat lg #FFFFFF #FFD27A', aspect: '9:16', shelves: ['stories', 'trending'],
    grade: grade('1.1 -0.02 0.95 0 0 0.3 0.035', 'S'), gradient: '#0B0F14 #2B3A42 #8A6A45', bestFor: ['True stories', 'Drama', 'Biographies'],
    art: [
      'photorealistic cinematic film still, anamorphic lens, dramatic natural lighting, shallow depth of field, rich film colour grade, realistic people and places, 35mm film grain, movie scene',
      'a photoreal movie scene for the moment: real-looking people, places and objects framed like a film, with the emotion in the lighting',
    ],
  }),
  row('stoic_marble', {
    name: 'Stoic Marble', tagline: 'Classical statues in hard light. Wisdom, discipline, philosophy.', visual: 'ai_art', motion: 'push', transition: 'dip',
    shot: '2.6/1.8/1.1', caption: 'impact_word center anton xl #F5E6C8 #D4AF37', aspect: '9:16', shelves: ['mindset', 'trending'],
    grade: grade('1.22 -0.02 0.55 0.25 0 0.4 0.04'), gradient: '#0A0A0A #2B2620 #6B5B3E', bestFor: ['Stoicism', 'Philosophy', 'Wisdom'],
    art: [
      'classical white marble statue, ancient Greek and Roman aesthetic, dramatic chiaroscuro lighting, deep black background, subtle gold accents, museum photograph, sharp detail, cinematic',
      'classical marble sculpture and ancient architecture that embody the idea: a single statue, a column, a gesture, hard directional light',
    ],
  }),
  row('cosmos', {
    name: 'Cosmos', tagline: 'Photoreal space and science. Planets, black holes and the scale of everything.', visual: 'ai_art', motion: 'push', transition: 'dip',
    shot: '3/2/1.2', caption: 'impact_word center anton xl #FFFFFF #7FD8FF', aspect: '9:16', shelves: ['education', 'trending'],
    grade: grade('1.12 -0.02 1.1 -0.1 0 0.35 0.02'), gradient: '#01030A #0B1740 #3B1D5E', bestFor: ['Space', 'Science', 'Astronomy'],
    art: [
      'breathtaking photorealistic space art, deep black cosmos, glowing nebula, planets and stars in sharp detail, cinematic lighting, astrophotography style, awe-inspiring scale, ultra detailed',
      'space and science made visible: planets, stars, black holes, galaxies, astronauts, spacecraft, telescopes, Earth from orbit, side-by-side scale comparisons',
    ],
  }),
  row('facts_pop', {
    name: 'Pop Facts', tagline: 'Bright, glossy 3D-style illustrations for facts, trivia and did-you-knows.', visual: 'ai_art', motion: 'dynamic', transition: 'whip',
    shot: '2/1.3/0.8', caption: 'tiktok_bold center montserrat xl #FFFFFF #FFE14D', aspect: '9:16', shelves: ['education', 'trending', 'kids'],
    grade: grade('1.08 0 1.2 0 0 0.1 0'), gradient: '#0B1F5C #1F6FEB #FFB703', bestFor: ['Facts', 'Trivia', 'Did you know'],
    art: [
      'bright clean 3D render illustration, bold saturated colours, soft studio lighting, glossy materials, playful close-up composition, crisp modern design, high quality render',
      'a bold clear picture of the fact itself: the object, animal, planet, food or machine the line is about, big in frame, in a bright clean setting',
    ],
  }),
  row('motivation_stock', {
    name: 'Motivation', tagline: 'Hard-hitting footage, crushed blacks, big bold captions.', visual: 'stock', motion: 'dynamic', transition: 'flash',
    shot: '4/2.6/1.6', clip: '4.5/3/2', caption: 'roarbold center montserrat xl #FFFFFF #FFD700', aspect: '9:16', shelves: ['mindset', 'trending'],
    grade: grade('1.2 -0.04 0.85 0.15 0 0.38 0.04'), gradient: '#000000 #1F1F1F #5A3A12', bestFor: ['Motivation', 'Fitness', 'Discipline'],
  }),
  row('anime_story', {
    name: 'Anime Story', tagline: 'Vivid anime key visuals with fast, energetic cuts.', visual: 'ai_art', motion: 'dynamic', transition: 'whip', shot: '2.2/1.4/0.9',
    caption: 'tiktok_bold center montserrat xl #FFFFFF #FFE14D', aspect: '9:16', shelves: ['stories', 'trending'],
    grade: grade('1.08 0 1.15 0.05 0 0.2 0.02'), gradient: '#0B1B4A #4B2A8C #FF6F91', bestFor: ['Stories', 'Gaming', 'Anime'],
    art: [
      'anime key visual, vibrant saturated colours, detailed painted background, dramatic lighting, expressive characters, studio quality animation still',
      'an anime key-visual moment: characters in action or emotion, dynamic camera angle, vivid setting',
    ],
  }),
  row('mythology', {
    name: 'Mythology', tagline: 'Gods, monsters and legends painted in thunder and gold.', visual: 'ai_art', motion: 'dynamic', transition: 'flash', shot: '2.4/1.5/1',
    caption: 'impact_word_glow center anton xl #FFFFFF #FFB547', aspect: '9:16', shelves: ['stories', 'education'],
    grade: grade('1.18 -0.02 1.05 0 0 0.45 0.03', 'S'), gradient: '#07040F #2B1A3D #7A3B12', bestFor: ['Mythology', 'Legends', 'Ancient gods'],
    art: [
      'epic mythological fantasy painting, dramatic storm light, gods and legendary creatures, ancient temples, lightning and fire, heroic scale, rich cinematic colour, highly detailed concept art',
      'an epic moment from myth: gods, heroes and monsters of Greek, Norse, Egyptian and other legends, in their temples, battlefields and underworlds, at heroic scale',
    ],
  }),
  row('history_painting', {
    name: 'History Painting', tagline: 'Oil paintings in candlelight. Documentaries that feel like a museum.', visual: 'ai_art', motion: 'gentle', transition: 'dip',
    shot: '3.5/2.4/1.6', caption: 'documentary bottom montserrat lg #FFF4E0 #E0B062', aspect: '16:9', shelves: ['education', 'stories'],
    grade: grade('1.08 0 0.9 0.45 0.03 0.35 0.04'), gradient: '#1A1008 #4A2E14 #9C6B30', bestFor: ['History', 'Biographies', 'Old empires'],
    art: [
      'classical oil painting, rich brushwork texture, warm candlelight and golden hour tones, dramatic light and shadow, museum quality masterpiece, historically accurate detail',
      'a historically accurate scene painted as a grand oil painting: the people, place, clothing and machines of THAT era and moment',
    ],
  }),
  row('mystery_doc', {
    name: 'Mystery Files', tagline: 'Cold documentary realism - files, maps and shadows for the unexplained.', visual: 'ai_art', motion: 'push', transition: 'glitch',
    shot: '2.6/1.7/1.1', caption: 'typewriter_real bottom montserrat lg #E8E8E8 #9ED0FF', aspect: '9:16', shelves: ['stories', 'education'],
    grade: grade('1.14 -0.03 0.6 -0.25 0 0.5 0.07'), gradient: '#05080C #152433 #4A6A80', bestFor: ['Mysteries', 'Conspiracies', 'Unsolved cases'],
    art: [
      'desaturated documentary photograph, cold blue-grey light, grainy surveillance aesthetic, long shadows, unsettling realism, cinematic film still, highly detailed',
      'a documentary still for the clue: the place, the object, the document on a table, the map, the figure in shadow - realistic, cold light, unsettling',
    ],
  }),
  row('noir_true_crime', {
    name: 'Noir', tagline: 'Black-and-white film noir for true crime and mysteries.', visual: 'ai_art', motion: 'gentle', transition: 'dip', shot: '3/2/1.3',
    caption: 'typewriter_real bottom montserrat lg #F2F2F2 #FFFFFF', aspect: '16:9', shelves: ['stories'],
    grade: grade('1.25 -0.03 1 0 0.02 0.5 0.07', 'M'), gradient: '#000000 #2A2A2A #6E6E6E', bestFor: ['True crime', 'Mysteries', 'Detective stories'],
    art: [
      '1940s film noir photograph, dramatic hard shadows through blinds, rain on glass, detective atmosphere, smoky light, high contrast cinematic still',
      'a film-noir still for the moment: a figure, a street, a clue, a room at night, hard light and deep shadow',
    ],
  }),
  row('sci_fi_neon', {
    name: 'Sci-Fi Neon', tagline: 'Cyberpunk cities, neon glow and glitch cuts.', visual: 'ai_art', motion: 'dynamic', transition: 'glitch', shot: '2/1.3/0.8',
    caption: 'neon_blue center montserrat xl #FFFFFF #00E5FF', aspect: '9:16', shelves: ['education', 'business'],
    grade: grade('1.15 -0.02 1.12 -0.2 0 0.4 0.03'), gradient: '#04020F #1A0B3D #00565E', bestFor: ['Tech', 'AI & future', 'Science fiction'],
    art: [
      'futuristic sci-fi concept art, neon cyan and magenta lighting, rain-slick cyberpunk city, volumetric light beams, holographic details, cinematic wide composition, highly detailed',
      'a futuristic sci-fi image for the idea: technology, space, cities, robots, data, lit in neon',
    ],
  }),
  row('comic_book', {
    name: 'Comic Book', tagline: 'Bold ink, halftone dots and punchy panels. Action in every frame.', visual: 'ai_art', motion: 'dynamic', transition: 'whip',
    shot: '2.2/1.4/0.9', caption: 'comic center anton xl #FFFFFF #FFE14D', aspect: '9:16', shelves: ['stories', 'kids'],
    grade: grade('1.12 0 1.2 0 0 0.15 0'), gradient: '#0A1A4A #D62828 #FCBF49', bestFor: ['Stories', 'Action', 'Superheroes'],
    art: [
      'bold comic book panel illustration, thick black ink outlines, halftone dot shading, vivid primary colours, dynamic action pose, dramatic perspective, graphic novel art',
      'a dramatic comic-book panel for the moment: heroes, villains or everyday people in action, bold poses and dynamic angles',
    ],
  }),
  row('toon_3d', {
    name: '3D Toon', tagline: 'Cute 3D animated-movie characters for fun facts, kids and explainers.', visual: 'ai_art', motion: 'push', transition: 'whip',
    shot: '2.8/1.8/1.2', caption: 'tiktok_bold center montserrat xl #FFFFFF #FFD84D', aspect: '9:16', shelves: ['kids', 'education'],
    grade: grade('1.02 0.02 1.1 0.1 0 0.12 0'), gradient: '#1A3A6B #3F8FD8 #FFD6A0', bestFor: ['Kids', 'Fun facts', 'Explainers'],
    art: [
      'adorable 3D animated movie still, soft rounded characters with big expressive eyes, bright cheerful colours, soft global illumination, clean detailed environment, high quality 3D render',
      'a fun 3D animated-movie moment: expressive cartoon characters or animals acting out the idea in a bright, playful setting',
    ],
  }),
  row('scripture', {
    name: 'Scripture', tagline: 'Reverent biblical paintings in golden light for faith stories.', visual: 'ai_art', motion: 'gentle', transition: 'dip',
    shot: '3.8/2.6/1.7', caption: 'documentary bottom montserrat lg #FFF6E5 #F2C46D', aspect: '9:16', shelves: ['faith', 'stories'],
    grade: grade('1.06 0 0.95 0.4 0.03 0.35 0.03'), gradient: '#120A02 #4A3212 #B8862F', bestFor: ['Bible stories', 'Faith', 'Prayer'],
    art: [
      'classical biblical oil painting, Renaissance masterpiece style, divine golden light rays, rich warm colours, flowing robes, ancient Middle Eastern landscapes, reverent atmosphere, museum quality',
      'a reverent biblical scene painted like a Renaissance masterpiece: the people, place and moment of the passage - shepherds, deserts, seas, temples, heavenly light',
    ],
  }),
  row('heritage', {
    name: 'Heritage', tagline: 'Lantern-lit domes, desert caravans and golden geometry for Islamic history and stories.', visual: 'ai_art', motion: 'gentle',
    transition: 'dip', shot: '3.8/2.6/1.7', caption: 'documentary bottom montserrat lg #FFF6E5 #E6B85C', aspect: '9:16', shelves: ['faith', 'education'],
    grade: grade('1.08 0 1 0.35 0.02 0.35 0.02'), gradient: '#0A0714 #1F2D4D #A8742A', bestFor: ['Islamic history', 'Stories', 'Reflections'],
    art: [
      'majestic Islamic architecture and landscapes, domes and minarets with glowing lanterns, intricate golden geometric patterns, desert dunes at golden hour, starry night sky, serene spiritual atmosphere, people only as distant silhouettes, highly detailed painting',
      'the places and objects that carry the story: domes and minarets, lanterns, geometric patterns, deserts, caravans, old cities, night skies; any people only as distant silhouettes or seen from behind',
    ],
  }),
  row('lofi_dream', {
    name: 'Lo-fi Dream', tagline: 'Soft pastel anime scenery for sleep stories, calm facts and affirmations.', visual: 'ai_art', motion: 'gentle', transition: 'dip',
    shot: '4.5/3.2/2.2', caption: 'whisper bottom poppins lg #FFF8F0 #FFB6C1', aspect: '16:9', shelves: ['mindset', 'stories'],
    grade: grade('0.95 0.02 0.9 0.15 0.06 0.2 0.03'), gradient: '#1E1B3A #6B5B95 #F7C5A8', bestFor: ['Sleep stories', 'Relaxation', 'Affirmations'],
    art: [
      'cozy hand-painted anime film scenery, soft pastel colours, warm window light, gentle rain or golden sunset, peaceful atmosphere, detailed background art, dreamy and calming',
      'a calm, cozy scene for the moment: quiet rooms, rainy windows, starry skies, peaceful landscapes, a lone figure resting or reading',
    ],
  }),
  row('pixel_quest', {
    name: 'Pixel Quest', tagline: 'Retro 16-bit pixel art for gaming lore, retro facts and fun stories.', visual: 'ai_art', motion: 'gentle', transition: 'glitch',
    shot: '2.6/1.7/1.1', caption: 'outlined_thick center anton xl #FFFFFF #4ECDC4', aspect: '9:16', shelves: ['stories', 'kids'],
    grade: grade('1.05 0 1.1 0 0 0.15 0'), gradient: '#0F0C29 #302B63 #FF6B6B', bestFor: ['Gaming', 'Retro', 'Game lore'],
    art: [
      'detailed 16-bit pixel art scene, retro video game style, crisp pixels, vibrant limited colour palette, side-scrolling game world, nostalgic arcade atmosphere',
      'a retro video-game scene for the moment: pixel heroes, monsters, castles, dungeons, cities and items, like a classic 16-bit game',
    ],
  }),
  row('kids_storybook', {
    name: 'Storybook', tagline: "Soft watercolour pages for bedtime stories and kids' lessons.", visual: 'ai_art', motion: 'gentle', transition: 'dip',
    shot: '3.5/2.5/1.8', caption: 'box_rounded bottom montserrat lg #FFFFFF #FF8FB1', aspect: '16:9', shelves: ['kids'],
    grade: grade('0.96 0.03 1 0.2 0.05 0.1 0'), gradient: '#FFE8D6 #FFD1DC #C9E4FF', bestFor: ['Kids', 'Bedtime stories', 'Fables'],
    art: [
      "whimsical children's storybook illustration, soft watercolour and gouache, warm pastel colours, gentle light, cute friendly characters, cosy detailed scene",
      'a gentle picture-book illustration of the moment: friendly characters, clear action, cosy setting',
    ],
  }),
  row('cinematic_stock', {
    name: 'Cinematic Stock', tagline: 'Real footage, graded like a film, cut on the beat.', visual: 'stock', motion: 'push', transition: 'dip', shot: '6/3.8/2.4',
    clip: '6/3.8/2.6', caption: 'highlight bottom montserrat lg #FFFFFF #FFD700', aspect: '16:9', shelves: ['lifestyle', 'business'],
    grade: grade('1.1 -0.02 0.92 0 0 0.28 0.025', 'S'), gradient: '#0B1320 #1E3A4C #8A5A2B', bestFor: ['Explainers', 'Travel', 'Brand stories'],
  }),
  row('luxury_stock', {
    name: 'Luxury Life', tagline: 'Warm, rich footage of cars, villas and skylines. Success, wealth and taste.', visual: 'stock', motion: 'push', transition: 'dip',
    shot: '4/2.6/1.7', clip: '6/4/2.6', caption: 'ledgerpop center montserrat xl #FFFFFF #FFC83D', aspect: '9:16', shelves: ['business', 'lifestyle'],
    grade: grade('1.12 -0.03 0.95 0.3 0 0.35 0.02'), gradient: '#050505 #2A1F10 #6B4A1A', bestFor: ['Luxury', 'Lifestyle', 'Success'],
  }),
  row('sports_stock', {
    name: 'Sports', tagline: 'Punchy, high-contrast footage and fast cuts for highlights, rankings and legends.', visual: 'stock', motion: 'dynamic',
    transition: 'flash', shot: '3/2/1.3', clip: '5/3.2/2.2', caption: 'sports_caption center montserrat xl #FFFFFF #FF3B30', aspect: '16:9',
    shelves: ['lifestyle', 'trending'], grade: grade('1.15 -0.02 1.1 0.1 0 0.3 0.02'), gradient: '#0A0A0A #1E1E1E #B3261E', bestFor: ['Sports', 'Highlights', 'Rankings'],
  }),
  row('business_doc', {
    name: 'Business Doc', tagline: 'Clean, cool corporate footage for case studies, finance and real estate.', visual: 'stock', motion: 'push', transition: 'dip',
    shot: '5/3.2/2', clip: '6/4/2.6', caption: 'documentary bottom inter lg #FFFFFF #4FC3F7', aspect: '16:9', shelves: ['business', 'education'],
    grade: grade('1.08 -0.01 0.9 -0.2 0 0.2 0.01'), gradient: '#06121F #12344D #3F6D8C', bestFor: ['Business', 'Finance', 'Real estate'],
  }),
  row('news_brief', {
    name: 'News Brief', tagline: 'Crisp footage and lower-third captions for news and weekly roundups.', visual: 'stock', motion: 'push', transition: 'cut',
    shot: '4/2.8/1.8', clip: '5/3.5/2.4', caption: 'news_ticker bottom inter lg #FFFFFF #FF3B30', aspect: '9:16', shelves: ['business', 'education'],
    grade: grade('1.05 0 0.95 0 0 0.1 0'), gradient: '#0B1020 #1C2A4A #B3261E', bestFor: ['News', 'AI updates', 'Weekly roundups'],
  }),
  row('nature_doc', {
    name: 'Wild Planet', tagline: 'Rich natural colour and slow, breathing cuts for wildlife and nature.', visual: 'stock', motion: 'gentle', transition: 'dip',
    shot: '6/4/2.6', clip: '7/4.5/3', caption: 'documentary bottom montserrat lg #FFFFFF #A8E063', aspect: '16:9', shelves: ['education', 'lifestyle'],
    grade: grade('1.06 0 1.12 0.1 0 0.2 0.015'), gradient: '#0A1F0F #1E4D2B #7A9A3A', bestFor: ['Nature', 'Wildlife', 'Oceans'],
  }),
  row('travel_vivid', {
    name: 'Travel Vivid', tagline: 'Punchy colour and fast cuts for travel, food and places worth the trip.', visual: 'stock', motion: 'dynamic', transition: 'whip',
    shot: '3.5/2.2/1.4', clip: '5/3/2', caption: 'tiktok_classic center montserrat xl #FFFFFF #FFD166', aspect: '9:16', shelves: ['lifestyle', 'trending'],
    grade: grade('1.1 0 1.2 0.15 0 0.15 0.01'), gradient: '#003049 #0081A7 #F07167', bestFor: ['Travel', 'Food', 'City guides'],
  }),
  row('wellness', {
    name: 'Wellness', tagline: 'Bright, airy and calm. Health, fitness and self-care that feels premium.', visual: 'stock', motion: 'gentle', transition: 'dip',
    shot: '5/3.4/2.2', clip: '6/4/2.8', caption: 'box_rounded bottom poppins lg #FFFFFF #7EDFC0', aspect: '9:16', shelves: ['lifestyle', 'mindset'],
    grade: grade('0.98 0.04 0.95 0.12 0.04 0.08 0'), gradient: '#F4EFE6 #CFE8E0 #9FD3C7', bestFor: ['Health', 'Fitness', 'Self-care'],
  }),
  row('classic_stock', {
    name: 'Clean Stock', tagline: 'Natural footage, light grade. The original Story Studio look.', visual: 'stock', motion: 'gentle', transition: 'cut', shot: '8/5/3',
    clip: '8/5/3.2', caption: 'highlight bottom montserrat medium #FFFFFF #FFD700', aspect: '16:9', shelves: ['lifestyle', 'education'],
    grade: grade('1.04 0 1.02 0 0 0.12 0'), gradient: '#1B2A3A #2F4B5E #4F7A8C', bestFor: ['Anything', 'Corporate', 'Explainers'],
  }),
];

const BY_KEY = new Map(STORY_LOOKS.map((look) => [look.key, look]));

export function storyLookByKey(key: string | null | undefined): StoryLookRow | null {
  return typeof key === 'string' ? (BY_KEY.get(key.trim()) ?? null) : null;
}

export const isPaintedLook = (look: Pick<StoryLookRow, 'visual'>) => look.visual === 'ai_art';

export function isPacing(text: unknown): text is Pacing {
  return typeof text === 'string' && (PACINGS as readonly string[]).includes(text);
}

export function normalisePacing(text: unknown): Pacing {
  const wanted = typeof text === 'string' ? text.trim().toLowerCase() : '';
  return isPacing(wanted) ? wanted : 'balanced';
}

export function storyFormat(seconds: number | null | undefined): StoryFormat {
  const s = typeof seconds === 'number' && Number.isFinite(seconds) ? seconds : 0;
  return s <= SHORT_UP_TO ? 'short' : s <= MEDIUM_UP_TO ? 'medium' : 'long';
}

export function defaultPacing(look: StoryLookRow | null, seconds: number | null | undefined): Pacing {
  if (look === null) return 'balanced';
  if (isPacing(look.default_pacing)) return look.default_pacing;
  return storyFormat(seconds) === 'short' && look.motion === 'dynamic' ? 'fast' : 'balanced';
}

/** Seconds of narration a painted picture covers in a story of `seconds` at `pacing`. */
export function secondsPerPicture(seconds: number | null | undefined, pacing: Pacing): number {
  return SECONDS_PER_PICTURE[storyFormat(seconds)][pacing];
}

/** How many pictures a painted story of `seconds` at `pacing` gets. */
export function pictureBudget(seconds: number, pacing: Pacing): number {
  const s = Number.isFinite(seconds) ? seconds : 0;
  return Math.max(1, Math.min(MOST_PICTURES, Math.ceil(Math.max(1, s) / secondsPerPicture(s, pacing))));
}

export interface StoryLook {
  readonly v: 1;
  readonly key: string;
  readonly name: string;
  readonly visual: Visual;
  readonly motion: Motion;
  readonly transition: Transition;
  readonly art_prompt: string;
  readonly art_direction: string;
  readonly pacing: Pacing;
  readonly format: StoryFormat;
  readonly grade: Grade;
  readonly shot_seconds: number;
  readonly image_seconds: number | null;
  readonly clip_seconds: number | null;
  readonly stock_queries: string[];
  readonly sfx: Sfx | null;
}

export function storyLook(key: string, pacing: unknown, soundEffects: boolean, seconds: number | null | undefined): StoryLook | null {
  const look = storyLookByKey(key);
  if (look === null) return null;
  const pace = normalisePacing(pacing);
  const format = storyFormat(seconds);
  return {
    v: 1,
    key: look.key, name: look.name, visual: look.visual, motion: look.motion, transition: look.transition,
    art_prompt: look.art_prompt, art_direction: look.art_direction,
    pacing: pace,
    format,
    grade: { ...look.grade },
    shot_seconds: look.shot_seconds[pace] ?? MISSING_SHOT_SECONDS,
    image_seconds: isPaintedLook(look) ? SECONDS_PER_PICTURE[format][pace] : null,
    clip_seconds: look.visual === 'stock' && look.clip_seconds !== null ? look.clip_seconds[pace] : null,
    stock_queries: [...look.stock_queries],
    sfx: soundEffects ? MOTION_SFX[look.motion] : null,
  };
}

/** Divides the whole part of `total` among the items in proportion to their weights. */
export function splitByWeight(weights: readonly number[], total: number): number[] {
  const n = weights.length;
  const t = Math.max(0, Math.trunc(Number.isFinite(total) ? total : 0));
  const out = new Array<number>(n).fill(0);
  if (n === 0 || t === 0) return out;
  if (t < n) {
    for (let k = 0; k < t; k++) out[Math.min(n - 1, Math.floor((k * n) / t))] += 1;
    return out;
  }
  let w = weights.map((x) => (Number.isFinite(x) && x > 0 ? x : 0));
  let sum = w.reduce((a, b) => a + b, 0);
  if (sum <= 0) {
    w = w.map(() => 1);
    sum = n;
  }
  const shares = w.map((x) => (t * x) / sum);
  for (let i = 0; i < n; i++) out[i] = Math.max(1, Math.floor(shares[i]));
  let given = out.reduce((a, b) => a + b, 0);
  if (given < t) {
    const order = shares.map((share, i) => ({ i, rest: share - out[i] })).sort((a, b) => b.rest - a.rest || a.i - b.i);
    for (let k = 0; given < t; k = (k + 1) % n, given++) out[order[k].i] += 1;
  }
  while (given > t) {
    let pick = -1;
    for (let i = 0; i < n; i++) {
      if (out[i] > 1 && (pick < 0 || out[i] - shares[i] > out[pick] - shares[pick])) pick = i;
    }
    if (pick < 0) break;
    out[pick] -= 1;
    given -= 1;
  }
  return out;
}

export interface ColourGrade {
  readonly contrast: number;
  readonly brightness: number;
  readonly saturation: number;
  readonly warmth: number;
  readonly split_tone: boolean;
  readonly black_lift: number;
  readonly mono: boolean;
}

const NEUTRAL: ColourGrade = { contrast: 1, brightness: 0, saturation: 1, warmth: 0, split_tone: false, black_lift: 0, mono: false };

export function gradeParts(grade: Partial<Grade> | null | undefined): { colour: ColourGrade | null; vignette: number; grain: number } {
  const g = grade ?? {};
  const colour: ColourGrade = {
    contrast: g.contrast ?? NEUTRAL.contrast,
    brightness: g.brightness ?? NEUTRAL.brightness,
    saturation: g.saturation ?? NEUTRAL.saturation,
    warmth: g.warmth ?? NEUTRAL.warmth,
    split_tone: g.split_tone ?? NEUTRAL.split_tone,
    black_lift: g.black_lift ?? NEUTRAL.black_lift,
    mono: g.mono ?? NEUTRAL.mono,
  };
  const neutral = (Object.keys(NEUTRAL) as (keyof ColourGrade)[]).every((field) => colour[field] === NEUTRAL[field]);
  return { colour: neutral ? null : colour, vignette: g.vignette ?? 0, grain: g.grain ?? 0 };
}
