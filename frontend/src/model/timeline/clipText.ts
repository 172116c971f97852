// What a clip block says: its shown text and its accessible label.

import type { Clip, ClipTransition, MediaRef } from '../document/project';
import { presetOfCurve } from '../keyframes/speedCurve';
import { displayName } from '../media/cacheRules';
import { minutesSeconds } from './timecode';

const capital = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function clipText(clip: Clip, media: readonly MediaRef[]): string {
  if (clip.name !== null && clip.name !== '') return clip.name;
  switch (clip.kind) {
    case 'media': {
      const found = media.find((m) => m.id === clip.mediaId);
      return found === undefined ? 'Missing media' : displayName(found.path);
    }
    case 'text': return clip.text || 'Text';
    case 'caption': return clip.text || 'Captions';
    case 'shape': return capital(clip.shape);
    case 'generator': return `${capital(clip.scene.studio)} scene`;
    case 'compound': return 'Compound clip';
    case 'adjustment': return 'Adjustment layer';
  }
}

export function clipLabel(clip: Clip, media: readonly MediaRef[], rate: number, transitionName: (t: ClipTransition) => string): string {
  let label = `${clipText(clip, media)}, ${minutesSeconds(clip.start, rate)} to ${minutesSeconds(clip.start + clip.duration, rate)}`;
  if (clip.transitionIn !== null) label += `, ${transitionName(clip.transitionIn)} in`;
  if (clip.transitionOut !== null) label += `, ${transitionName(clip.transitionOut)} out`;
  if (clip.kind === 'compound') label += ', compound clip';
  if (clip.kind === 'adjustment') label += ', adjustment layer';
  if (clip.label !== null) label += `, ${clip.label} label`;
  if (!clip.enabled) label += ', switched off';
  if (clip.kind === 'media' && clip.curve !== null) label += `, on the ${presetOfCurve(clip.curve, clip.duration)?.name ?? 'custom'} speed curve`;
  return label;
}
