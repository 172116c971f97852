// The template catalogue: 16 niche styles by 6 shapes, 96 templates, each a whole short video.

export type TemplateMotion = 'kenburns' | 'punch' | 'none';

export interface TemplateText {
  /** A text preset key. */
  readonly look: string;
  readonly words: string;
}

export interface NicheStyle {
  readonly niche: string;
  readonly shelf: string;
  readonly name: string;
  readonly words: string;
  readonly filter: string | null;
  readonly transition: string;
  readonly quick: string;
  readonly background: string;
  readonly title: TemplateText;
  readonly subtitle: TemplateText;
  readonly end: TemplateText;
}

export interface TemplateShape {
  readonly key: string;
  readonly name: string;
  readonly words: string;
  readonly slots: readonly number[];
  readonly motion: TemplateMotion;
  readonly quick: boolean;
  readonly intro: number | null;
  readonly outro: number | null;
  readonly subtitle: boolean;
  readonly end: boolean;
}

export interface TemplateCard {
  readonly seconds: number;
  /** A background key. */
  readonly background: string;
}

export interface Template {
  readonly key: string;
  readonly name: string;
  readonly shelf: string;
  readonly niche: string;
  readonly words: string;
  readonly slots: readonly number[];
  readonly motion: TemplateMotion;
  readonly filter: string | null;
  readonly transition: string;
  readonly intro: TemplateCard | null;
  readonly outro: TemplateCard | null;
  readonly title: TemplateText;
  readonly subtitle: TemplateText | null;
  readonly end: TemplateText | null;
}

type Row = [niche: string, shelf: string, name: string, words: string, filter: string | null, transition: string, quick: string, background: string,
  title: [string, string], subtitle: [string, string], end: [string, string]];

const ROWS: readonly Row[] = [
  ['vlog', 'Vlog', 'Daily', 'vlog day life diary', 'life-soft-day', 'cut-dissolve-smooth', 'cut-whip-left-fast', 'bg-mesh-peach',
    ['hand-caveat', 'A day in my life'], ['sub-light', 'Coffee, work and a long walk'], ['hand-caveat', 'See you tomorrow']],
  ['travel', 'Travel', 'Golden hour', 'travel trip holiday adventure sunset', 'life-golden-hour', 'cut-dissolve-smooth', 'cut-whip-right-fast', 'bg-waves-ocean',
    ['title-cinematic', 'Somewhere new'], ['sub-light', 'Seven days by the sea'], ['elegant-script', 'Until next time']],
  ['food', 'Food', 'Kitchen', 'food recipe cooking restaurant', 'food-delicious', 'cut-push-right', 'cut-push-right-quick', 'bg-marble-sand',
    ['hand-brush', 'Fresh pasta'], ['lt-pill', 'Ready in twenty minutes'], ['hand-caveat', 'Bon appétit']],
  ['fitness', 'Fitness', 'Power', 'fitness workout gym training', 'cine-bleach-bypass', 'cut-flash-white-bright', 'cut-zoom-in-rush', 'bg-stripes-ember',
    ['bold-anton', 'No days off'], ['bold-inverse', 'Full body in 15 minutes'], ['bold-red', 'Your turn']],
  ['beauty', 'Beauty', 'Glow', 'beauty makeup skincare fashion', 'portrait-warm-glow', 'cut-blur-light', 'cut-flash-pink-soft', 'bg-mesh-rose',
    ['elegant-rose-gold', 'Glow up'], ['script', 'My five-minute routine'], ['elegant-luxe', 'Shop the look']],
  ['gaming', 'Gaming', 'Level up', 'gaming games stream esports', 'cine-sci-fi', 'cut-glitch-strong', 'cut-glitch-wild', 'bg-grid-royal',
    ['game-level-up', 'Level up'], ['neon-green', 'Best plays of the week'], ['social-subscribe', 'Subscribe']],
  ['music', 'Music', 'Live', 'music song concert band', 'cine-moonlight', 'cut-flash-pink-bright', 'cut-flash-cool-bright', 'bg-spotlight-neon',
    ['neon-pink', 'Live tonight'], ['neon-blue', 'The new single, out now'], ['neon-purple', 'Stream it everywhere']],
  ['events', 'Events', 'Celebration', 'events wedding party birthday celebration', 'bright-candy', 'cut-flash-warm-soft', 'cut-flash-warm-bright', 'bg-bokeh-gold',
    ['elegant-gold-serif', 'Happy birthday'], ['script', 'Thirty and fabulous'], ['elegant-dance', 'With love']],
  ['business', 'Business', 'Pitch', 'business brand company marketing promo', 'film-cool-slide', 'cut-push-up', 'cut-push-up-quick', 'bg-gradient-slate',
    ['bold-montserrat', 'Meet the team'], ['lt-slate', 'Built for small businesses'], ['min-black', 'Book a call today']],
  ['real-estate', 'Real estate', 'Home tour', 'real estate property home house tour', 'life-city', 'cut-push-left', 'cut-push-left-quick', 'bg-gradient-sand',
    ['min-condensed', 'For sale'], ['lt-gold', 'Three bedrooms, garden view'], ['lt-white', 'Book a viewing']],
  ['education', 'Education', 'Lesson', 'education lesson tutorial explainer', null, 'cut-push-left', 'cut-push-left-quick', 'bg-dots-sky',
    ['title-serif', 'Lesson one'], ['lt-minimal', 'The basics, in five minutes'], ['basic-clean', 'Next: lesson two']],
  ['news', 'News', 'Headlines', 'news report headline update', 'film-cool-slide', 'cut-push-left-quick', 'cut-whip-left-fast', 'bg-hexagons-midnight',
    ['lt-news', 'Breaking news'], ['sub-bands', 'What happened today'], ['basic-dark', 'More at six']],
  ['sports', 'Sports', 'Highlights', 'sports match highlights goal', 'f-teal-and-orange-grade-hard-and-rich', 'cut-zoom-in-rush', 'cut-zoom-in-rush', 'bg-rays-ember',
    ['title-impact', 'Match day'], ['bold-yellow', 'Every goal'], ['bold-red', 'Full time']],
  ['kids', 'Kids', 'Playtime', 'kids children family fun', 'bright-candy', 'cut-spin-cw-50', 'cut-spin-ccw-50', 'bg-confetti-candy',
    ['comic-bubble', 'Playtime'], ['comic-yellow', 'Our best day at the park'], ['comic-pow', 'The end']],
  ['faith', 'Faith', 'Reflection', 'faith spiritual prayer reflection', 'portrait-dreamy', 'cut-dissolve-smooth', 'cut-dissolve', 'bg-aurora-gold',
    ['elegant-serif', 'Be still'], ['quote-elegant', 'A moment of peace'], ['elegant-script', 'Peace be with you']],
  ['podcast', 'Podcast', 'On air', 'podcast interview talk show', 'film-faded-print', 'cut-dissolve', 'cut-push-left-quick', 'bg-grain-noir',
    ['title-slab', 'Episode 12'], ['lower-third', 'with a very special guest'], ['social-subscribe', 'Listen now']],
];

