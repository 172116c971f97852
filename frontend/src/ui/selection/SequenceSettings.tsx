// The settings of the sequence being edited, shown when nothing is selected: aspect and background.

import type { Sequence, SequenceBackground } from '../../model/document/project';
import type { EditCommand } from '../../model/edit/commands';
import { displayName } from '../../model/media/cacheRules';
import {
  ASPECT_CHOICES, aspectCommand, BACKGROUND_HINT, backgroundCommand, backgroundOfKind, BLUR_DETAIL, chosenAspect,
  COMPOUND_SEQUENCE_NOTE, formatLine, NO_PICTURES, type BackgroundKind,
} from '../../model/inspector/sequenceSettings';
import type { EditorProject } from '../../services/project/editorProject';
import { Select } from '../kit';
import { ColourControl, Slider } from './controls';

interface Props {
  readonly session: EditorProject;
  readonly sequence: Sequence;
  execute(command: EditCommand | null): boolean;
}

const KINDS: readonly { kind: BackgroundKind; label: string }[] = [
  { kind: 'colour', label: 'A colour' },
  { kind: 'blur', label: 'The picture, blurred' },
  { kind: 'image', label: 'A picture' },
];

export function SequenceSettings({ session, sequence, execute }: Props) {
  const media = session.project.media;
  const pictures = media.filter((m) => m.kind === 'image');
  const chosen = chosenAspect(sequence);
  const background = sequence.background;
  const setBackground = (next: SequenceBackground | null) => next !== null && execute(backgroundCommand(sequence, next));
  return (
    <div className="inspector-sequence">
      <p className="inspector-title">{sequence.name}</p>
      <p className="inspector-times">{formatLine(sequence)}</p>
      {sequence.compound ? <p className="inspector-note">{COMPOUND_SEQUENCE_NOTE}</p> : (
        <>
          <div role="radiogroup" aria-label="Aspect" className="inspector-aspects">
            <span>Aspect</span>
            {ASPECT_CHOICES.map((choice) => (
              <button key={choice.label} type="button" role="radio" aria-checked={choice === chosen} onClick={() => execute(aspectCommand(sequence, choice))}>
                <span className="aspect-frame" style={{ aspectRatio: `${choice.width} / ${choice.height}` }} aria-hidden />
                {choice.label}
              </button>
            ))}
          </div>
          <div role="radiogroup" aria-label="Background" aria-describedby="sequence-background-hint" className="inspector-backgrounds">
            <span>Background</span>
            <p id="sequence-background-hint" className="inspector-note">{BACKGROUND_HINT}</p>
            {KINDS.map(({ kind, label }) => {
              const disabled = kind === 'image' && pictures.length === 0;
              return (
                <button key={kind} type="button" role="radio" aria-checked={background.kind === kind} disabled={disabled}
                  onClick={() => background.kind !== kind && setBackground(backgroundOfKind(kind, media))}>
                  {label}
                  {kind === 'blur' && <span className="inspector-detail">{BLUR_DETAIL}</span>}
                  {disabled && <span className="inspector-detail">{NO_PICTURES}</span>}
                </button>
              );
            })}
          </div>
          {background.kind === 'colour' && (
            <ColourControl label="Background colour" value={background.colour} onCommit={(colour) => setBackground({ kind: 'colour', colour })} />
          )}
          {background.kind === 'blur' && (
            <Slider label="Blur" min={0} max={1} step={0.01} value={background.amount} text={(v) => `${Math.round(v * 100)} %`}
              onCommit={(amount) => setBackground({ kind: 'blur', amount })} />
          )}
          {background.kind === 'image' && (
            <label className="inspector-select">
              <span>Background picture</span>
              <Select size="sm" aria-label="Background picture" value={background.mediaId}
                options={pictures.map((p) => ({ value: p.id, label: displayName(p.path) }))}
                onValueChange={(mediaId) => setBackground({ kind: 'image', mediaId })} />
            </label>
          )}
        </>
      )}
    </div>
  );
}
