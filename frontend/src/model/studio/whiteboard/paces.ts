// How fast a whiteboard video moves: the three paces and the board-to-board transition names.

export interface Pace {
  readonly key: 'slow' | 'balanced' | 'fast';
  readonly label: string;
  /** Scene length range in seconds. */
  readonly sceneSeconds: readonly [number, number];
  readonly sentence: string;
  readonly penSpeed: number;
  readonly hold: number;
  readonly holdS: number;
  readonly pause: number;
  readonly glide: number;
  readonly minSpeed: number;
}

export const PACES: Readonly<Record<Pace['key'], Pace>> = {
  slow: {
    key: 'slow', label: 'Slow', sceneSeconds: [12, 18], sentence: 'Let each board breathe: fewer, fuller scenes.',
    penSpeed: 0.8, hold: 0.16, holdS: 2.4, pause: 1.4, glide: 1.4, minSpeed: 0.25,
  },
  balanced: {
    key: 'balanced', label: 'Balanced', sceneSeconds: [9, 14], sentence: 'Give each board time to be read.',
    penSpeed: 0.92, hold: 0.12, holdS: 1.6, pause: 1.1, glide: 1.15, minSpeed: 0.3,
  },
  fast: {
    key: 'fast', label: 'Fast', sceneSeconds: [5, 9], sentence: 'Quick cuts: one punchy idea per scene and a new picture often.',
    penSpeed: 1.25, hold: 0.07, holdS: 0.8, pause: 0.6, glide: 0.75, minSpeed: 0.5,
  },
};

/** The pace of a name; any other name is balanced. */
export function paceOf(name: unknown): Pace {
  return typeof name === 'string' && Object.hasOwn(PACES, name) ? PACES[name as Pace['key']] : PACES.balanced;
}

export const TRANSITION_NAMES = [
  'erase', 'pan', 'scroll', 'fade', 'zoom', 'page', 'iris', 'wipe_down', 'cut', 'whip', 'ink', 'split', 'spin', 'blinds', 'cover',
] as const;

export type TransitionName = (typeof TRANSITION_NAMES)[number];

const isTransition = (name: unknown): name is TransitionName => TRANSITION_NAMES.includes(name as TransitionName);

/** A render plan's transitions: the project's own when it names one, else the look's known names, else erase. */
export function planTransitions(projectTransition: unknown, lookTransitions: readonly unknown[]): TransitionName[] {
  if (projectTransition !== 'auto' && isTransition(projectTransition)) return [projectTransition];
  const known = lookTransitions.filter(isTransition);
  return known.length > 0 ? known : ['erase'];
}
