// The whiteboard's drawing library: which drawing a name means at draw time (a built-in drawing, a
// Tabler pictogram, a cast figure, or a made-up "gen:" name matched to one of those), and the lookups.
import { PySequenceMatcher } from '../../py';
import { artDrawing } from './art';
import { figureFills, figureRegions, figureSvg } from './figure';
import { type BuiltInDrawing, ICONS } from './icons';
import { TablerSet } from './tabler';

// The built-in sets: people and scenes in a 1000 box, objects in a 100 box.
export const ART_NAMES = [
  'audience', 'businesswoman', 'chart-up', 'checklist', 'child', 'clock-person', 'couple', 'doctor', 'document-stack', 'engineer', 'family',
  'globe-connect', 'growth-arrow', 'handshake', 'idea-person', 'laptop-open', 'man-presenting', 'man-suit', 'man-tie-pointing', 'meeting',
  'person-celebrating', 'person-confused', 'person-desk', 'person-happy', 'person-pointing', 'person-presenting', 'person-standing',
  'person-thinking', 'person-walking', 'person-waving', 'person-worried', 'phone-hand', 'presenter', 'queue', 'shield-check', 'speech-pair',
  'student', 'target-arrow', 'teacher-presenting', 'teacher-standing', 'team', 'woman-happy', 'woman-pointing', 'woman-presenting',
  'woman-standing', 'worker',
];

export const ICON_NAMES = [
  'apple', 'atom', 'baby', 'bank', 'bar-chart', 'battery', 'bed', 'bell', 'bicycle', 'book', 'bottle', 'bowl', 'brain', 'briefcase', 'building',
  'bus', 'cake', 'calendar', 'camera', 'candle', 'car', 'carrot', 'cart', 'cash', 'check', 'chef-hat', 'chip', 'clock', 'cloud', 'coffee',
  'coin', 'compass', 'cross', 'crown', 'cutlery', 'decline', 'dna', 'document', 'drop', 'dumbbell', 'egg', 'email', 'exclamation', 'factory',
  'fire', 'flag', 'flask', 'folder', 'footprints', 'gear', 'gift', 'globe', 'graduation-cap', 'growth', 'hammer', 'headphones', 'heart',
  'hourglass', 'house', 'idea-spark', 'key', 'lamp', 'laptop', 'leaf', 'lightbulb', 'lock', 'magnifier', 'map-pin', 'medal', 'megaphone',
  'microscope', 'money-bag', 'monitor', 'moon', 'mosque', 'mountain', 'music', 'pan', 'passport', 'people', 'percent', 'person', 'phone',
  'pie-chart', 'pizza', 'plane', 'planet', 'pulse', 'question', 'recycle', 'robot', 'rocket', 'scale', 'scroll', 'shield', 'ship', 'sneaker',
  'sofa', 'speech', 'star', 'stopwatch', 'stroller', 'suitcase', 'sun', 'target', 'teacher', 'teddy', 'telescope', 'tent', 'thumbs-up',
  'ticket', 'train', 'tree', 'trophy', 'umbrella', 'wallet', 'wifi',
];

/** Every library name, sorted. */
export const LIBRARY_NAMES: readonly string[] = [...new Set([...ART_NAMES, ...ICON_NAMES])].sort();
const LIBRARY = new Set(LIBRARY_NAMES);

export const GROUP_NAMES = new Set(['team', 'family', 'audience', 'queue', 'meeting', 'couple']);
export const PRESENTING_NAMES = new Set([
  'person-presenting', 'woman-presenting', 'man-presenting', 'teacher-presenting', 'person-pointing', 'woman-pointing', 'man-tie-pointing', 'presenter',
]);

