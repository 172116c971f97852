// Shows the text inspector while exactly one text clip is selected, else what it wraps.
import type { ReactNode } from 'react';
import { findClip } from '../../model/timeline/builders';
import { useProject } from '../../services/project/editor';
import { useTimelineView } from '../timeline/TimelineView';
import { TextInspector } from './TextInspector';

export function SelectedTextInspector({ children }: { children: ReactNode }) {
  const selection = useTimelineView((v) => v.selection);
  const only = selection.size === 1 ? [...selection][0]! : null;
  const isText = useProject((s) => (s === null || only === null ? false : findClip(s.sequence, only)?.clip.kind === 'text'));
  return isText && only !== null ? <TextInspector key={only} clipId={only} /> : <>{children}</>;
}
