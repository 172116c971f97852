// The Motion tab: "Moves", the clip's in, out and looping animations, each fitted to its room.

import { useEffect, useState } from 'react';
import type { ClipAnimations } from '../../model/document/project';
import { PHASES, type Phase } from '../../model/catalogues/textAnimations';
import { chooseMove, lengthSeconds, movesFor, moveLength, movesSummary, NO_ROOM, PHASE_LABELS, phaseRoom } from '../../model/inspector/moves';
import type { ClipContext } from './Inspector';
import { Section } from './controls';

export function MotionTab({ context }: { context: ClipContext }) {
  const { clip, sequence, execute, rate } = context;
  const [phase, setPhase] = useState<Phase>('in');
  const set = (animations: ClipAnimations | null) =>
    execute(animations === null ? null : { type: 'updateClip', sequenceId: sequence.id, clipId: clip.id, changes: { animations } });
  const room = phaseRoom(clip, phase);
  const present = clip.animations[phase];
  const categories = [...new Set(movesFor(phase).map((a) => a.category))];
  return (
    <Section title="Moves" summary={movesSummary(clip.animations)} open>
      <div role="radiogroup" aria-label="When" className="inspector-segmented">
        <span>When</span>
        {PHASES.map((p) => (
          <button key={p} type="button" role="radio" aria-checked={p === phase} onClick={() => setPhase(p)}>{PHASE_LABELS[p]}</button>
        ))}
      </div>
      {room < 1 && phase !== 'loop' ? <p className="inspector-note">{NO_ROOM[phase]}</p> : (
        <>
          {present !== null && <LengthField seconds={lengthSeconds(present.duration, rate)} onCommit={(typed) => set(moveLength(clip, phase, typed, rate))} />}
          <div role="radiogroup" aria-label="Moves" className="inspector-moves">
            <button type="button" role="radio" aria-checked={present === null} onClick={() => set(chooseMove(clip, phase, null, rate))}>None</button>
            {categories.map((category) => (
              <div key={category} role="group" aria-label={category}>
                <span className="inspector-group">{category}</span>
                {movesFor(phase).filter((a) => a.category === category).map((a) => (
                  <button key={a.key} type="button" role="radio" aria-checked={present?.type === a.key} onClick={() => set(chooseMove(clip, phase, a.key, rate))}>
                    {a.name}
                  </button>
                ))}
              </div>
            ))}
          </div>
        </>
      )}
    </Section>
  );
}

function LengthField({ seconds, onCommit }: { seconds: string; onCommit: (typed: string) => void }) {
  const [text, setText] = useState(seconds);
  useEffect(() => setText(seconds), [seconds]);
  const commit = () => {
    setText(seconds);
    if (text !== seconds) onCommit(text);
  };
  return (
    <label className="inspector-number">
      <span>Length</span>
      <input className="input" inputMode="decimal" aria-label="Length (seconds)" value={text} onChange={(e) => setText(e.target.value)} onBlur={commit}
        onKeyDown={(e) => e.key === 'Enter' && commit()} />
      <span className="inspector-unit">s</span>
    </label>
  );
}
