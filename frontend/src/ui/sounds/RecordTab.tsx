// The Record tab: the microphone choice, count-in and play-along switches, the level meter and the
// Record/Stop button over a `Recorder`.
import { useEffect, useReducer, useState } from 'react';
import { DEFAULT_MICROPHONE, durationText, RECORD_EXPLANATION } from '../../model/sound/recording';
import { microphoneChoices, openMicrophone, type MicrophoneChoice } from '../../services/sound/microphone';
import { editorStore, useProject } from '../../services/editor';
import { Button, Switch } from '../kit';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { placeSound } from './placeAtPlayhead';
import { Recorder } from './recorder';

export function RecordTab() {
  const open = useProject((s) => s !== null);
  const edits = useTimelineEdits();
  const view = useTimelineViewStore();
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [recorder] = useState(() => new Recorder({
    session: () => editorStore.getState().session,
    open: openMicrophone,
    playhead: () => view.getState().playhead,
    play: (on) => view.getState().requestTransport(on ? 'play' : 'pause'),
    place: (session, media, frame, length) => placeSound(session, edits, media, frame, { length }),
    onChange: redraw,
    wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  }));
  const [devices, setDevices] = useState<MicrophoneChoice[]>([]);
  const [device, setDevice] = useState('');
  const [countIn, setCountIn] = useState(true);
  const [playAlong, setPlayAlong] = useState(true);
  const busy = recorder.state !== 'idle';
  const live = recorder.state === 'counting' || recorder.state === 'recording';

  useEffect(() => {
    void microphoneChoices().then(setDevices);
    return () => void recorder.stop();
  }, [recorder]);
  useEffect(() => {
    if (!live) return;
    let frame = requestAnimationFrame(function tick() {
      redraw();
      frame = requestAnimationFrame(tick);
    });
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') void recorder.stop();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('keydown', onKey);
    };
  }, [live, recorder]);

  const press = () => {
    if (live) void recorder.stop();
    else void recorder.start(device === '' ? null : device, countIn, playAlong).then(() => microphoneChoices().then(setDevices));
  };
  const label = live ? 'Stop' : recorder.state === 'opening' ? 'Opening the microphone…' : recorder.state === 'saving' ? 'Keeping the take…' : 'Record';
  return (
    <div className="sounds-record">
      <p>{RECORD_EXPLANATION}</p>
      <label>
        Microphone
        <select value={device} disabled={busy} onChange={(e) => setDevice(e.target.value)}>
          {(devices.length === 0 ? [{ id: '', name: DEFAULT_MICROPHONE }] : devices).map((d) => (
            <option key={d.id} value={d.id}>{d.name}</option>
          ))}
        </select>
      </label>
      <Switch label="Count in 3, 2, 1" checked={countIn} onCheckedChange={setCountIn} disabled={busy} />
      <Switch label="Play the timeline while recording" checked={playAlong} onCheckedChange={setPlayAlong} disabled={busy} />
      <meter aria-label="Microphone level" min={0} max={1} low={0.6} high={0.9} optimum={0.3} value={live ? recorder.level() : 0} />
      {recorder.state === 'counting' && <p className="sounds-count" aria-live="assertive">{recorder.count}</p>}
      {recorder.state === 'recording' && <p className="sounds-elapsed">{`Recording ${durationText(recorder.seconds)}`}</p>}
      <Button onClick={press} disabled={!open || recorder.state === 'opening' || recorder.state === 'saving'}>{label}</Button>
      {recorder.message !== null && <p className="sounds-status" role="status">{recorder.message}</p>}
    </div>
  );
}
