// The Sound tab of a sound media clip: the frame the clip's sound tools sit in.

import type { ReactNode } from 'react';
import type { Clip } from '../../model/document/project';
import type { ClipContext } from './SelectionPanel';

export const NO_SOUND_TOOLS = 'The sound tools are not part of this version of Durira yet.';

export function SoundPage({ context, tools }: { context: ClipContext; tools?: (clip: Clip) => ReactNode }) {
  return (
    <section className="inspector-sound" aria-label="Sound tools">
      {tools === undefined ? <p className="inspector-note">{NO_SOUND_TOOLS}</p> : tools(context.clip)}
    </section>
  );
}
