// The Clip tab: title and times, speed, compound actions, notes by kind, the text editor's place,
// the transform rows and the transitions.

import { useState, type ReactNode } from 'react';
import { clipEnd, type Clip, type MediaClip } from '../../model/document/project';
import { clipTitle, isBackgroundClip } from '../../model/inspector/fields';
import { CLIP_FIELDS, cropSummary, fitCommand, PLAYHEAD_OFF_CLIP, resetTransform, TRANSFORM_PROPERTIES, type FitKind } from '../../model/inspector/clipTab';
import { localFrame } from '../../model/timeline/builders';
import { isShared } from '../../model/timeline/compoundBuilders';
import { timecode } from '../../model/timeline/timecode';
import { Button } from '../kit';
import type { ClipContext } from './SelectionPanel';
import { AnimatedRow, onClip } from './AnimatedRow';
import { NumberField } from './controls';
import { SpeedSection } from './SpeedSection';
import { TransitionsSection } from './TransitionsSection';

const ADJUSTMENT_NOTE = 'Its effects and filters, in its Look tab, go on everything beneath it on the timeline.';
const BACKGROUND_NOTE = 'Its colours, speed and size are in its Look tab, with any effects over it. The Backgrounds tab changes it to another.';
const BREAK_NOTE = 'Breaking it apart puts its clips back without its own transform, effects or animations.';

const sharedNote = (others: number) =>
  `${others === 1 ? 'Another compound clip shows' : `${others} other compound clips show`} what this one does: an edit inside shows in each. `;

export function ClipPage({ context, text, caption }: { context: ClipContext; text?: (clip: Clip) => ReactNode; caption?: (clip: Clip) => ReactNode }) {
  const { clip, session, rate } = context;
  const project = session.project;
  const time = (frame: number) => timecode(frame, rate);
  const isMediaMoving = clip.kind === 'media' && !clip.freeze;
  return (
    <div className="inspector-clip">
      <h3 className="inspector-heading">{clipTitle(clip, project)}</h3>
      <p className="inspector-times">{`${time(clip.start)} to ${time(clipEnd(clip))} · ${time(clip.duration)} long`}</p>
      {isMediaMoving && <SpeedSection context={context} clip={clip as MediaClip} />}
      {isMediaMoving && (
        <Button size="sm" variant="outline" onClick={() => context.actions.reverse(clip.id)}>
          {(clip as MediaClip).reversed ? 'Play forwards' : 'Play backwards'}
        </Button>
      )}
      {clip.kind === 'compound' && <CompoundActions context={context} />}
      {clip.kind === 'adjustment' && <p className="inspector-note">{ADJUSTMENT_NOTE}</p>}
      {isBackgroundClip(clip) && <p className="inspector-note">{BACKGROUND_NOTE}</p>}
      {clip.kind === 'text' && text?.(clip)}
      {clip.kind === 'caption' && caption?.(clip)}
      <TransformSection context={context} />
      <TransitionsSection context={context} />
    </div>
  );
}

function CompoundActions({ context }: { context: ClipContext }) {
  const { clip, session, actions } = context;
  const others = clip.kind !== 'compound' ? 0 : session.project.sequences
    .flatMap((s) => s.tracks.flatMap((t) => t.clips))
    .filter((c) => c.kind === 'compound' && c.id !== clip.id && c.sequenceId === clip.sequenceId).length;
  return (
    <div className="inspector-actions">
      <Button size="sm" variant="outline" onClick={() => actions.openCompound(clip.id)}>Open</Button>
      <Button size="sm" variant="outline" onClick={() => actions.breakApart(clip.id)}>Break apart</Button>
      {isShared(session.project, clip) && <Button size="sm" variant="outline" onClick={() => actions.makeUnique(clip.id)}>Make unique</Button>}
      <p className="inspector-note">{others > 0 ? sharedNote(others) : ''}{BREAK_NOTE}</p>
    </div>
  );
}

