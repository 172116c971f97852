// The captions panel's Transcript view, or a word to open a project first.
import { useProject } from '../../services/editor';
import { Transcript } from './Transcript';

export const NO_SEQUENCE = 'Open a project to see its captions.';

export function TranscriptTab() {
  const open = useProject((s) => s !== null);
  return open ? <Transcript /> : <p className="captions-intro">{NO_SEQUENCE}</p>;
}