export const SYNONYMS: Readonly<Record<string, string>> = {
  ai: 'robot', airplane: 'plane', astronomy: 'telescope', award: 'trophy', 'bar-graph': 'bar-chart', bedroom: 'bed', bike: 'bicycle',
  boat: 'ship', boy: 'child', breakfast: 'egg', bulb: 'lightbulb', camping: 'tent', chef: 'chef-hat', clue: 'magnifier', coins: 'coin',
  computer: 'laptop', cooking: 'pan', couch: 'sofa', cpu: 'chip', cup: 'coffee', cycling: 'bicycle', dinner: 'cutlery', dollar: 'cash',
  dollars: 'cash', door: 'house', exercise: 'dumbbell', face: 'person', flame: 'fire', flight: 'plane', footprint: 'footprints', forest: 'tree',
  fruit: 'apple', gene: 'dna', genetics: 'dna', girl: 'child', goal: 'target', graph: 'chart-up', gym: 'dumbbell', head: 'person',
  heartbeat: 'pulse', hiking: 'mountain', holiday: 'suitcase', home: 'house', hydration: 'bottle', idea: 'idea-spark', infant: 'baby',
  kid: 'child', king: 'crown', lab: 'microscope', letter: 'email', 'living-room': 'sofa', luggage: 'suitcase', mail: 'email',
  man: 'person-standing', meal: 'bowl', medal: 'medal', mobile: 'phone', money: 'cash', music: 'music', nature: 'leaf', navigation: 'compass',
  newborn: 'baby', night: 'moon', notebook: 'document', office: 'building', paper: 'document', pc: 'monitor', plant: 'tree', prize: 'trophy',
  processor: 'chip', queen: 'crown', railway: 'train', rain: 'drop', recipe: 'bowl', report: 'document', restaurant: 'cutlery',
  running: 'sneaker', sailing: 'ship', saturn: 'planet', science: 'microscope', screen: 'monitor', shoe: 'sneaker', sleep: 'bed',
  smartphone: 'phone', soup: 'bowl', space: 'planet', tea: 'coffee', timer: 'clock', toddler: 'baby', toy: 'teddy', transport: 'bus',
  trip: 'suitcase', vacation: 'suitcase', vegetable: 'carrot', vehicle: 'car', watch: 'clock', water: 'drop', weights: 'dumbbell',
  window: 'house', woman: 'woman-standing', workout: 'dumbbell',
};

/** The Tabler set every lookup uses; it stays empty until its asset has been read. */
export const tablerSet = new TablerSet();

const synonym = (word: string): string | undefined => (Object.hasOwn(SYNONYMS, word) ? SYNONYMS[word] : undefined);

/** The name a drawing is looked up under. */
export function drawingName(name: unknown): string {
  if (typeof name !== 'string') return '';
  const n = name.trim().toLowerCase();
  if (!n.startsWith('gen:')) return n;
  const slug = n.slice(4).replace(/[_\s]/g, '-');
  const bare = slug.endsWith('s') ? slug.slice(0, -1) : slug;
  for (const candidate of [slug, synonym(slug), bare, synonym(bare)]) {
    if (candidate && LIBRARY.has(candidate)) return candidate;
  }
  const tabler = tablerSet.resolve(slug.replace(/-/g, ' '));
  if (tabler) return tabler;
  let best: string | null = null;
  let bestRatio = 0;
  for (const candidate of LIBRARY_NAMES) {
    const ratio = new PySequenceMatcher(slug, candidate).ratio();
    // Names are walked in code-point order, so on equal ratios the later name wins.
    if (ratio >= bestRatio) {
      bestRatio = ratio;
      best = candidate;
    }
  }
  return best !== null && bestRatio >= 0.84 ? best : n;
}

export interface DrawingOptions {
  readonly eyes?: 'open' | 'closed';
  readonly phase?: number;
}

// The built-in objects by library name; the scenes are looked up before them.
const OBJECTS = new Map<string, BuiltInDrawing>(Object.entries(ICONS).filter(([name]) => LIBRARY.has(name)));
const builtIn = (name: string): BuiltInDrawing | null => artDrawing(name) ?? OBJECTS.get(name) ?? null;

/** The SVG text of a named drawing, or nothing. */
export function drawingSvg(name: unknown, options: DrawingOptions = {}): string | null {
  const n = drawingName(name);
  if (n.startsWith('cast:')) return figureSvg(n, options.eyes, options.phase);
  if (n.startsWith('tb:')) return tablerSet.svg(n);
  return builtIn(n)?.svg ?? null;
}

/** The fill hints of a named drawing, or nothing. */
export function drawingFills(name: unknown, options: DrawingOptions = {}): (readonly (number | string)[])[] | null {
  const n = drawingName(name);
  if (n.startsWith('cast:')) return figureFills(n, options.eyes, options.phase);
  if (n.startsWith('tb:')) return tablerSet.fills(n);
  const d = builtIn(n);
  return d ? d.fills.map((f) => [...f]) : null;
}

/** The coloured regions of a cast figure; other drawings have none. */
export function drawingRegions(name: unknown, options: DrawingOptions = {}): [string, [number, number][]][] | null {
  const n = drawingName(name);
  return n.startsWith('cast:') ? figureRegions(n, options.eyes, options.phase) : null;
}
