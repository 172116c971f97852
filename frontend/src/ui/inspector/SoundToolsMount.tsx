// Until the clip inspector has its sound tab: the sound tools of the one selected sound clip, else nothing.
import { useProject } from '../../services/project/editor';
import { useTimelineView } from '../timeline/TimelineView';
import { SoundTools } from './SoundTools';

export function SelectedSoundTools() {
  const selection = useTimelineView((v) => v.selection);
  const only = selection.size === 1 ? [...selection][0] : null;
  const isSound = useProject((s) => only !== null && s !== null && s.sequence.tracks.some((t) => t.clips.some((c) => c.id === only && c.kind === 'media' && c.stream === 'audio')));
  return only !== null && isSound ? <SoundTools clipId={only} /> : null;
}
