// The whiteboard's cast: 33 figure presets, the roles they play, and figure names
// "cast:" + preset + "." + pose + "." + mood + "." + facing.

export const POSES = [
  'stand', 'point', 'present', 'think', 'wave', 'cheer', 'shrug', 'worried', 'idea', 'hips', 'crossed', 'walk', 'hold', 'talk', 'thumbsup',
  'clap', 'facepalm', 'slump', 'phone', 'call', 'read', 'carry', 'coffee', 'megaphone', 'magnify', 'clipboard', 'run', 'jump', 'sit', 'type',
] as const;
export const MOODS = ['neutral', 'happy', 'joy', 'sad', 'worried', 'surprised', 'angry', 'thinking', 'confident'] as const;
export const FACINGS = ['right', 'left'] as const;

export type Pose = (typeof POSES)[number];
export type Mood = (typeof MOODS)[number];
export type Facing = (typeof FACINGS)[number];

export interface Preset {
  readonly key: string;
  readonly label: string;
  readonly build: 'adult' | 'child' | 'teen' | 'elder';
  readonly frame: 'm' | 'f';
  readonly skin: string;
  readonly hair: string;
  readonly hairMat: string;
  readonly top: string;
  readonly topMat: string;
  readonly top2Mat: string;
  readonly bottom: string;
  readonly bottomMat: string;
  readonly glasses: boolean;
  readonly beard: string;
  readonly tie: boolean;
  readonly hat: string;
  readonly hatMat: string;
  readonly extra: string;
  readonly body: 'regular' | 'slim' | 'broad';
}

const DEFAULTS: Omit<Preset, 'key' | 'label'> = {
  build: 'adult', frame: 'm', skin: 'skin_2', hair: 'short', hairMat: 'hair_brown', top: 'tee', topMat: 'garment', top2Mat: 'garment2',
  bottom: 'pants', bottomMat: 'trouser', glasses: false, beard: 'none', tie: false, hat: 'none', hatMat: 'garment', extra: 'none', body: 'regular',
};

