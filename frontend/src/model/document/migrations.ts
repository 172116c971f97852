// Upgrades of stored documents, one format at a time, from format 1 to format 7. A step changes
// only what it names and passes over records of another shape unchanged.

import { EMPTY_CAPTION_STYLE } from './project';

type Json = Record<string, unknown>;

/** Takes a document of format n and returns one of format n + 1. */
export type MigrationStep = (document: Json) => unknown;
/** Steps keyed by the format they start from. */
export type Migrations = Readonly<Record<number, MigrationStep>>;

export const TARGET_FORMAT = 7;

/** The error of reading a project or autosave text; its message is shown to the user as it is. */
export class ProjectFileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ProjectFileError';
  }
}

const isObject = (value: unknown): value is Json =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function listOf(value: unknown): Json[] {
  return Array.isArray(value) ? value.filter(isObject) : [];
}

function eachSequence(document: Json, visit: (sequence: Json) => void): void {
  for (const sequence of listOf(document.sequences)) visit(sequence);
}

function eachClip(document: Json, visit: (clip: Json) => void): void {
  eachSequence(document, (sequence) => {
    for (const track of listOf(sequence.tracks)) for (const clip of listOf(track.clips)) visit(clip);
  });
}

function defaults(record: Json, values: Json): void {
  for (const [key, value] of Object.entries(values)) {
    if (!Object.hasOwn(record, key)) record[key] = structuredClone(value);
  }
}

/** Wraps a step so that it works on a copy and stamps the format it produces. */
function step(to: number, change: (document: Json) => void): MigrationStep {
  return (document) => {
    const copy = structuredClone(document);
    change(copy);
    copy.schemaVersion = to;
    return copy;
  };
}

interface OldPresetRow {
  readonly weight: number;
  readonly fill: string;
  readonly outline: { readonly colour: string; readonly width: number } | null;
  readonly shadow: {
    readonly colour: string; readonly alpha: number; readonly blur: number; readonly distance: number; readonly angle: number;
  } | null;
  readonly box: {
    readonly colour: string; readonly alpha: number; readonly padX: number; readonly padY: number; readonly radius: number;
  } | null;
  readonly upper: boolean;
  readonly letterSpacing: number;
  readonly lineHeight: number | null;
}

const row = (
  weight: number,
  fill: string,
  outline: OldPresetRow['outline'],
  shadow: [string, number, number, number, number] | null,
  box: [string, number, number, number, number] | null,
  upper: boolean,
  letterSpacing: number,
  lineHeight: number | null,
): OldPresetRow => ({
  weight,
  fill,
  outline,
  shadow: shadow && { colour: shadow[0], alpha: shadow[1], blur: shadow[2], distance: shadow[3], angle: shadow[4] },
  box: box && { colour: box[0], alpha: box[1], padX: box[2], padY: box[3], radius: box[4] },
  upper,
  letterSpacing,
  lineHeight,
});

/** The built-in text presets from which format-3 text styles took their look. */
export const OLD_TEXT_PRESETS: Readonly<Record<string, OldPresetRow>> = {
  plain: row(700, '#ffffff', { colour: '#000000', width: 0.06 }, null, null, false, 0, null),
  title: row(800, '#ffffff', null, ['#000000', 0.5, 0.08, 0.03, Math.PI / 2], null, false, -0.01, 1.1),
  'lower-third': row(600, '#ffffff', null, null, ['#df1637', 1, 0.45, 0.22, 0.14], false, 0, 1.2),
  outline: row(400, '#ffffff', { colour: '#000000', width: 0.14 }, null, null, true, 0.02, 1.1),
  shadow: row(700, '#ffffff', null, ['#000000', 0.85, 0.02, 0.07, Math.PI / 4], null, true, 0.02, 1.1),
  neon: row(400, '#f2fdff', { colour: '#22d3ee', width: 0.03 }, ['#22d3ee', 1, 0.28, 0, 0], null, true, 0.06, 1),
  highlight: row(400, '#111111', null, null, ['#ffc53d', 1, 0.32, 0.14, 0.06], false, 0, 1.15),
  handwritten: row(400, '#ffffff', null, ['#000000', 0.55, 0.05, 0.025, Math.PI / 2], null, false, 0, 1.2),
  script: row(400, '#f5b841', { colour: '#3b1d00', width: 0.06 }, null, null, false, 0, 1.2),
  comic: row(400, '#ffc53d', { colour: '#000000', width: 0.1 }, ['#000000', 1, 0, 0.07, Math.PI / 4], null, true, 0.04, 1.05),
};

/** Rounded to 4 decimals, halves up, never -0. */
function round4(value: number): number {
  const rounded = Math.round(value * 10000) / 10000;
  return rounded === 0 ? 0 : rounded;
}

/** "#rrggbb" with the alpha's two hexadecimal digits, left out when opaque. */
export function colourWithAlpha(colour: string, alpha: number): string {
  const a = Math.round(Math.min(1, Math.max(0, alpha)) * 255);
  return a >= 255 ? colour : colour + a.toString(16).padStart(2, '0');
}

