// Animation and transition catalogues.

export * from './curves';
export * from './textAnimations';
export * from './clipAnimations';
export * from './transitions';

import type { ClipCommon } from '../document/project';
import { clipAnimationLook, type ClipLook } from './clipAnimations';
import { hash01 } from './curves';
import { TEXT_ANIMATIONS } from './textAnimations';
import type { EdgeLook, ShaderMix } from './transitions';
import {
  LEGACY_TRANSITIONS, TRANSITION_CATEGORIES, TRANSITION_PRESETS, legacyByKey, transitionName, transitionPresetByKey,
} from './transitions';

/** Names other parts of the page use for these services. */
export const hash2 = hash01;
export const textAnimations = TEXT_ANIMATIONS;
export type TransitionState = EdgeLook;
export type CutMix = ShaderMix;

export function clipAnimationState(clip: Pick<ClipCommon, 'kind' | 'animations' | 'duration'>, frame: number): ClipLook {
  return clipAnimationLook(clip.kind, clip.animations, clip.duration, frame);
}

export const transitionCatalogues = {
  simple: LEGACY_TRANSITIONS,
  shader: TRANSITION_PRESETS,
  simpleByKey: legacyByKey,
  shaderByKey: transitionPresetByKey,
  name: transitionName,
  categories: TRANSITION_CATEGORIES.map((c) => c.name),
};
