// What the compositor says about a generated clip whose size cannot be drawn.

import type { GeneratorScene } from '../document/project';

/** The largest side a generated scene may have. */
export const MAX_SCENE_SIDE = 8192;

const STUDIO_NAMES: Readonly<Record<string, string>> = { story: 'Story', whiteboard: 'Whiteboard', stickman: 'Stickman', image: 'Image' };

export const studioName = (studio: string): string => STUDIO_NAMES[studio] ?? studio;

/** A payload side that is absent is no fault; one that is present must be a whole number from 1 to 8192. */
function badSide(value: unknown): boolean {
  return value !== undefined && !(typeof value === 'number' && Number.isInteger(value) && value >= 1 && value <= MAX_SCENE_SIDE);
}

const payloadOf = (scene: GeneratorScene): Record<string, unknown> =>
  scene.payload !== null && typeof scene.payload === 'object' ? (scene.payload as Record<string, unknown>) : {};

/** Whether the payload names a side that cannot be drawn. */
export function hasBadSide(scene: GeneratorScene): boolean {
  const payload = payloadOf(scene);
  return badSide(payload.width) || badSide(payload.height);
}

/** What is said of a scene whose payload names a side that cannot be drawn (see `hasBadSide`). */
export function oversizeProblem(scene: GeneratorScene): string {
  const payload = payloadOf(scene);
  return `A ${studioName(scene.studio)} Studio scene of ${String(payload.width)} × ${String(payload.height)} pixels cannot be drawn (at most ${MAX_SCENE_SIDE} a side), so its clip shows nothing.`;
}
