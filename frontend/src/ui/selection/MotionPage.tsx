// The Motion tab: "Moves", the clip's in, out and looping animations, each fitted to its room and
// each shown as a card whose sample plays the move while pointed at.

import { useEffect, useState } from 'react';
import type { ClipAnimations } from '../../model/document/project';
import { PHASES, type Phase } from '../../model/catalogues/textAnimations';
import { chooseMove, lengthSeconds, movesFor, moveLength, movesSummary, NO_ROOM, PHASE_LABELS, phaseRoom } from '../../model/inspector/moves';
import type { DrawerLook } from '../../services/render/effectsDrawer';
import { PickerCard } from '../effects/PickerCard';
import { useDrawer } from '../effects/useDrawer';
import type { ClipContext } from './SelectionPanel';
import { Section } from './controls';
import '../effects/pickers.css';

const STILL: DrawerLook = { effects: [] };
const looks = new Map<string, DrawerLook>();

/** The sample a move's card plays, one object per phase and kind so that a card draws it once. */
function moveLook(phase: Phase, type: string): DrawerLook {
  const key = `${phase}:${type}`;
  let look = looks.get(key);
  if (look === undefined) looks.set(key, (look = { effects: [], animation: { phase, type } }));
  return look;
}

export function MotionPage({ context }: { context: ClipContext }) {
  const { clip, sequence, execute, rate } = context;
  const drawer = useDrawer();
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
          <div role="group" aria-label="Moves" className="inspector-moves">
            <div className="picker-grid">
              <PickerCard id="none" name="None" look={STILL} moves={false} drawer={drawer} favourite={false} chosen={present === null}
                onChoose={() => set(chooseMove(clip, phase, null, rate))} />
            </div>
            {categories.map((category) => (
              <section key={category} aria-label={category}>
                <h5 className="inspector-group">{category}</h5>
                <div className="picker-grid">
                  {movesFor(phase).filter((a) => a.category === category).map((a) => (
                    <PickerCard key={a.key} id={`${phase}:${a.key}`} name={a.name} look={moveLook(phase, a.key)} moves drawer={drawer} favourite={false}
                      chosen={present?.type === a.key} onChoose={() => set(chooseMove(clip, phase, a.key, rate))} />
                  ))}
                </div>
              </section>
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
