// The frames of a picker thumbnail's sample clip (24 frames a second): the still and the 12-frame
// hover strip; an animation plays in the first 20 frames ("in", "loop") or the last 20 ("out").

export type AnimationPhase = 'in' | 'out' | 'loop';

export function stillFrame(look: { readonly animation?: { readonly phase: AnimationPhase } | null }): number {
  const phase = look.animation?.phase;
  return phase === 'in' ? 9 : phase === 'out' ? 31 : 6;
}

export function stripFrames(look: { readonly animation?: { readonly phase: AnimationPhase } | null }): number[] {
  const phase = look.animation?.phase;
  return Array.from({ length: 12 }, (_, i) => (phase === undefined ? 2 * i : Math.min(19, Math.round(((i + 0.5) * 20) / 12)) + (phase === 'out' ? 20 : 0)));
}
