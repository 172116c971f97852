// Building a template at the playhead: cards, picture slots with their look, motion and
// transitions, and the words, on three new tracks, as one batch.

import {
  newMediaClip, newShapeClip, newTextClip, newTrack,
  type Clip, type ClipAnimations, type ClipEffect, type Keyframe, type MediaRef, type Sequence, type TextShadow, type TextStyle, type Track,
} from '../document/project';
import { DEFAULT_TEXT_STYLE } from '../document/project';
import type { EditCommand } from '../edit/commands';
import { mediaLength } from '../timeline/addMedia';
import { defaultLength } from '../timeline/transitionBuilders';
import type { Template, TemplateCard, TemplateText } from './templateCatalogue';

export const NO_TEMPLATE_MEDIA = 'choose at least one clip or picture for the template';

export interface TemplateMedia {
  readonly media: MediaRef;
  readonly width: number | null;
  readonly height: number | null;
}

export interface TemplateChoices {
  readonly media: readonly TemplateMedia[];
  readonly title?: string;
  readonly subtitle?: string;
  readonly end?: string;
}

export interface TemplatePlacement {
  readonly frame: number;
  readonly newId: () => string;
}

/** What the catalogues of text presets and backgrounds give a template; null for a key they lack. */
export interface TemplateLooks {
  textLook(preset: string, duration: number): { readonly style: TextStyle; readonly animations: ClipAnimations } | null;
  background(key: string): { readonly name: string; readonly effects: readonly Omit<ClipEffect, 'id'>[] } | null;
}

export const NO_LOOKS: TemplateLooks = { textLook: () => null, background: () => null };

export interface BuiltTemplate {
  readonly command: EditCommand;
  readonly clipIds: readonly string[];
  readonly start: number;
  readonly end: number;
}

const OVER_PICTURE: TextShadow = { colour: '#000000b3', x: 0, y: 0.04, blur: 0.18 };
const PUNCH_EASING = { type: 'bezier', handles: [0.25, 0.1, 0.25, 1] } as const;

/** A track name not yet taken: the name, else "{name} 2", "{name} 3"… */
export function freeName(taken: ReadonlySet<string>, name: string): string {
  if (!taken.has(name)) return name;
  let n = 2;
  while (taken.has(`${name} ${n}`)) n += 1;
  return `${name} ${n}`;
}

/** The scale that makes w×h media cover a W×H frame after the compositor fits it. */
export function coverScale(sequence: Pick<Sequence, 'width' | 'height'>, width: number | null, height: number | null): number {
  if (width === null || height === null || width <= 0 || height <= 0) return 1;
  const r = sequence.width / width;
  const s = sequence.height / height;
  return Math.max(r, s) / Math.min(r, s);
}

function slotKeyframes(motion: Template['motion'], length: number, p: number): Keyframe[] | null {
  if (length < 2 || motion === 'none') return null;
  const last = length - 1;
  if (motion === 'kenburns') {
    return [
      { frame: 0, value: [p, p], easing: { type: 'linear' } },
      { frame: last, value: [1.08 * p, 1.08 * p], easing: { type: 'linear' } },
    ];
  }
  return [
    { frame: 0, value: [1.12 * p, 1.12 * p], easing: PUNCH_EASING },
    { frame: Math.min(6, last), value: [p, p], easing: { type: 'linear' } },
  ];
}

