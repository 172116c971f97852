// The selection panel: the settings of what the timeline has selected. One clip shows in tabs, several as a
// count, none as the settings of the sequence being edited. Every control commits one edit command.

import { useMemo, useState, type ReactNode } from 'react';
import type { Clip, Sequence } from '../../model/document/project';
import type { EditCommand } from '../../model/edit/commands';
import { shownTab, TAB_LABELS, tabsOf, type InspectorTab } from '../../model/inspector/fields';
import { findClip } from '../../model/timeline/builders';
import { editorStore, useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import { Tabs } from '../kit';
import { createTimelineActions, type TimelineActionSet } from '../editor/actions';
import { useTimelineEdits, useTimelineView, useTimelineViewStore } from '../editor/TimelineView';
import { ClipPage } from './ClipPage';
import { LookPage } from './LookPage';
import { MotionPage } from './MotionPage';
import { SequenceSettings } from './SequenceSettings';
import { SoundPage } from './SoundPage';
import { usePlayhead } from './usePlayhead';
import './selectionPanel.css';

/** What every tab reads and edits with. */
export interface ClipContext {
  readonly session: EditorProject;
  readonly sequence: Sequence;
  readonly clip: Clip;
  readonly playhead: number;
  readonly rate: number;
  execute(command: EditCommand | null): boolean;
  setPlayhead(frame: number): void;
  /** Shows a sequence in the preview in place of the document's, or the document's again with null. */
  setPending(sequence: Sequence | null): void;
  readonly actions: TimelineActionSet;
}

/** Where the other parts of the editor put their own editors into the tabs. */
export interface SelectionSlots {
  /** The text clip's own fields, above its transform. */
  readonly text?: (clip: Clip) => ReactNode;
  /** The caption clip's own fields, above its transform. */
  readonly caption?: (clip: Clip) => ReactNode;
  /** The sound tools of a sound media clip, in its Sound tab. */
  readonly sound?: (clip: Clip) => ReactNode;
}

export function SelectionPanel({ slots = {} }: { slots?: SelectionSlots }) {
  const session = useProject((s) => s);
  const sequence = useProject((s) => s?.sequence ?? null);
  const selection = useTimelineView((v) => v.selection);
  const playhead = usePlayhead();
  const edits = useTimelineEdits();
  const view = useTimelineViewStore();
  const actions = useMemo(() => createTimelineActions({ view, session: () => editorStore.getState().session }), [view]);
  const [remembered, setRemembered] = useState<InspectorTab>('clip');

  if (session === null || sequence === null) return null;
  const selected = [...selection].map((id) => findClip(sequence, id)).filter((p) => p !== null);
  if (selected.length > 1) {
    return (
      <div className="inspector">
        <h3 className="inspector-heading">Clips</h3>
        <p>{selected.length} clips selected.</p>
      </div>
    );
  }
  if (selected.length === 0) {
    return (
      <div className="inspector">
        <h3 className="inspector-heading">Sequence</h3>
        <SequenceSettings session={session} sequence={sequence} execute={(c) => edits.execute(c)} />
      </div>
    );
  }
  const clip = selected[0].clip;
  const context: ClipContext = {
    session, sequence, clip, playhead, actions,
    rate: sequence.fps.numerator / sequence.fps.denominator,
    execute: (command) => edits.execute(command),
    setPlayhead: (frame) => view.getState().setPlayhead(frame),
    setPending: (sequence) => view.getState().setPending(sequence),
  };
  const tabs = tabsOf(clip);
  const tab = shownTab(remembered, tabs);
  const body = (
    <div className="inspector-tab" key={clip.id}>
      {tab === 'clip' && <ClipPage context={context} text={slots.text} caption={slots.caption} />}
      {tab === 'look' && <LookPage context={context} />}
      {tab === 'motion' && <MotionPage context={context} />}
      {tab === 'sound' && <SoundPage context={context} tools={slots.sound} />}
    </div>
  );
  return (
    <div className="inspector">
      {tabs.length === 1 ? body : (
        <Tabs label="Clip settings" tabs={tabs.map((t) => ({ value: t, label: TAB_LABELS[t] }))} value={tab} onValueChange={setRemembered}>
          {body}
        </Tabs>
      )}
    </div>
  );
}
