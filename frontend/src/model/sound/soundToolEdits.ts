// What the inspector's sound tools write into the document, and how they word their figures.

import type { ClipEffect, MediaClip } from '../document/project';
import type { EditCommand } from '../edit';
import { DUCK_LABEL, duckKeyframes, type DuckPoint } from './ducking';
import type { LoudnessResult } from './loudness';
import {
  ENHANCE_TYPE, EQUALISER_PRESETS, EQUALISER_TYPE, LOUDNESS_TARGET, LOUDNESS_TYPE, chainSettings, chainSignature, presetOf,
  soundEffectId, withoutLoudness, type Bands,
} from './soundChain';

const MINUS = '−';
const one = (value: number) => Math.abs(value).toFixed(1);

/** "−14.0 LUFS". */
export const loudnessText = (lufs: number) => `${lufs < 0 && one(lufs) !== '0.0' ? MINUS : ''}${one(lufs)} LUFS`;
/** "+3.0 dB", "−6.0 dB". */
export const gainText = (db: number) => `${one(db) === '0.0' ? '' : db > 0 ? '+' : MINUS}${one(db)} dB`;
/** "100 Hz", "1 kHz". */
export const frequencyText = (hz: number) => (hz >= 1000 ? `${hz / 1000} kHz` : `${hz} Hz`);

export const BAND_FREQUENCIES = [100, 300, 1000, 3000, 8000] as const;

const without = (effects: readonly ClipEffect[], type: string) => effects.filter((e) => e.type !== type);

function update(sequenceId: string, clip: MediaClip, effects: readonly ClipEffect[]): EditCommand {
  return { type: 'updateClip', sequenceId, clipId: clip.id, changes: { effects } };
}

export function enhanceCommand(sequenceId: string, clip: MediaClip, on: boolean): EditCommand {
  const rest = without(clip.effects, ENHANCE_TYPE);
  return update(sequenceId, clip, on ? [...rest, { id: soundEffectId(ENHANCE_TYPE), type: ENHANCE_TYPE, enabled: true, params: {} }] : rest);
}

/** A new "loudness" effect at −14 LUFS for the clip's current chain, with the measurement unless silent. */
export function loudnessCommand(sequenceId: string, clip: MediaClip, measured: LoudnessResult | null): EditCommand {
  const rest = without(clip.effects, LOUDNESS_TYPE);
  if (measured === null) return update(sequenceId, clip, rest);
  const chain = chainSignature(withoutLoudness(chainSettings(clip.effects)));
  const silent = !Number.isFinite(measured.integrated);
  const round = (x: number) => Math.round(x * 100) / 100;
  const params: ClipEffect['params'] = silent ? { target: LOUDNESS_TARGET, chain } : { target: LOUDNESS_TARGET, chain, measured: round(measured.integrated), peak: round(measured.truePeak) };
  return update(sequenceId, clip, [...rest, { id: soundEffectId(LOUDNESS_TYPE), type: LOUDNESS_TYPE, enabled: true, params }]);
}

export function loudnessEffect(clip: MediaClip): ClipEffect | undefined {
  return clip.effects.find((e) => e.type === LOUDNESS_TYPE);
}

/** Whether the clip's loudness was measured through a chain other than its current one. */
export function measuredBefore(clip: MediaClip): boolean {
  const effect = loudnessEffect(clip);
  return effect !== undefined && effect.params.chain !== chainSignature(withoutLoudness(chainSettings(clip.effects)));
}

export function equaliserGains(clip: MediaClip): Bands | null {
  const effect = clip.effects.find((e) => e.type === EQUALISER_TYPE);
  return effect === undefined ? null : chainSettings([effect]).equaliser;
}

/** "Off", a preset's name, or "Custom". */
export function equaliserSummary(gains: Bands | null): string {
  if (gains === null) return 'Off';
  return EQUALISER_PRESETS.find((p) => p.key === presetOf(gains))?.name ?? 'Custom';
}

/** Writes the five gains (or removes the equaliser for null), keeping the effect's id. */
export function equaliserCommand(sequenceId: string, clip: MediaClip, gains: Bands | null): EditCommand {
  const existing = clip.effects.find((e) => e.type === EQUALISER_TYPE);
  if (gains === null) return update(sequenceId, clip, without(clip.effects, EQUALISER_TYPE));
  const [b1, b2, b3, b4, b5] = gains;
  const effect: ClipEffect = { id: existing?.id ?? soundEffectId(EQUALISER_TYPE), type: EQUALISER_TYPE, enabled: true, params: { preset: presetOf(gains), b1, b2, b3, b4, b5 } };
  return update(sequenceId, clip, existing === undefined ? [...clip.effects, effect] : clip.effects.map((e) => (e === existing ? effect : e)));
}

/** One batch: every volume keyframe removed, the duck keyframes added. */
export function duckCommand(sequenceId: string, clip: MediaClip, points: readonly DuckPoint[]): EditCommand {
  const added = duckKeyframes(clip, points);
  const commands: EditCommand[] = [
    ...(clip.keyframes.volume ?? []).map((k): EditCommand => ({ type: 'removeKeyframe', sequenceId, clipId: clip.id, property: 'volume', frame: k.frame })),
    ...added.map((keyframe): EditCommand => ({ type: 'addKeyframe', sequenceId, clipId: clip.id, property: 'volume', keyframe })),
  ];
  return { type: 'batch', label: DUCK_LABEL, commands };
}

export function duckedText(points: readonly DuckPoint[]): string {
  const lowest = Math.min(...points.map((p) => p.gain));
  return `Ducked under the other sounds, down to ${gainText(20 * Math.log10(lowest))} at most.`;
}