export function buildTemplate(
  sequence: Sequence,
  template: Template,
  choices: TemplateChoices,
  placement: TemplatePlacement,
  looks: TemplateLooks = NO_LOOKS,
): BuiltTemplate {
  if (choices.media.length === 0) throw new Error(NO_TEMPLATE_MEDIA);
  const rate = sequence.fps.numerator / sequence.fps.denominator;
  const frames = (seconds: number) => Math.max(1, Math.round(seconds * rate));
  const { newId } = placement;
  const start = Math.max(0, Math.round(placement.frame));

  const run: Clip[] = [];
  let cursor = start;
  const card = (c: TemplateCard): Clip => {
    const background = looks.background(c.background);
    const clip = newShapeClip({
      id: newId(), start: cursor, duration: frames(c.seconds), shape: 'rectangle', name: background?.name ?? 'Card',
      effects: (background?.effects ?? []).map((e, i) => ({ ...e, id: `fx-${i + 1}` })),
    });
    cursor += clip.duration;
    return clip;
  };

  let introEnd: number | null = null;
  if (template.intro !== null) {
    run.push(card(template.intro));
    introEnd = cursor;
  }
  const slots: Clip[] = template.slots.map((seconds, i) => {
    const chosen = choices.media[i % choices.media.length];
    let length = frames(seconds);
    if (chosen.media.kind === 'video') length = Math.min(length, mediaLength(chosen.media, rate));
    const p = coverScale(sequence, chosen.width, chosen.height);
    const scaleKeys = slotKeyframes(template.motion, length, p);
    const clip = newMediaClip({
      id: newId(), start: cursor, duration: length, mediaId: chosen.media.id, stream: 'video',
      keyframes: scaleKeys === null ? {} : { scale: scaleKeys },
      values: scaleKeys === null && p > 1.0001 ? { scale: [p, p] } : {},
      effects: template.filter === null ? [] : [{ id: 'fx-1', type: 'filter', enabled: true, params: { look: template.filter, strength: 1 } }],
    });
    cursor += length;
    return clip;
  });
  run.push(...slots);
  let outroStart: number | null = null;
  if (template.outro !== null) {
    outroStart = cursor;
    run.push(card(template.outro));
  }
  const end = cursor;

  const cut = defaultLength(template.transition, sequence);
  const half = Math.max(1, Math.floor(cut / 2));
  for (let i = 0; i + 1 < run.length; i += 1) {
    const left = Math.min(half, Math.floor(run[i].duration / 2));
    const right = Math.min(Math.max(1, cut - half), Math.floor(run[i + 1].duration / 2));
    if (left < 1 || right < 1) continue;
    run[i] = { ...run[i], transitionOut: { type: template.transition, duration: left, params: {} } };
    run[i + 1] = { ...run[i + 1], transitionIn: { type: template.transition, duration: right, params: {} } };
  }

  const lastSlot = slots[slots.length - 1];
  const closing = template.end === null ? null
    : outroStart !== null ? { from: outroStart, to: end } : { from: lastSlot.start, to: lastSlot.start + lastSlot.duration };
  const limit = closing !== null && closing.from > start ? closing.from : end;
  const titleEnd = Math.max(start + 1, Math.min(introEnd ?? start + frames(3), limit));

  const words = (typed: string | undefined, fallback: TemplateText) => (typed?.trim() ? typed.trim() : fallback.words);
  const textClip = (from: number, to: number, text: string, look: TemplateText, overPicture: boolean, position?: [number, number]): Clip => {
    const duration = Math.max(1, to - from);
    const found = looks.textLook(look.look, duration);
    let style: TextStyle = found?.style ?? { ...DEFAULT_TEXT_STYLE, preset: look.look };
    if (overPicture && style.strokes.length === 0 && style.background === null) {
      style = { ...style, shadows: [...style.shadows.slice(0, 3), OVER_PICTURE] };
    }
    return newTextClip({
      id: newId(), start: from, duration, text, style,
      ...(found === null ? {} : { animations: found.animations }),
      ...(position === undefined ? {} : { values: { position } }),
    });
  };

  const title = textClip(start, titleEnd, words(choices.title, template.title), template.title, introEnd === null);
  const texts: Clip[] = [title];
  let subtitle: Clip | null = null;
  if (template.subtitle !== null) {
    const span = introEnd !== null ? { from: slots[0].start, to: slots[0].start + slots[0].duration } : { from: start, to: titleEnd };
    subtitle = textClip(span.from, span.to, words(choices.subtitle, template.subtitle), template.subtitle, true, [0, 0.3]);
  }
  if (template.end !== null && closing !== null && closing.from >= titleEnd) {
    texts.push(textClip(closing.from, closing.to, words(choices.end, template.end), template.end, outroStart === null));
  }

  const taken = new Set(sequence.tracks.map((t) => t.name));
  const firstPicture = sequence.tracks.findIndex((t) => t.kind === 'video' || t.kind === 'generator');
  const index = firstPicture < 0 ? 0 : firstPicture;
  const tracks: Track[] = [
    newTrack(newId(), 'video', freeName(taken, 'Template')),
    newTrack(newId(), 'text', freeName(taken, 'Template text')),
  ];
  if (subtitle !== null) tracks.push(newTrack(newId(), 'text', freeName(taken, 'Template subtitle')));

  const sequenceId = sequence.id;
  const commands: EditCommand[] = tracks.map((track) => ({ type: 'addTrack', sequenceId, track, index }));
  const insert = (track: Track, clip: Clip): EditCommand => ({ type: 'insertClip', sequenceId, trackId: track.id, clip });
  commands.push(...run.map((clip) => insert(tracks[0], clip)), ...texts.map((clip) => insert(tracks[1], clip)));
  if (subtitle !== null) commands.push(insert(tracks[2], subtitle));

  const clipIds = [...run, ...texts, ...(subtitle === null ? [] : [subtitle])].map((c) => c.id);
  return { command: { type: 'batch', label: `Use ${template.name}`, commands }, clipIds, start, end };
}