const text = ([look, words]: [string, string]): TemplateText => ({ look, words });

export const NICHE_STYLES: readonly NicheStyle[] = ROWS.map(([niche, shelf, name, words, filter, transition, quick, background, title, subtitle, end]) => ({
  niche, shelf, name, words, filter, transition, quick, background, title: text(title), subtitle: text(subtitle), end: text(end),
}));

const times = (n: number, seconds: number) => Array.from({ length: n }, () => seconds);

export const TEMPLATE_SHAPES: readonly TemplateShape[] = [
  { key: 'montage', name: 'montage', words: 'montage slideshow memories', slots: times(5, 2), motion: 'kenburns', quick: false, intro: 2.5, outro: 2, subtitle: false, end: true },
  { key: 'quick', name: 'quick cuts', words: 'quick fast cuts beat energetic shorts reels', slots: times(10, 0.8), motion: 'punch', quick: true, intro: null, outro: null, subtitle: false, end: false },
  { key: 'story', name: 'story', words: 'story slow calm cinematic', slots: times(5, 3), motion: 'kenburns', quick: false, intro: null, outro: null, subtitle: true, end: true },
  { key: 'showcase', name: 'showcase', words: 'showcase promo product intro outro', slots: times(4, 2.5), motion: 'kenburns', quick: false, intro: 2, outro: 2.5, subtitle: true, end: true },
  { key: 'single', name: 'single shot', words: 'single one clip announcement quote', slots: times(1, 8), motion: 'kenburns', quick: false, intro: null, outro: null, subtitle: true, end: false },
  { key: 'recap', name: 'recap', words: 'recap highlights best of week', slots: times(8, 1.5), motion: 'none', quick: true, intro: null, outro: 2, subtitle: false, end: true },
];

