// The caption preset catalogue: hand-made and generated presets, looked up by key (retired ones
// included) and offered in order.

import type { CaptionStyle } from '../document/project';
import { isBaseStyle } from './baseStyles';
import { GENERATED_PRESETS } from './generatedPresets';
import { HAND_PRESETS, type CaptionPreset } from './handPresets';

export { PRESET_SHELVES, type CaptionPreset } from './handPresets';

export const ALL_PRESETS: readonly CaptionPreset[] = [...HAND_PRESETS, ...GENERATED_PRESETS];
const BY_KEY = new Map(ALL_PRESETS.map((p) => [p.key, p]));

export const presetByKey = (key: string): CaptionPreset | undefined => BY_KEY.get(key);

/** The offered presets: hand-made ones not retired, then every generated one. */
export const OFFERED_PRESETS: readonly CaptionPreset[] = [...HAND_PRESETS.filter((p) => !p.retired), ...GENERATED_PRESETS];

/** The look a key stands for; all null for a base style or an unknown key. */
export const presetLook = (key: string): Partial<CaptionStyle> => BY_KEY.get(key)?.look ?? {};

/** The base style of a key: the preset's, the key itself when it names a base style, else "highlight". */
export const presetBase = (key: string): string => BY_KEY.get(key)?.base ?? (isBaseStyle(key) ? key : 'highlight');
