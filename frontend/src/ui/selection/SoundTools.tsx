// The sound tools of a sound clip in the inspector: voice enhance, loudness to −14 LUFS, the five-band
// equaliser, ducking under the other sounds and beat markers. Each tool ends as ordinary edits.
import { createContext, useContext, useRef, useState } from 'react';
import type { MediaClip, Sequence } from '../../model/document/project';
import { beatFrames, beatMarkerCommand } from '../../model/sound/beats';
import {
  BAND_FREQUENCIES, duckCommand, duckedText, enhanceCommand, equaliserCommand, equaliserGains, equaliserSummary, frequencyText, gainText,
  loudnessCommand, loudnessEffect, loudnessText, measuredBefore,
} from '../../model/sound/soundToolEdits';
import { ENHANCE_TYPE, EQUALISER_PRESETS, loudnessGain, presetOf, type Bands } from '../../model/sound/soundChain';
import { soundTools, type SoundToolsService, type ToolOptions } from '../../services/sound/soundTools';
import { editorStore, useProject } from '../../services/editor';
import { newId } from '../../services/project/ids';
import { Button, Progress, Switch } from '../kit';
import { useTimelineEdits } from '../editor/TimelineView';

/** The page's sound tools unless a surrounding component supplies others. */
export const SoundToolsContext = createContext<SoundToolsService>(soundTools);

interface Found {
  readonly clip: MediaClip;
  readonly trackId: string;
  readonly sequence: Sequence;
}

function findClip(clipId: string): Found | null {
  const session = editorStore.getState().session;
  if (session === null) return null;
  const sequence = session.sequence;
  for (const track of sequence.tracks) {
    const clip = track.clips.find((c) => c.id === clipId);
    if (clip !== undefined) return clip.kind === 'media' ? { clip, trackId: track.id, sequence } : null;
  }
  return null;
}

interface Running {
  readonly stage: string;
  readonly progress: number;
  readonly abort: AbortController;
}

