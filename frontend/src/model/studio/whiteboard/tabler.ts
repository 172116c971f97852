// The Tabler pictogram set of the whiteboard: lookups by "tb:" name, a word search over names and tags,
// and resolving free text (a phrase, a name or a search) to one pictogram.
import { TABLER_PHRASES } from './tablerPhrases';

export interface TablerIcon {
  readonly c: string;
  readonly p: readonly (readonly number[])[];
  readonly f?: readonly (readonly [number, number, string])[];
  readonly t: readonly string[];
  readonly v?: 1;
}

export interface TablerAsset {
  readonly icons: Readonly<Record<string, TablerIcon>>;
  readonly source: string;
  readonly viewbox: number;
}

const STOP_WORDS = new Set(
  ('a an the of for and or to in on with your our my his her their this that some any icon drawing picture image symbol illustration ' +
    'sketch doodle simple small big large little old new cartoon hand drawn').split(' '),
);

const EXPANSIONS: Readonly<Record<string, readonly string[]>> = {
  money: ['cash', 'coin', 'currency'], savings: ['pig', 'saving'], phone: ['mobile', 'device'], computer: ['desktop', 'device', 'laptop'],
  doctor: ['stethoscope', 'medical'], nurse: ['nurse', 'medical'], health: ['heartbeat', 'medical'], medical: ['medical', 'cross'],
  sports: ['ball', 'sport'], sport: ['ball', 'sport'], kitchen: ['cooker', 'kitchen'], office: ['building', 'briefcase'], idea: ['bulb'],
  ideas: ['bulb'], time: ['clock'], date: ['calendar'], chart: ['chart'], graph: ['chart', 'graph'], data: ['database', 'chart'],
  people: ['users'], person: ['user'], team: ['users'], car: ['car'], vehicle: ['car'], building: ['building'], flat: ['building'],
  apartment: ['building'], house: ['home'],
};

/** The singular of an English word, by the whiteboard's simple rules. */
export function singular(word: string): string {
  if (word.length <= 3 || /(ss|us|is)$/.test(word)) return word;
  if (word.endsWith('ies')) return `${word.slice(0, -3)}y`;
  if (/(ches|shes|xes|sses)$/.test(word)) return word.slice(0, -2);
  return word.endsWith('s') ? word.slice(0, -1) : word;
}

const queryWords = (text: string): string[] => text.toLowerCase().split(/[^\p{L}\p{N}]+/u).filter((w) => w !== '' && !STOP_WORDS.has(w));
const tagWords = (tag: string): string[] => tag.toLowerCase().split(/[^a-z0-9]+/).filter((w) => w !== '' && !STOP_WORDS.has(w));
const round3 = (v: number): number => Math.round(v * 1000) / 1000;

interface IndexEntry {
  readonly name: string;
  readonly parts: readonly string[];
  readonly nameWords: ReadonlySet<string>;
  readonly tagWords: ReadonlySet<string>;
  readonly variant: boolean;
}

export class TablerSet {
  private icons: Readonly<Record<string, TablerIcon>> = {};
  private sorted: string[] = [];
  private index: { entries: IndexEntry[]; idf: Map<string, number> } | null = null;

  /** Fills the set from its asset; anything unreadable leaves it empty. */
  fill(asset: unknown): void {
    const icons = (asset as TablerAsset | null)?.icons;
    this.icons = icons && typeof icons === 'object' ? icons : {};
    this.sorted = Object.keys(this.icons).filter((n) => Array.isArray(this.icons[n]?.p)).sort();
    this.index = null;
  }

  get size(): number {
    return this.sorted.length;
  }

  names(): string[] {
    return this.sorted.map((n) => `tb:${n}`);
  }

  private icon(name: unknown): TablerIcon | undefined {
    if (typeof name !== 'string') return undefined;
    const key = name.trim().toLowerCase();
    if (!key.startsWith('tb:')) return undefined;
    const bare = key.slice(3);
    return Object.hasOwn(this.icons, bare) && Array.isArray(this.icons[bare].p) ? this.icons[bare] : undefined;
  }

  has(name: unknown): boolean {
    return this.icon(name) !== undefined;
  }

  category(name: unknown): string | null {
    return this.icon(name)?.c ?? null;
  }

  /** The icon's polylines as SVG text in the 1000 box, or nothing when it has none to draw. */
  svg(name: unknown): string | null {
    const icon = this.icon(name);
    if (!icon) return null;
    const lines = icon.p
      .filter((p) => Array.isArray(p) && p.length >= 4 && p.every(Number.isFinite))
      .map((p) => `<polyline points="${p.slice(0, p.length - (p.length % 2)).join(' ')}"/>`);
    if (lines.length === 0) return null;
    return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000" fill="none" stroke="currentColor">${lines.join('')}</svg>`;
  }

