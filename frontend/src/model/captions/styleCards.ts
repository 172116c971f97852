// The style picker's cards: every offered preset and base style, with its shelf, search words and
// niches; filtering by shelf, niche and query, grouped by shelf in shelf order.

import { BASE_STYLES, FAMILY_LABELS } from './baseStyles';
import { HAND_PRESETS } from './handPresets';
import { GENERATED_PRESETS } from './generatedPresets';
import { PRESET_SHELVES, presetBase } from './presets';

export interface Niche {
  readonly key: string;
  readonly name: string;
  readonly words: string;
}

export const NICHES: readonly Niche[] = [
  ['vlog', 'Vlog', 'daily life lifestyle diary'], ['gaming', 'Gaming', 'games stream esports'], ['podcast', 'Podcast', 'interview talk show'],
  ['education', 'Education', 'lesson tutorial explainer school'], ['business', 'Business', 'corporate company brand marketing'],
  ['faith', 'Faith', 'religion church mosque sermon spiritual'], ['kids', 'Kids', 'children family cartoon'],
  ['news', 'News', 'report headline journalism'], ['sports', 'Sports', 'match highlights athlete'], ['food', 'Food', 'cooking recipe restaurant'],
  ['travel', 'Travel', 'trip holiday adventure nature'], ['fitness', 'Fitness', 'workout gym training health'],
  ['beauty', 'Beauty', 'makeup fashion skincare style'], ['music', 'Music', 'song band concert lyrics'],
  ['real-estate', 'Real estate', 'property home house tour'], ['events', 'Events', 'wedding party birthday celebration'],
  ['seasons', 'Holidays and seasons', 'christmas eid diwali halloween new year summer winter autumn spring'],
].map(([key, name, words]) => ({ key: key!, name: name!, words: words! }));

export interface StyleCard {
  readonly key: string;
  readonly name: string;
  readonly shelf: string;
  readonly blurb: string;
  readonly words: string;
  readonly niches: readonly string[];
  readonly label: string;
  readonly retired: boolean;
}

const SHELF_NICHES: Readonly<Record<string, string>> = { Podcast: 'podcast', Gaming: 'gaming', News: 'news', Vlog: 'vlog', Educational: 'education' };
const NICHE_BY_KEY = new Map(NICHES.map((n) => [n.key, n]));

function buildCards(): StyleCard[] {
  const presets = [...HAND_PRESETS.filter((p) => !p.retired), ...GENERATED_PRESETS, ...HAND_PRESETS.filter((p) => p.retired)];
  const raw = [
    ...presets.map((p) => {
      const niches = p.niches ?? (SHELF_NICHES[p.shelf] === undefined ? [] : [SHELF_NICHES[p.shelf]!]);
      const nicheWords = niches.map((k) => `${NICHE_BY_KEY.get(k)?.name ?? ''} ${NICHE_BY_KEY.get(k)?.words ?? ''}`);
      return { key: p.key, name: p.name, shelf: p.shelf, blurb: p.blurb, words: [p.blurb, p.look.font ?? '', ...nicheWords].join(' '), niches, retired: p.retired };
    }),
    ...BASE_STYLES.map((s) => ({
      key: s.key, name: s.name, shelf: FAMILY_LABELS[s.family] ?? 'Classic', blurb: s.blurb, words: `${s.blurb} ${s.activeEffect}`, niches: [] as string[], retired: s.retired,
    })),
  ];
  const names = new Map<string, number>();
  for (const c of raw) names.set(c.name, (names.get(c.name) ?? 0) + 1);
  return raw.map((c) => ({ ...c, label: names.get(c.name)! > 1 ? `${c.name} (${c.shelf})` : c.name }));
}

export const STYLE_CARDS: readonly StyleCard[] = buildCards();
export const OFFERED_CARDS: readonly StyleCard[] = STYLE_CARDS.filter((c) => !c.retired);
const CARD_BY_KEY = new Map(STYLE_CARDS.map((c) => [c.key, c]));

/** The card of a style key, else the card of its base style. */
export const styleCard = (key: string): StyleCard => CARD_BY_KEY.get(key) ?? CARD_BY_KEY.get(presetBase(key))!;

export const ALL = 'All';
export const PICKER_SHELVES: readonly string[] = [
  ALL, ...PRESET_SHELVES, ...Object.values(FAMILY_LABELS).filter((l) => !(PRESET_SHELVES as readonly string[]).includes(l)),
];

export function cardMatches(card: StyleCard, shelf: string, niche: string, query: string): boolean {
  if (shelf !== ALL && card.shelf !== shelf) return false;
  if (niche !== '' && !card.niches.includes(niche)) return false;
  const text = `${card.name} ${card.shelf} ${card.words}`.toLowerCase();
  return query.toLowerCase().split(/\s+/).filter((w) => w !== '').every((w) => text.includes(w));
}

/** The offered cards that match, grouped by shelf in shelf order under "All", else in one group. */
export function filterCards(shelf: string, niche: string, query: string): StyleCard[] {
  const matched = OFFERED_CARDS.filter((c) => cardMatches(c, shelf, niche, query));
  if (shelf !== ALL) return matched;
  const order = new Map(PICKER_SHELVES.map((s, i) => [s, i]));
  return matched.map((c, i) => [c, i] as const).sort((a, b) => (order.get(a[0].shelf) ?? 99) - (order.get(b[0].shelf) ?? 99) || a[1] - b[1]).map(([c]) => c);
}

export const PAGE = 72;