/** A format-7 text style from a format-3 one, whose look came from the preset table. */
export function upgradeTextStyle(old: Json): Json {
  const preset = typeof old.preset === 'string' ? old.preset : 'plain';
  const look = Object.hasOwn(OLD_TEXT_PRESETS, preset) ? OLD_TEXT_PRESETS[preset] : OLD_TEXT_PRESETS.plain;
  const style: Json = { preset };
  for (const key of ['font', 'size', 'align']) if (Object.hasOwn(old, key)) style[key] = old[key];
  return {
    ...style,
    weight: look.weight,
    italic: false,
    underline: false,
    case: look.upper ? 'upper' : 'none',
    letterSpacing: look.letterSpacing,
    lineHeight: look.lineHeight,
    fill: { kind: 'solid', colour: look.fill },
    strokes: look.outline ? [{ colour: look.outline.colour, width: round4(look.outline.width / 2) }] : [],
    shadows: look.shadow
      ? [{
        colour: colourWithAlpha(look.shadow.colour, look.shadow.alpha),
        x: round4(Math.cos(look.shadow.angle) * look.shadow.distance),
        y: round4(Math.sin(look.shadow.angle) * look.shadow.distance),
        blur: look.shadow.blur,
      }]
      : [],
    glow: null,
    background: look.box
      ? {
        colour: colourWithAlpha(look.box.colour, look.box.alpha),
        shape: 'box',
        padX: look.box.padX,
        padY: look.box.padY,
        radius: look.box.radius,
      }
      : null,
  };
}

/** Lanes of one keyframe at frame 0 become constant values (format 3 keeps those apart). */
function splitConstantLanes(clip: Json): void {
  const keyframes = clip.keyframes;
  if (!isObject(keyframes)) {
    defaults(clip, { values: {} });
    return;
  }
  const values: Json = {};
  const kept: Json = {};
  for (const [property, lane] of Object.entries(keyframes)) {
    const only: unknown = Array.isArray(lane) && lane.length === 1 ? lane[0] : undefined;
    if (isObject(only) && only.frame === 0) values[property] = only.value;
    else kept[property] = lane;
  }
  clip.keyframes = kept;
  clip.values = values;
}

export const MIGRATIONS: Migrations = {
  1: step(2, (document) => {
    eachClip(document, (clip) => {
      if (clip.kind === 'caption') defaults(clip, { size: 'md', placement: 'bottom' });
    });
  }),
  2: step(3, (document) => eachClip(document, splitConstantLanes)),
  3: step(4, (document) => {
    eachClip(document, (clip) => {
      // The values format 4 introduced, kept here even if new clips' defaults change later.
      defaults(clip, {
        enabled: true,
        name: null,
        label: null,
        flipX: false,
        flipY: false,
        blend: 'normal',
        animations: { in: null, out: null, loop: null },
      });
      for (const key of ['transitionIn', 'transitionOut']) {
        const transition = clip[key];
        if (isObject(transition)) defaults(transition, { params: {} });
      }
      if (clip.kind === 'text' && isObject(clip.style)) clip.style = upgradeTextStyle(clip.style);
      if (clip.kind === 'caption') clip.style = { ...EMPTY_CAPTION_STYLE };
    });
    eachSequence(document, (sequence) => defaults(sequence, { background: { kind: 'colour', colour: '#000000' } }));
  }),
  4: step(5, (document) => {
    eachClip(document, (clip) => {
      if (clip.kind === 'media') defaults(clip, { curve: null, keepPitch: false });
    });
  }),
  5: step(6, (document) => eachSequence(document, (sequence) => defaults(sequence, { compound: false }))),
  6: step(7, () => {}),
};

/** Upgrades a stored value to the target format; does not validate. */
export function migrateProject(value: unknown, migrations: Migrations = MIGRATIONS, target = TARGET_FORMAT): unknown {
  if (!isObject(value)) {
    throw new ProjectFileError('This is not a Durira project: project.json does not hold an object.');
  }
  if (!Object.hasOwn(value, 'schemaVersion')) {
    throw new ProjectFileError('This is not a Durira project: project.json has no schemaVersion.');
  }
  const version = value.schemaVersion;
  if (typeof version !== 'number' || !Number.isInteger(version) || version < 0) {
    throw new ProjectFileError(`project.json has an unreadable schemaVersion (${JSON.stringify(version) ?? String(version)}).`);
  }
  if (version > target) {
    throw new ProjectFileError(
      `This project was saved by a newer Durira (project format ${version}); this version reads up to format ${target}. Update Durira to open it.`,
    );
  }
  let document: unknown = value;
  for (let n = version; n < target; n += 1) {
    const migrate = Object.hasOwn(migrations, n) ? migrations[n] : undefined;
    if (migrate === undefined) {
      throw new ProjectFileError(
        `This project uses project format ${version}, which this version of Durira cannot upgrade (no step from format ${n} to ${n + 1}).`,
      );
    }
    document = migrate(document as Json);
    if (!isObject(document) || document.schemaVersion !== n + 1) {
      throw new ProjectFileError(`The upgrade from project format ${n} did not produce format ${n + 1}.`);
    }
  }
  return document;
}
