// The sequence settings shown when nothing is selected: the aspect choices and the background.

import type { Aspect, MediaRef, Sequence, SequenceBackground } from '../document/project';
import type { EditCommand } from '../edit/commands';

export interface AspectChoice {
  readonly label: string;
  readonly aspect: Aspect;
  readonly width: number;
  readonly height: number;
}

export const ASPECT_CHOICES: readonly AspectChoice[] = [
  { label: '16:9 YouTube', aspect: '16:9', width: 1920, height: 1080 },
  { label: '9:16 Shorts', aspect: '9:16', width: 1080, height: 1920 },
  { label: '1:1 Square', aspect: '1:1', width: 1080, height: 1080 },
  { label: '4:5 Portrait', aspect: '4:5', width: 1080, height: 1350 },
  { label: '21:9 Cinema', aspect: 'custom', width: 2560, height: 1080 },
];

export const COMPOUND_SEQUENCE_NOTE = "A compound clip's timeline takes the main sequence's size and rate. Escape goes back to it.";
export const BACKGROUND_HINT = 'What fills the frame where no clip covers it.';
export const BLUR_DETAIL = "The bottom clip's picture, blown up to cover the frame";
export const NO_PICTURES = 'Import a still picture first';

/** The choice the sequence has: its aspect, and for the custom one also the same width-to-height ratio. */
export function chosenAspect(sequence: Pick<Sequence, 'aspect' | 'width' | 'height'>): AspectChoice | null {
  return ASPECT_CHOICES.find((c) =>
    c.aspect === sequence.aspect && (c.aspect !== 'custom' || c.width * sequence.height === c.height * sequence.width)) ?? null;
}

export function aspectCommand(sequence: Sequence, choice: AspectChoice): EditCommand | null {
  if (chosenAspect(sequence) === choice && sequence.width === choice.width && sequence.height === choice.height) return null;
  return { type: 'setSequenceFormat', sequenceId: sequence.id, aspect: choice.aspect, width: choice.width, height: choice.height };
}

/** "1920×1080 · 30 fps", the rate rounded to 2 decimals. */
export function formatLine(sequence: Pick<Sequence, 'width' | 'height' | 'fps'>): string {
  const rate = Math.round((sequence.fps.numerator / sequence.fps.denominator) * 100) / 100;
  return `${sequence.width}×${sequence.height} · ${rate} fps`;
}

export type BackgroundKind = SequenceBackground['kind'];

/** What switching the background to a kind starts at; null for a picture when the project has none. */
export function backgroundOfKind(kind: BackgroundKind, media: readonly MediaRef[]): SequenceBackground | null {
  if (kind === 'colour') return { kind, colour: '#000000' };
  if (kind === 'blur') return { kind, amount: 0.5 };
  const picture = media.find((m) => m.kind === 'image');
  return picture === undefined ? null : { kind, mediaId: picture.id };
}

const normalised = (background: SequenceBackground): SequenceBackground =>
  background.kind === 'colour' ? { kind: 'colour', colour: background.colour.toLowerCase() } : background;

/** The command that sets the background; null when it is unchanged. */
export function backgroundCommand(sequence: Sequence, background: SequenceBackground): EditCommand | null {
  const next = normalised(background);
  if (JSON.stringify(next) === JSON.stringify(sequence.background)) return null;
  return { type: 'setSequenceBackground', sequenceId: sequence.id, background: next };
}
