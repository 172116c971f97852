// The inspector's shared rules: which tabs a clip has, its title, and how a typed number commits.

import type { Clip, MediaRef, ProjectDocument } from '../document/project';
import { displayName } from '../media/cacheRules';
import { effectByKey } from '../render/effectCatalogue';

export type InspectorTab = 'clip' | 'look' | 'motion' | 'sound';

export const TAB_LABELS: Readonly<Record<InspectorTab, string>> = { clip: 'Clip', look: 'Look', motion: 'Motion', sound: 'Sound' };

/** The tabs of a clip, in order; a generator clip has the Clip tab alone and no tab bar. */
export function tabsOf(clip: Clip): InspectorTab[] {
  switch (clip.kind) {
    case 'media':
      return clip.stream === 'audio' ? ['clip', 'sound'] : ['clip', 'look', 'motion'];
    case 'text':
    case 'adjustment':
      return ['clip', 'look'];
    case 'shape':
    case 'caption':
    case 'compound':
      return ['clip', 'look', 'motion'];
    case 'generator':
      return ['clip'];
  }
}

/** The remembered tab when the clip has it, else Clip. */
export const shownTab = (remembered: InspectorTab, tabs: readonly InspectorTab[]): InspectorTab => (tabs.includes(remembered) ? remembered : 'clip');

/** A shape clip drawn by a background effect. */
export const isBackgroundClip = (clip: Clip): boolean =>
  clip.kind === 'shape' && clip.effects.some((e) => effectByKey(e.type)?.category === 'Background');

const named = (name: string | null, fallback: string) => (name !== null && name.trim() !== '' ? name : fallback);

/** The title over the Clip tab. */
export function clipTitle(clip: Clip, project: Pick<ProjectDocument, 'media' | 'sequences'>): string {
  switch (clip.kind) {
    case 'media':
      return mediaName(project.media.find((m) => m.id === clip.mediaId)) ?? 'Media';
    case 'text':
      return named(clip.text, 'Text');
    case 'caption':
      return named(clip.text, 'Captions');
    case 'compound':
      return named(clip.name, named(project.sequences.find((s) => s.id === clip.sequenceId)?.name ?? null, 'Compound clip'));
    case 'adjustment':
      return named(clip.name, 'Adjustment layer');
    case 'shape':
      return named(clip.name, isBackgroundClip(clip) ? 'Background' : 'Shape');
    default:
      return clip.kind;
  }
}

/** A media item's shown name. */
export const mediaName = (media: MediaRef | undefined): string | null => (media === undefined ? null : displayName(media.path) || null);

export interface NumberRule {
  readonly min: number;
  readonly max: number;
  readonly decimals: number;
  /** Only whole numbers from the minimum up: anything else reverts; the maximum still clamps. */
  readonly whole?: boolean;
}

const roundTo = (n: number, decimals: number) => {
  const f = 10 ** decimals;
  return Math.round(n * f) / f;
};

/** A number as its field shows it. */
export const shownNumber = (value: number, rule: NumberRule): string => roundTo(value, rule.decimals).toFixed(rule.decimals);

/**
 * What a typed entry commits: null (the field reverts) for an empty or non-numeric entry and for a
 * value equal to the shown one at the field's precision; else the value clamped to the range.
 */
export function commitNumber(text: string, rule: NumberRule, shown: number): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const typed = Number(trimmed);
  if (!Number.isFinite(typed) || (rule.whole === true && (!Number.isInteger(typed) || typed < rule.min))) return null;
  const value = roundTo(Math.min(rule.max, Math.max(rule.min, typed)), rule.decimals);
  return value === roundTo(shown, rule.decimals) ? null : value;
}
