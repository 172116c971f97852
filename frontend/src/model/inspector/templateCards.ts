// The sample sequences the template cards are drawn from: 320×180 at 30 frames a second, built from
// two sample pictures and the default words, and the frames each card shows.

import { newProject, newSequence, type MediaRef, type Sequence } from '../document/project';
import { applyEdit } from '../edit/applyEdit';
import { buildTemplate, NO_LOOKS, type TemplateLooks } from './buildTemplate';
import type { Template } from './templateCatalogue';

export const CARD_WIDTH = 320;
export const CARD_HEIGHT = 180;
export const STRIP_FRAMES = 12;
export const STRIPS_KEPT = 8;

export const SAMPLE_MEDIA: readonly MediaRef[] = [
  { id: 'sample-park', path: 'media/park.png', kind: 'image', durationSeconds: null },
  { id: 'sample-lake', path: 'media/lake.png', kind: 'image', durationSeconds: null },
];

export function sampleSequence(template: Template, looks: TemplateLooks = NO_LOOKS): { sequence: Sequence; length: number } {
  const empty = newSequence('sample', { width: CARD_WIDTH, height: CARD_HEIGHT, tracks: [] });
  let n = 0;
  const built = buildTemplate(empty, template, { media: SAMPLE_MEDIA.map((media) => ({ media, width: CARD_WIDTH, height: CARD_HEIGHT })) },
    { frame: 0, newId: () => `sample-${(n += 1)}` }, looks);
  const project = newProject('00000000000000000000000000000000', { media: [...SAMPLE_MEDIA], sequences: [empty] });
  return { sequence: applyEdit(project, built.command).project.sequences[0], length: built.end };
}

/** The still: the middle of the intro card when there is one, else min(length − 1, 36). */
export function stillFrame(template: Template, length: number): number {
  if (template.intro !== null) return Math.floor(Math.max(1, Math.round(template.intro.seconds * 30)) / 2);
  return Math.min(length - 1, 36);
}

/** The strip: 12 frames at round((i + 0.5) × length / 12), at most length − 1. */
export const stripFrames = (length: number): number[] =>
  Array.from({ length: STRIP_FRAMES }, (_v, i) => Math.min(length - 1, Math.round(((i + 0.5) * length) / STRIP_FRAMES)));