// Each preset lists only what differs from the defaults above.
const PRESET_TABLE: [string, string, Partial<Preset>][] = [
  ['man', 'Man', {}],
  ['woman', 'Woman', { frame: 'f', hair: 'long', hairMat: 'hair_dark', topMat: 'garment_coral', extra: 'earrings' }],
  ['man_suit', 'Businessman', { skin: 'skin_1', hair: 'side', hairMat: 'hair_dark', top: 'blazer', topMat: 'shirt_white', top2Mat: 'garment_navy', bottomMat: 'trouser_dark', tie: true }],
  ['woman_pro', 'Businesswoman', { frame: 'f', skin: 'skin_3', hair: 'bob', hairMat: 'hair_black', top: 'blazer', topMat: 'shirt_white', top2Mat: 'garment_teal', bottom: 'skirt', bottomMat: 'trouser_dark' }],
  ['man_beard', 'Man with beard', { skin: 'skin_4', hair: 'quiff', hairMat: 'hair_black', top: 'shirt', topMat: 'garment_green', beard: 'full', body: 'broad' }],
  ['woman_curly', 'Woman with curls', { frame: 'f', skin: 'skin_5', hair: 'afro', hairMat: 'hair_black', topMat: 'garment_yellow', extra: 'earrings' }],
  ['hijabi', 'Woman in hijab', { frame: 'f', skin: 'skin_3', hair: 'hijab', hairMat: 'garment_plum', top: 'dress', topMat: 'garment_navy', bottom: 'skirt', bottomMat: 'garment_navy' }],
  ['doctor', 'Doctor', { skin: 'skin_3', hairMat: 'hair_dark', top: 'coat', topMat: 'garment_teal', top2Mat: 'coat_white', glasses: true, extra: 'stethoscope' }],
  ['teacher', 'Teacher', { frame: 'f', skin: 'skin_1', hair: 'bun', hairMat: 'hair_red', top: 'sweater', topMat: 'garment_plum', bottom: 'skirt', glasses: true }],
  ['student', 'Student', { build: 'teen', skin: 'skin_4', hair: 'curly', hairMat: 'hair_black', top: 'hoodie', topMat: 'garment_red', extra: 'backpack' }],
  ['worker', 'Worker', { top: 'vest', top2Mat: 'warm', beard: 'stubble', hat: 'hardhat', hatMat: 'gold' }],
  ['boy', 'Boy', { build: 'child', hair: 'quiff', topMat: 'garment_yellow', bottom: 'shorts', bottomMat: 'garment' }],
  ['girl', 'Girl', { build: 'child', frame: 'f', skin: 'skin_4', hair: 'ponytail', hairMat: 'hair_black', top: 'dress', topMat: 'garment_purple', bottom: 'skirt', bottomMat: 'garment_purple' }],
  ['grandpa', 'Older man', { build: 'elder', skin: 'skin_1', hair: 'bald', hairMat: 'hair_grey', top: 'sweater', topMat: 'wood', glasses: true, beard: 'moustache' }],
  ['grandma', 'Older woman', { build: 'elder', frame: 'f', skin: 'skin_3', hair: 'bun', hairMat: 'hair_grey', top: 'sweater', topMat: 'garment_teal', bottom: 'skirt', glasses: true }],
  ['nurse', 'Nurse', { frame: 'f', skin: 'skin_4', hair: 'bun', hairMat: 'hair_dark', top: 'scrubs', topMat: 'garment_teal', bottomMat: 'garment_teal', extra: 'badge' }],
  ['chef', 'Chef', { skin: 'skin_3', hairMat: 'hair_black', top: 'chef', topMat: 'coat_white', bottomMat: 'trouser_dark', beard: 'moustache', hat: 'toque', hatMat: 'coat_white' }],
  ['scientist', 'Scientist', { frame: 'f', hair: 'ponytail', hairMat: 'hair_red', top: 'coat', topMat: 'garment_purple', top2Mat: 'coat_white', glasses: true }],
  ['police', 'Police officer', { skin: 'skin_5', hair: 'buzz', hairMat: 'hair_black', top: 'uniform', topMat: 'garment_navy', bottomMat: 'trouser_dark', hat: 'police', hatMat: 'garment_navy', extra: 'badge', body: 'broad' }],
  ['farmer', 'Farmer', { skin: 'skin_3', top: 'overalls', topMat: 'garment_red', top2Mat: 'garment_navy', bottomMat: 'garment_navy', beard: 'stubble', hat: 'straw', hatMat: 'gold' }],
  ['athlete', 'Athlete', { frame: 'f', skin: 'skin_5', hair: 'ponytail', hairMat: 'hair_black', top: 'jersey', topMat: 'garment_red', bottom: 'shorts', bottomMat: 'trouser_dark', extra: 'headband', body: 'slim' }],
  ['programmer', 'Programmer', { skin: 'skin_1', hair: 'side', hairMat: 'hair_blonde', top: 'hoodie', topMat: 'garment_navy', glasses: true, beard: 'stubble', extra: 'headphones' }],
  ['desi_woman', 'Woman in kameez', { frame: 'f', skin: 'skin_4', hair: 'long', hairMat: 'hair_black', top: 'kurta', topMat: 'garment_coral', top2Mat: 'garment_yellow', bottom: 'shalwar', bottomMat: 'garment_yellow', extra: 'dupatta' }],
  ['desi_man', 'Man in kurta', { skin: 'skin_4', hair: 'side', hairMat: 'hair_black', top: 'kurta', topMat: 'shirt_white', bottom: 'shalwar', bottomMat: 'shirt_white', beard: 'stubble' }],
  ['arab_man', 'Man in thobe', { skin: 'skin_3', hairMat: 'hair_black', top: 'thobe', topMat: 'shirt_white', bottomMat: 'shirt_white', beard: 'full', hat: 'ghutra', hatMat: 'shirt_white' }],
  ['asian_woman', 'Woman with a bob', { frame: 'f', skin: 'skin_1', hair: 'bob', hairMat: 'hair_black', top: 'shirt', topMat: 'garment_yellow', bottom: 'skirt', bottomMat: 'trouser_dark' }],
  ['asian_man', 'Young man', { skin: 'skin_1', hair: 'side', hairMat: 'hair_black', top: 'polo', topMat: 'garment_teal', glasses: true, body: 'slim' }],
  ['african_woman', 'Woman with a puff', { frame: 'f', skin: 'skin_5', hair: 'curly', hairMat: 'hair_black', top: 'dress', topMat: 'garment_green', bottom: 'skirt', bottomMat: 'garment_green', extra: 'earrings' }],
  ['latino_man', 'Man with a moustache', { skin: 'skin_3', hair: 'quiff', hairMat: 'hair_dark', top: 'polo', topMat: 'garment_red', beard: 'moustache' }],
  ['teen_girl', 'Teenage girl', { build: 'teen', frame: 'f', hair: 'ponytail', hairMat: 'hair_blonde', top: 'hoodie', topMat: 'garment_purple' }],
  ['teen_boy', 'Teenage boy', { build: 'teen', skin: 'skin_5', hair: 'curly', hairMat: 'hair_black', topMat: 'garment_green', hat: 'cap', hatMat: 'garment_red', extra: 'backpack' }],
  ['lawyer', 'Lawyer', { hair: 'side', hairMat: 'hair_grey', top: 'blazer', topMat: 'shirt_white', top2Mat: 'trouser_dark', bottomMat: 'trouser_dark', glasses: true, beard: 'goatee', tie: true }],
  ['artist', 'Artist', { frame: 'f', hair: 'wavy', hairMat: 'hair_red', top: 'sweater', topMat: 'garment_yellow', hat: 'beret', hatMat: 'garment_red' }],
];

