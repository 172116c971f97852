// Render, video and sound plans: what is seen and heard at every frame of a sequence.

export * from './timeline';
export * from './renderPlan';
export * from './mediaPlan';

import { IDENTITY_TRANSFORM, renderPlan, shadersUsed } from './renderPlan';
import { soundGain, soundPlan, videoPlan } from './mediaPlan';

/** Names other parts of the page use for the plans. */
export const layersAt = renderPlan;
export const videoSpans = videoPlan;
export const soundSegments = soundPlan;
export const segmentGain = soundGain;
export const cutFamilies = shadersUsed;
export const identityTransform = IDENTITY_TRANSFORM;