function TransformSection({ context }: { context: ClipContext }) {
  const { clip, sequence, playhead, session, execute, actions } = context;
  const [apart, setApart] = useState(false);
  const [cropping, setCropping] = useState(false);
  const [menu, setMenu] = useState(false);
  if (clip.kind === 'media' && clip.stream === 'audio') {
    return (
      <section className="inspector-section" aria-label="Sound">
        <h4>Sound</h4>
        <PercentRow context={context} property="volume" name="Volume" rule={CLIP_FIELDS.volume} />
      </section>
    );
  }
  if (clip.kind === 'adjustment') {
    return (
      <section className="inspector-section" aria-label="Adjustment">
        <h4>Adjustment</h4>
        <PercentRow context={context} property="opacity" name="Strength" rule={CLIP_FIELDS.strength} />
      </section>
    );
  }
  const local = localFrame(clip, playhead);
  const offNote = !onClip(clip, playhead) && TRANSFORM_PROPERTIES.some((p) => (clip.keyframes[p] ?? []).length > 0);
  const probe = clip.kind === 'media' ? session.probe(clip.mediaId) : undefined;
  const size = probe && probe.width && probe.height ? { w: probe.width, h: probe.height } : null;
  const fit = (kind: FitKind) => {
    setMenu(false);
    if (size) execute(fitCommand(kind, sequence, clip, local, size.w, size.h));
  };
  const hasCrop = clip.kind === 'media' || clip.kind === 'compound';
  return (
    <section className="inspector-section" aria-label="Transform">
      <h4>Transform</h4>
      <div className="inspector-actions">
        <Button size="sm" variant="ghost" aria-pressed={clip.flipX} onClick={() => actions.flip('x')}>Flip horizontally</Button>
        <Button size="sm" variant="ghost" aria-pressed={clip.flipY} onClick={() => actions.flip('y')}>Flip vertically</Button>
        <Button size="sm" variant="ghost" onClick={() => actions.rotate(-90)}>Rotate 90° left</Button>
        <Button size="sm" variant="ghost" onClick={() => actions.rotate(90)}>Rotate 90° right</Button>
        <Button size="sm" variant="ghost" aria-haspopup="menu" aria-expanded={menu} onClick={() => setMenu(!menu)}>More transform changes</Button>
      </div>
      {menu && (
        <div role="menu" aria-label="More transform changes" className="inspector-menu">
          {size && (
            <>
              <button type="button" role="menuitem" onClick={() => fit('fit')}>Fit the frame</button>
              <button type="button" role="menuitem" onClick={() => fit('fill')}>Fill the frame</button>
              <button type="button" role="menuitem" onClick={() => fit('stretch')}>Stretch to the frame</button>
            </>
          )}
          <button type="button" role="menuitem" onClick={() => { setMenu(false); execute(resetTransform(sequence.id, clip)); }}>Reset the transform</button>
        </div>
      )}
      {offNote && <p className="inspector-note">{PLAYHEAD_OFF_CLIP}</p>}
      <AnimatedRow context={context} property="position" name="Position">
        {(value, disabled, set) => (
          <>
            <NumberField label="X" unit="px" rule={CLIP_FIELDS.x} disabled={disabled} value={value[0] * sequence.width} onCommit={(x) => set([x / sequence.width, value[1]])} />
            <NumberField label="Y" unit="px" rule={CLIP_FIELDS.y} disabled={disabled} value={value[1] * sequence.height} onCommit={(y) => set([value[0], y / sequence.height])} />
          </>
        )}
      </AnimatedRow>
      <AnimatedRow context={context} property="scale" name="Scale">
        {(value, disabled, set) => {
          const two = apart || value[0] !== value[1];
          return (
            <>
              {two ? (
                <>
                  <NumberField label="Width" unit="%" rule={CLIP_FIELDS.width} disabled={disabled} value={value[0] * 100} onCommit={(w) => set([w / 100, value[1]])} />
                  <NumberField label="Height" unit="%" rule={CLIP_FIELDS.height} disabled={disabled} value={value[1] * 100} onCommit={(h) => set([value[0], h / 100])} />
                </>
              ) : (
                <NumberField label="Scale" unit="%" rule={CLIP_FIELDS.scale} disabled={disabled} value={value[0] * 100} onCommit={(s) => set([s / 100, s / 100])} />
              )}
              <Button
                size="sm"
                variant="ghost"
                disabled={disabled}
                onClick={() => {
                  if (two) {
                    setApart(false);
                    if (value[0] !== value[1]) set([value[0], value[0]]);
                  } else setApart(true);
                }}
              >
                {two ? 'Keep in proportion' : 'Set width and height apart'}
              </Button>
            </>
          );
        }}
      </AnimatedRow>
      <AnimatedRow context={context} property="rotation" name="Rotation">
        {(value, disabled, set) => <NumberField label="Rotation" unit="degrees" rule={CLIP_FIELDS.rotation} disabled={disabled} value={value[0]} onCommit={(r) => set([r])} />}
      </AnimatedRow>
      <PercentRow context={context} property="opacity" name="Opacity" rule={CLIP_FIELDS.opacity} />
      {hasCrop && (
        <AnimatedRow context={context} property="crop" name="Crop">
          {(value, disabled, set) => cropping || (clip.keyframes.crop ?? []).length > 0 ? (
            <>
              {(['cropLeft', 'cropTop', 'cropRight', 'cropBottom'] as const).map((key, i) => (
                <NumberField key={key} label={CLIP_FIELDS[key].label} unit="%" rule={CLIP_FIELDS[key]} disabled={disabled} value={value[i] * 100}
                  onCommit={(n) => set(value.map((v, j) => (j === i ? n / 100 : v)))} />
              ))}
              {cropping && <Button size="sm" variant="ghost" onClick={() => setCropping(false)}>Done</Button>}
            </>
          ) : (
            <>
              <span>{cropSummary(clip, value)}</span>
              <Button size="sm" variant="ghost" onClick={() => setCropping(true)}>Change</Button>
            </>
          )}
        </AnimatedRow>
      )}
      {clip.kind === 'compound' && <PercentRow context={context} property="volume" name="Volume" rule={CLIP_FIELDS.volume} />}
    </section>
  );
}

function PercentRow({ context, property, name, rule }: { context: ClipContext; property: 'opacity' | 'volume'; name: string; rule: typeof CLIP_FIELDS.opacity }) {
  return (
    <AnimatedRow context={context} property={property} name={name}>
      {(value, disabled, set) => <NumberField label={name} unit="%" rule={rule} disabled={disabled} value={value[0] * 100} onCommit={(n) => set([n / 100])} />}
    </AnimatedRow>
  );
}