export const PRESETS: Readonly<Record<string, Preset>> = Object.fromEntries(
  PRESET_TABLE.map(([key, label, fields]) => [key, { ...DEFAULTS, ...fields, key, label }]),
);

export const ROLES = ['host', 'friend', 'expert', 'boss', 'customer', 'kid', 'elder', 'partner', 'coworker', 'teen', 'stranger'] as const;
export type Role = (typeof ROLES)[number];

const DEFAULT_CAST: Readonly<Record<Role, string>> = {
  host: 'woman', friend: 'man', expert: 'woman_pro', boss: 'man_suit', customer: 'woman_curly', kid: 'boy',
  elder: 'grandpa', partner: 'man_beard', coworker: 'asian_woman', teen: 'teen_girl', stranger: 'latino_man',
};

const isPreset = (key: unknown): key is string => typeof key === 'string' && Object.hasOwn(PRESETS, key);

/** Who plays each role: the defaults (some swapped for an odd seed), then the look's own pairs. */
export function castOf(pairs: readonly (readonly [string, string])[], seed: number): Record<Role, Preset> {
  const keys: Record<string, string> = { ...DEFAULT_CAST };
  if (Math.abs(Math.trunc(seed)) % 2 === 1) Object.assign(keys, { host: 'man', friend: 'woman', partner: 'african_woman' });
  for (const [role, preset] of pairs) {
    if ((ROLES as readonly string[]).includes(role) && isPreset(preset)) keys[role] = preset;
  }
  return Object.fromEntries(ROLES.map((role) => [role, PRESETS[keys[role]]])) as Record<Role, Preset>;
}

/** The planner's cast line: "host = woman; friend = man; …" for the roles the cast names, in role order. */
export function castLine(cast: Partial<Record<string, Preset>>): string {
  return ROLES.filter((role) => cast[role]).map((role) => `${role} = ${(cast[role] as Preset).label.toLowerCase()}`).join('; ');
}

const pick = <T extends string>(list: readonly T[], value: string | undefined, fallback: T): T => (list.includes(value as T) ? (value as T) : fallback);

/** The figure name of a preset in a pose, mood and facing, unknown parts replaced by their defaults. */
export function castName(preset: string, pose?: string, mood?: string, facing?: string): string {
  const p = isPreset(preset) ? preset : 'man';
  return `cast:${p}.${pick(POSES, pose, 'stand')}.${pick(MOODS, mood, 'neutral')}.${pick(FACINGS, facing, 'right')}`;
}

/** [preset, pose, mood, facing] of a figure name, or nothing when it names no preset. */
export function readCastName(name: unknown): [string, Pose, Mood, Facing] | null {
  if (typeof name !== 'string') return null;
  const text = name.trim().toLowerCase();
  if (!text.startsWith('cast:')) return null;
  const [preset, pose, mood, facing] = text.slice(5).split('.');
  if (!isPreset(preset)) return null;
  return [preset, pick(POSES, pose, 'stand'), pick(MOODS, mood, 'neutral'), pick(FACINGS, facing, 'right')];
}

export function withMood(name: string, mood: string): string {
  const parts = readCastName(name);
  return parts ? castName(parts[0], parts[1], mood, parts[3]) : name;
}

export function withFacing(name: string, facing: string, pose?: string): string {
  const parts = readCastName(name);
  return parts ? castName(parts[0], pose ?? parts[1], parts[2], facing) : name;
}

// Sway amplitudes in degrees: near arm shoulder and elbow, far arm shoulder and elbow, head tilt.
export const SWAY: Readonly<Partial<Record<Pose, readonly [number, number, number, number, number]>>> = {
  wave: [6, 26, 0, 0, 3], talk: [10, 14, 0, 0, 3], present: [6, 10, 0, 0, 2], point: [3, 6, 0, 0, 2], cheer: [10, 8, 10, 8, 2],
  clap: [0, 0, 0, 0, 0], thumbsup: [4, 8, 0, 0, 3], idea: [4, 6, 0, 0, 3], shrug: [5, 6, 5, 6, 4], megaphone: [3, 3, 0, 0, 2],
  stand: [2, 2, 2, 2, 2], think: [0, 0, 0, 0, 4], worried: [2, 3, 2, 3, 3], phone: [0, 0, 0, 0, 3], call: [0, 0, 0, 0, 4],
  walk: [14, 6, 14, 6, 2], run: [22, 8, 22, 8, 2], jump: [12, 6, 12, 6, 2], read: [0, 0, 0, 0, 3], type: [3, 4, 3, 4, 2],
  hips: [0, 0, 0, 0, 3], crossed: [0, 0, 0, 0, 3],
};

/** Whether a pose moves on the board: any of its sway amplitudes above 0.1 degrees. */
export function poseSways(pose: string): boolean {
  const sway = SWAY[pose as Pose];
  return !!sway && sway.some((a) => a > 0.1);
}
