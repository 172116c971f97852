// The edit command records. They are stored in the autosave tail, so their fields are a file format.

import type {
  Aspect, Clip, ColourSpace, Keyframe, MediaRef, Marker, Property, Sequence, SequenceBackground, Track,
} from '../document/project';
import type { KeyframeClipboard } from '../keyframes/lanes';
import type { SpeedShape } from '../keyframes/speedCurve';

type Ids = Readonly<Record<string, string>>;

export interface SnapTargets {
  readonly threshold: number;
  readonly playhead?: number;
  readonly markers?: boolean;
  readonly edges?: boolean;
  readonly keyframes?: boolean;
}

interface In { readonly sequenceId: string }
interface OnClip extends In { readonly clipId: string; readonly linked?: boolean }

export type SequenceCommand =
  | In & { readonly type: 'addTrack'; readonly track: Track; readonly index: number }
  | In & { readonly type: 'removeTrack'; readonly trackId: string }
  | In & { readonly type: 'moveTrack'; readonly trackId: string; readonly index: number }
  | In & { readonly type: 'renameTrack'; readonly trackId: string; readonly name: string }
  | In & { readonly type: 'setTrackFlags'; readonly trackId: string; readonly locked?: boolean; readonly hidden?: boolean; readonly muted?: boolean }
  | In & { readonly type: 'setSequenceBackground'; readonly background: SequenceBackground }
  | In & { readonly type: 'insertClip'; readonly trackId: string; readonly clip: Clip; readonly ripple?: boolean }
  | In & { readonly type: 'insertClips'; readonly clips: readonly { readonly trackId: string; readonly clip: Clip }[]; readonly ripple?: boolean }
  | In & { readonly type: 'linkClips'; readonly clipIds: readonly string[]; readonly linkGroup: string | null }
  | In & { readonly type: 'removeRange'; readonly from: number; readonly to: number; readonly ripple: boolean; readonly newIds: Ids; readonly newLinkGroups: Ids }
  | In & { readonly type: 'deleteClips'; readonly clipIds: readonly string[]; readonly linked?: boolean }
  | In & { readonly type: 'rippleDelete'; readonly clipIds: readonly string[]; readonly linked?: boolean }
  | OnClip & { readonly type: 'split'; readonly frame: number; readonly newIds: Ids; readonly newLinkGroup?: string }
  | OnClip & { readonly type: 'trimIn'; readonly frame: number }
  | OnClip & { readonly type: 'trimOut'; readonly frame: number }
  | OnClip & { readonly type: 'roll'; readonly frame: number }
  | OnClip & { readonly type: 'slip'; readonly delta: number }
  | OnClip & { readonly type: 'slide'; readonly delta: number }
  | In & { readonly type: 'move'; readonly clipIds: readonly string[]; readonly delta: number; readonly toTrackId?: string; readonly snap?: SnapTargets; readonly linked?: boolean }
  | In & { readonly type: 'freezeFrame'; readonly clipId: string; readonly frame: number; readonly duration: number; readonly freezeId: string; readonly newIds: Ids }
  | OnClip & { readonly type: 'reverse' }
  | OnClip & { readonly type: 'setSpeed'; readonly speed: number; readonly ripple?: boolean }
  | OnClip & { readonly type: 'setSpeedCurve'; readonly shape: SpeedShape | null; readonly ripple?: boolean }
  | OnClip & { readonly type: 'setKeepPitch'; readonly keepPitch: boolean }
  | In & { readonly type: 'addKeyframe'; readonly clipId: string; readonly property: Property; readonly keyframe: Keyframe }
  | In & { readonly type: 'moveKeyframe'; readonly clipId: string; readonly property: Property; readonly frame: number; readonly toFrame: number }
  | In & { readonly type: 'removeKeyframe'; readonly clipId: string; readonly property: Property; readonly frame: number }
  | In & { readonly type: 'pasteKeyframes'; readonly clipId: string; readonly clipboard: KeyframeClipboard; readonly frame: number }
  | In & { readonly type: 'updateClip'; readonly clipId: string; readonly changes: Readonly<Record<string, unknown>> }
  | In & { readonly type: 'addMarker'; readonly clipId: string | null; readonly marker: Marker }
  | In & { readonly type: 'removeMarker'; readonly clipId: string | null; readonly markerId: string };

export type CompoundCommand =
  | In & { readonly type: 'makeCompound'; readonly clipIds: readonly string[]; readonly compoundSequenceId: string; readonly compoundClipId: string; readonly name: string; readonly trackIds: Ids }
  | In & { readonly type: 'breakApart'; readonly clipId: string; readonly newIds: Ids; readonly trackIds: Ids }
  | In & { readonly type: 'makeUnique'; readonly clipId: string; readonly newSequenceId: string; readonly trackIds: Ids; readonly newIds: Ids };

export interface SetSequenceFormatCommand extends In {
  readonly type: 'setSequenceFormat';
  readonly aspect: Aspect;
  readonly width: number;
  readonly height: number;
  readonly colourSpace?: ColourSpace;
}

export type ProjectCommand =
  | { readonly type: 'restore'; readonly sequences: readonly Sequence[]; readonly media: readonly MediaRef[] | null; readonly order?: readonly string[] }
  | { readonly type: 'batch'; readonly label: string; readonly commands: readonly EditCommand[] }
  | { readonly type: 'addMedia'; readonly media: MediaRef }
  | { readonly type: 'removeMedia'; readonly mediaId: string }
  | SetSequenceFormatCommand;

export type EditCommand = ProjectCommand | SequenceCommand | CompoundCommand;
export type CommandType = EditCommand['type'];
export type RestoreCommand = Extract<EditCommand, { type: 'restore' }>;

/** The types of the commands that work inside one sequence, compound commands included. */
export const SEQUENCE_COMMAND_TYPES: ReadonlySet<string> = new Set([
  'addTrack', 'removeTrack', 'moveTrack', 'renameTrack', 'setTrackFlags', 'setSequenceBackground', 'insertClip',
  'insertClips', 'linkClips', 'removeRange', 'deleteClips', 'rippleDelete', 'split', 'trimIn', 'trimOut', 'roll',
  'slip', 'slide', 'move', 'freezeFrame', 'reverse', 'setSpeed', 'setSpeedCurve', 'setKeepPitch', 'addKeyframe',
  'moveKeyframe', 'removeKeyframe', 'pasteKeyframes', 'updateClip', 'addMarker', 'removeMarker',
  'makeCompound', 'breakApart', 'makeUnique',
] satisfies (SequenceCommand | CompoundCommand)['type'][]);