function makeTemplate(style: NicheStyle, shape: TemplateShape): Template {
  const card = (seconds: number | null): TemplateCard | null => (seconds === null ? null : { seconds, background: style.background });
  return {
    key: `tpl-${style.niche}-${shape.key}`,
    name: `${style.name} ${shape.name}`,
    shelf: style.shelf,
    niche: style.niche,
    words: `${style.words} ${shape.words}`,
    slots: shape.slots,
    motion: shape.motion,
    filter: style.filter,
    transition: shape.quick ? style.quick : style.transition,
    intro: card(shape.intro),
    outro: card(shape.outro),
    title: style.title,
    subtitle: shape.subtitle ? style.subtitle : null,
    end: shape.end ? style.end : null,
  };
}

export const TEMPLATES: readonly Template[] = NICHE_STYLES.flatMap((style) => TEMPLATE_SHAPES.map((shape) => makeTemplate(style, shape)));

const byKey = new Map(TEMPLATES.map((t) => [t.key, t]));
export const templateByKey = (key: string): Template | null => byKey.get(key) ?? null;

/** The template's length in seconds: intro, slots and outro. */
export const templateSeconds = (t: Template): number =>
  (t.intro?.seconds ?? 0) + t.slots.reduce((a, b) => a + b, 0) + (t.outro?.seconds ?? 0);

/** What a card is found by: its name, shelf, words and "{n} clips {seconds} seconds". */
export const templateSearchText = (t: Template): string =>
  `${t.name} ${t.shelf} ${t.words} ${t.slots.length} clips ${templateSeconds(t)} seconds`;

export const TEMPLATE_PICKS_KEY = 'durira:templates';
export const RECENT_LIMIT = 12;

export interface TemplatePicks {
  readonly favourites: readonly string[];
  readonly recent: readonly string[];
}

export const NO_PICKS: TemplatePicks = { favourites: [], recent: [] };

const known = (keys: unknown): string[] =>
  Array.isArray(keys) ? [...new Set(keys.filter((k): k is string => typeof k === 'string' && byKey.has(k)))] : [];

/** The stored favourites and recent templates; unreadable text reads as none, unknown keys are dropped. */
export function readPicks(text: string | null): TemplatePicks {
  if (text === null) return NO_PICKS;
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value !== 'object' || value === null) return NO_PICKS;
    const record = value as Record<string, unknown>;
    return { favourites: known(record.favourites), recent: known(record.recent).slice(0, RECENT_LIMIT) };
  } catch {
    return NO_PICKS;
  }
}

/** The text to store; null (the key removed) when there is nothing to keep. */
export const writePicks = (picks: TemplatePicks): string | null =>
  picks.favourites.length === 0 && picks.recent.length === 0 ? null : JSON.stringify(picks);

export const usedTemplate = (picks: TemplatePicks, key: string): TemplatePicks =>
  ({ ...picks, recent: [key, ...picks.recent.filter((k) => k !== key)].slice(0, RECENT_LIMIT) });

export const toggleFavourite = (picks: TemplatePicks, key: string): TemplatePicks =>
  ({ ...picks, favourites: picks.favourites.includes(key) ? picks.favourites.filter((k) => k !== key) : [...picks.favourites, key] });

/** The dialog's description of a template. */
export function templateDescription(t: Template): string {
  const n = t.slots.length;
  return `${templateSeconds(t)} seconds, ${n} ${n === 1 ? 'clip' : 'clips'}. Your clips play in the order you pick them; with fewer than ${n}, they are used again. Their own sound is left out.`;
}

/** The line under the clip toggles. */
export const pickedLine = (picked: number, slots: number): string =>
  picked === 0 ? 'Pick the clips in the order they should play.' : `${picked} picked for ${slots} ${slots === 1 ? 'slot' : 'slots'}.`;

export const TEMPLATES_INTRO = 'A whole video from your own clips and words: pick one, then pick the clips and type the words. It goes at the playhead on tracks of its own, every part of it yours to change.';
export const TEMPLATES_SEARCH_HINT = 'Search: travel, birthday, promo…';
export const NO_PROJECT_MEDIA = 'The project has no picture or video yet. Import some in the Media tab, then come back.';
export const NONE_LEFT = 'Pick at least one picture or video for the template.';
export const TEMPLATE_REFUSED = 'The timeline refused the template: see the line under the timeline.';
export const templateAdded = (name: string, from: string, to: string) =>
  `Added ${name} from ${from} to ${to}, on its own tracks. Every part of it can be changed on the timeline.`;
