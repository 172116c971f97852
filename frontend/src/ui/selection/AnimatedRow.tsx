// One animatable property's row: its fields, stepping between keyframes, the keyframe toggle at the
// playhead and the easing of the keyframe there.

import type { ReactNode } from 'react';
import type { Clip, Property } from '../../model/document/project';
import { localFrame } from '../../model/timeline/builders';
import { EASING_PRESETS, easingPreset, propertyState, setEasing, setValue, toggleKeyframe } from '../../model/timeline/keyframeBuilders';
import { Button, Select } from '../kit';
import type { ClipContext } from './SelectionPanel';

export const onClip = (clip: Clip, playhead: number) => playhead >= clip.start && playhead < clip.start + clip.duration;

interface RowProps {
  readonly context: ClipContext;
  readonly property: Property;
  readonly name: string;
  readonly children: (value: readonly number[], disabled: boolean, set: (value: readonly number[]) => void) => ReactNode;
}

export function AnimatedRow({ context, property, name, children }: RowProps) {
  const { clip, sequence, playhead, execute } = context;
  const local = localFrame(clip, playhead);
  const here = onClip(clip, playhead);
  const state = propertyState(clip, property, local);
  const disabled = state.keyframed && !here;
  const set = (value: readonly number[]) => execute(setValue(sequence.id, clip, property, local, value));
  const lower = name.toLowerCase();
  const jump = (frame: number | null) => {
    if (frame !== null) context.setPlayhead(clip.start + frame);
  };
  const preset = state.keyframe === null ? null : easingPreset(state.keyframe.easing);
  return (
    <div className="inspector-row" role="group" aria-label={name}>
      <span className="inspector-row-name">{name}</span>
      <div className="inspector-row-fields">{children(state.value, disabled, set)}</div>
      <div className="inspector-row-keys">
        {state.keyframed && (
          <>
            <Button size="sm" variant="ghost" disabled={!here || state.previous === null} onClick={() => jump(state.previous)}>
              Previous {lower} keyframe
            </Button>
            <Button size="sm" variant="ghost" disabled={!here || state.next === null} onClick={() => jump(state.next)}>
              Next {lower} keyframe
            </Button>
          </>
        )}
        <Button
          size="sm"
          variant="ghost"
          aria-pressed={state.keyframe !== null}
          disabled={!here}
          onClick={() => execute(toggleKeyframe(sequence.id, clip, property, local))}
        >
          {state.keyframe === null ? `Add a ${lower} keyframe at the playhead` : `Remove the ${lower} keyframe at the playhead`}
        </Button>
        {state.keyframe !== null && here && (
          <label className="inspector-select" title="From this keyframe to the next.">
            <span>{name} easing</span>
            <Select
              size="sm"
              aria-label={`${name} easing`}
              value={preset}
              options={[...EASING_PRESETS.map((p) => ({ value: p.key as string, label: p.name })), ...(preset === 'custom' ? [{ value: 'custom', label: 'Custom curve' }] : [])]}
              onValueChange={(key) => {
                const chosen = EASING_PRESETS.find((p) => p.key === key);
                if (chosen) execute(setEasing(sequence.id, clip, property, local, chosen.easing));
              }}
            />
          </label>
        )}
      </div>
    </div>
  );
}