export function SoundTools({ clipId }: { clipId: string }) {
  const tools = useContext(SoundToolsContext);
  const edits = useTimelineEdits();
  // The document and the current sequence are the same objects until an edit, so they redraw this exactly then.
  useProject((s) => s?.project);
  useProject((s) => s?.sequence);
  const found = findClip(clipId);
  const [running, setRunning] = useState<Running | null>(null);
  const [result, setResult] = useState<string | null>(null);
  const [every, setEvery] = useState<1 | 4>(1);
  const [dragged, setDragged] = useState<Bands | null>(null);
  const busy = useRef(false);
  if (found === null) return null;
  const { clip } = found;

  /** Runs one tool: its stage and progress show meanwhile; the clip is looked up again at the end. */
  const run = async <T,>(stage: string, work: (options: ToolOptions) => Promise<T>, done: (value: T, now: Found) => void) => {
    if (busy.current) return;
    busy.current = true;
    const abort = new AbortController();
    setResult(null);
    setRunning({ stage, progress: 0, abort });
    try {
      const value = await work({ signal: abort.signal, onProgress: (progress) => setRunning({ stage, progress, abort }) });
      const now = findClip(clipId);
      if (now !== null) done(value, now);
    } catch (error) {
      if (!abort.signal.aborted) setResult(`${stage.replace(/…$/, '')} did not work: ${error instanceof Error ? error.message : String(error)}.`);
    } finally {
      busy.current = false;
      setRunning(null);
    }
  };
  const session = () => editorStore.getState().session;
  const disabled = running !== null;
  const enhanced = clip.effects.some((e) => e.type === ENHANCE_TYPE);
  const loudness = loudnessEffect(clip);
  const gains = dragged ?? equaliserGains(clip);
  const summary = equaliserSummary(gains);
  const measure = () => {
    const s = session();
    if (s === null) return;
    void run('Measuring the loudness…', (o) => tools.loudness(s, clip, found.trackId, o), (measured, now) => {
      edits.execute(loudnessCommand(now.sequence.id, now.clip, measured));
      setResult(Number.isFinite(measured.integrated) ? `Measured ${loudnessText(measured.integrated)}.` : 'It is silent: there is nothing to bring up.');
    });
  };
  const duck = () => {
    const s = session();
    if (s === null) return;
    void run('Listening to the other sounds…', (o) => tools.ducking(s, clipId, o), (points, now) => {
      if (points.length === 0) return setResult('Nothing else plays over this clip.');
      edits.execute(duckCommand(now.sequence.id, now.clip, points));
      setResult(duckedText(points));
    });
  };
  const markBeats = () => {
    const s = session();
    if (s === null) return;
    void run('Listening for the beats…', (o) => tools.beats(s, clip, found.trackId, o), (beats, now) => {
      const fps = now.sequence.fps.numerator / now.sequence.fps.denominator;
      const frames = beats.bpm === 0 ? [] : beatFrames(beats.beats, every, fps, now.clip.duration);
      if (frames.length === 0) return setResult('No steady beat was heard.');
      edits.execute(beatMarkerCommand(now.sequence.id, now.clip, frames, every, newId));
      setResult(`Marked ${frames.length} ${every === 4 ? 'bars' : 'beats'} at ${Math.round(beats.bpm)} BPM.`);
    });
  };
  const writeGains = (next: Bands | null) => {
    setDragged(null);
    edits.execute(equaliserCommand(found.sequence.id, clip, next));
  };
  const measuredValue = typeof loudness?.params.measured === 'number' ? loudness.params.measured : null;
  const shapes = [
    { value: 'off', label: 'Off' },
    ...EQUALISER_PRESETS.filter((p) => p.key !== 'flat').map((p) => ({ value: p.key, label: p.name })),
    ...(summary === 'Custom' ? [{ value: 'custom', label: 'Custom' }] : []),
  ];

  return (
    <div className="sound-tools">
      <div className="sound-tool">
        <Switch label="Enhance voice" checked={enhanced} disabled={disabled} onCheckedChange={(on) => edits.execute(enhanceCommand(found.sequence.id, clip, on))} />
        <p className="sound-tool-hint">Cuts low rumble and evens the level of speech.</p>
      </div>
      <div className="sound-tool">
        <Switch
          label="Normalise loudness"
          checked={loudness !== undefined}
          disabled={disabled}
          onCheckedChange={(on) => (on ? measure() : edits.execute(loudnessCommand(found.sequence.id, clip, null)))}
        />
        <p className="sound-tool-hint">
          {measuredValue !== null
            ? `${loudnessText(measuredValue)}, ${gainText(loudnessGain(loudness?.params ?? {}))} to −14 LUFS.`
            : 'Brings it to −14 LUFS, the loudness video sites play.'}
        </p>
        {loudness !== undefined && measuredBefore(clip) && (
          <p className="sound-tool-note">
            Measured before its voice tools changed.
            <Button size="sm" variant="outline" disabled={disabled} onClick={measure}>Measure again</Button>
          </p>
        )}
      </div>
      <fieldset className="sound-tool">
        <legend>{`Equaliser: ${summary}`}</legend>
        <label>
          Shape
          <select
            value={gains === null ? 'off' : presetOf(gains)}
            disabled={disabled}
            onChange={(e) => writeGains(e.target.value === 'off' ? null : (EQUALISER_PRESETS.find((p) => p.key === e.target.value)?.gains ?? null))}
          >
            {shapes.map((s) => <option key={s.value} value={s.value}>{s.label}</option>)}
          </select>
        </label>
        {BAND_FREQUENCIES.map((hz, band) => (
          <label key={hz}>
            {frequencyText(hz)}
            <input
              type="range" min={-12} max={12} step={0.5} disabled={disabled}
              value={gains?.[band] ?? 0}
              onChange={(e) => {
                const next = [...(gains ?? [0, 0, 0, 0, 0])] as [number, number, number, number, number];
                next[band] = Number(e.target.value);
                setDragged(next);
              }}
              onPointerUp={() => dragged !== null && writeGains(dragged)}
              onKeyUp={() => dragged !== null && writeGains(dragged)}
            />
          </label>
        ))}
      </fieldset>
      <div className="sound-tool">
        <Button disabled={disabled} onClick={duck}>Duck under the voice</Button>
        <p className="sound-tool-hint">Lowers it while any other sound plays over it.</p>
      </div>
      <div className="sound-tool">
        <Button disabled={disabled} onClick={markBeats}>Mark the beats</Button>
        <label>
          Mark
          <select value={String(every)} disabled={disabled} onChange={(e) => setEvery(e.target.value === '4' ? 4 : 1)}>
            <option value="1">Every beat</option>
            <option value="4">Every bar</option>
          </select>
        </label>
        <p className="sound-tool-hint">Puts a marker on each beat, to cut to.</p>
      </div>
      {running !== null && (
        <div className="sound-tool-running">
          <Progress stage={running.stage} percent={Math.round(running.progress * 100)} />
          <Button size="sm" variant="outline" onClick={() => running.abort.abort()}>Stop</Button>
        </div>
      )}
      {result !== null && <p className="sound-tool-result" role="status">{result}</p>}
    </div>
  );
}