  fills(name: unknown): [number, number, string][] | null {
    const icon = this.icon(name);
    if (!icon) return null;
    return (icon.f ?? []).map((f) => [f[0], f[1], f[2]]);
  }

  private built() {
    if (this.index) return this.index;
    const entries: IndexEntry[] = [];
    const counts = new Map<string, number>();
    for (const name of this.sorted) {
      const parts = name.split('-');
      const nameWords = new Set(parts.flatMap((w) => [w, singular(w)]));
      const tags = new Set((this.icons[name].t ?? []).flatMap((t) => tagWords(String(t))).flatMap((w) => [w, singular(w)]));
      entries.push({ name, parts, nameWords, tagWords: tags, variant: this.icons[name].v === 1 });
      for (const w of new Set([...nameWords, ...tags])) counts.set(w, (counts.get(w) ?? 0) + 1);
    }
    const n = Math.max(1, entries.length);
    const idf = new Map([...counts].map(([w, c]) => [w, Math.log(1 + n / c)]));
    this.index = { entries, idf };
    return this.index;
  }

  /** The best matching pictograms of a query: ["tb:" + name, score] pairs, best first. */
  search(query: unknown, count = 5): [string, number][] {
    if (typeof query !== 'string' || this.size === 0) return [];
    const words = queryWords(query);
    if (words.length === 0) return [];
    const { entries, idf } = this.built();
    const variants = words.map((w) => {
      const own = new Map<string, number>([[w, 1], [singular(w), 1]]);
      for (const base of [w, singular(w)]) for (const e of EXPANSIONS[base] ?? []) if (!own.has(e)) own.set(e, 0.8);
      return own;
    });
    const vocabulary = new Set(variants.flatMap((v) => [...v.keys()]));
    const weights = words.map((_, i) => (i === words.length - 1 ? 1.4 : 1));
    const joined = [words.join('-'), words.map(singular).join('-')];
    const scored: [string, number][] = [];
    for (const e of entries) {
      let score = 0;
      let matched = 0;
      let nameHit = false;
      variants.forEach((vs, i) => {
        let best = 0;
        for (const [v, weight] of vs) {
          const f = idf.get(v) ?? 0;
          if (e.nameWords.has(v)) {
            const s = 3 * f * weight;
            if (s > best) best = s;
            if (weight === 1) nameHit = true;
          }
          if (e.tagWords.has(v)) best = Math.max(best, 1.1 * f * weight);
        }
        if (best > 0) matched++;
        score += weights[i] * best;
      });
      if (score === 0) continue;
      score *= 0.45 + (0.55 * matched) / words.length;
      if (joined.includes(e.name)) score += 12;
      score -= 0.9 * e.parts.filter((p) => !vocabulary.has(p)).length;
      if (e.variant) score *= 0.8;
      if (!nameHit) score *= 0.7;
      if (e.parts.length > 1 && !vocabulary.has(e.parts[0]) && ![...vocabulary].some((v) => singular(v) === e.parts[0])) score *= 0.3;
      scored.push([e.name, score]);
    }
    scored.sort((a, b) => b[1] - a[1] || a[0].length - b[0].length || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
    return scored.slice(0, Math.max(0, count)).map(([n, s]) => [`tb:${n}`, round3(s)]);
  }

  /** One pictogram for free text: a known "tb:" name, a phrase, an icon name, or a strong search result. */
  resolve(text: unknown): string | null {
    if (typeof text !== 'string') return null;
    const t = text.trim().toLowerCase();
    if (t === '') return null;
    if (t.startsWith('tb:')) return this.has(t) ? t : null;
    if (this.size === 0) return null;
    const words = queryWords(t);
    for (const phrase of [words.join(' '), words.map(singular).join(' ')]) {
      const icon = Object.hasOwn(TABLER_PHRASES, phrase) ? TABLER_PHRASES[phrase] : undefined;
      if (icon && this.has(`tb:${icon}`)) return `tb:${icon}`;
    }
    const dashed = t.replace(/ /g, '-');
    if (this.has(`tb:${dashed}`)) return `tb:${dashed}`;
    const [best] = this.search(t, 1);
    return best && best[1] >= 9 ? best[0] : null;
  }

  /** Other pictograms like a known one. */
  alternatives(name: unknown, count = 4): string[] {
    if (!this.has(name)) return [];
    const key = (name as string).trim().toLowerCase();
    return this.search(key.slice(3).split('-').join(' '), count + 1)
      .map(([n]) => n)
      .filter((n) => n !== key)
      .slice(0, count);
  }
}
