// The speed section of a media clip: the Speed select, the curve presets and the curve editor.

import { useEffect, useRef, useState, type PointerEvent } from 'react';
import { sourceSpan, type MediaClip } from '../../model/document/project';
import type { EditCommand } from '../../model/edit/commands';
import { CURVE_CHOICE, curvePreset, playsText, speedChoices } from '../../model/inspector/clipTab';
import {
  addPoint, clampSpeed, GRAPH_HEIGHT, GRAPH_WIDTH, heightSpeed, keyPoint, movePoint, removePoint, shapeOf, speedHeight,
} from '../../model/inspector/speedGraph';
import { SPEED_PRESETS, type SpeedShape } from '../../model/keyframes/speedCurve';
import { timecode } from '../../model/timeline/timecode';
import { Button, Select, Switch } from '../kit';
import type { ClipContext } from './SelectionPanel';

const speedLabel = (n: number) => `${n}×`;

export function SpeedSection({ context, clip }: { context: ClipContext; clip: MediaClip }) {
  const { sequence, execute, rate } = context;
  const [choosing, setChoosing] = useState(false);
  const on = { sequenceId: sequence.id, clipId: clip.id, linked: true } as const;
  const setCurve = (shape: SpeedShape | null): EditCommand => ({ type: 'setSpeedCurve', ...on, shape, ...(shape === null ? {} : { ripple: true }) });
  const preset = curvePreset(clip);
  const options = [
    ...speedChoices(clip).map((n) => ({ value: String(n), label: speedLabel(n) })),
    { value: CURVE_CHOICE, label: 'Curve…' },
  ];
  const value = clip.curve !== null ? CURVE_CHOICE : String(clip.speed);
  return (
    <section className="inspector-section" aria-label="Speed">
      <label className="inspector-select">
        <span>Speed</span>
        <Select
          size="sm"
          aria-label="Speed"
          value={value}
          options={options}
          onValueChange={(v) => {
            if (v === CURVE_CHOICE) setChoosing(true);
            else execute({ type: 'setSpeed', ...on, speed: Number(v), ripple: true });
          }}
        />
      </label>
      {(choosing || clip.curve !== null) && (
        <div className="inspector-curves" role="group" aria-label="Speed curves">
          <Button size="sm" variant="ghost" aria-pressed={clip.curve === null} onClick={() => execute(clip.curve === null ? null : setCurve(null))}>None</Button>
          {SPEED_PRESETS.map((p) => (
            <Button key={p.key} size="sm" variant="ghost" aria-pressed={preset?.key === p.key} onClick={() => execute(preset?.key === p.key ? null : setCurve(p.shape))}>
              {p.name}
            </Button>
          ))}
        </div>
      )}
      {clip.curve !== null && <CurveEditor context={context} clip={clip} name={preset?.name ?? 'Custom'} onShape={(shape) => execute(setCurve(shape))} />}
      {(clip.curve !== null || clip.speed !== 1) && (
        <>
          <p className="inspector-note">{playsText(timecode(Math.round(sourceSpan(clip)), rate), timecode(clip.duration, rate))}</p>
          <Switch label="Keep the sound's pitch" checked={clip.keepPitch} onCheckedChange={(keepPitch) => execute({ type: 'setKeepPitch', ...on, keepPitch })} />
        </>
      )}
    </section>
  );
}

function CurveEditor({ context, clip, name, onShape }: { context: ClipContext; clip: MediaClip; name: string; onShape: (shape: SpeedShape) => void }) {
  const stored = shapeOf(clip.curve!, clip.duration);
  const [shape, setShape] = useState(stored);
  const dragging = useRef<number | null>(null);
  const svg = useRef<SVGSVGElement>(null);
  useEffect(() => setShape(shapeOf(clip.curve!, clip.duration)), [clip.curve, clip.duration]);
  const x = (at: number) => at * GRAPH_WIDTH;
  const y = (speed: number) => (1 - speedHeight(speed)) * GRAPH_HEIGHT;
  const placeOf = (event: PointerEvent) => {
    const box = svg.current!.getBoundingClientRect();
    return { at: (event.clientX - box.left) / box.width, height: 1 - (event.clientY - box.top) / box.height };
  };
  const local = context.playhead - clip.start;
  const points = shape.map((p) => `${x(p.at)},${y(p.speed)}`).join(' ');
  return (
    <div className="inspector-curve">
      <p className="inspector-note">{`${name}: drag a point, click the graph to add one, Delete to take one away.`}</p>
      <svg
        ref={svg}
        viewBox={`0 0 ${GRAPH_WIDTH} ${GRAPH_HEIGHT}`}
        role="img"
        aria-label="Speed curve"
        onPointerDown={(event) => {
          if (event.target !== svg.current) return;
          const { at } = placeOf(event);
          const next = addPoint(shape, clip.curve!, clip.duration, at);
          if (next !== null) onShape(next);
        }}
        onPointerMove={(event) => {
          if (dragging.current === null) return;
          const { at, height } = placeOf(event);
          setShape(movePoint(shape, dragging.current, at, Math.round(clampSpeed(heightSpeed(height)) * 100) / 100));
        }}
        onPointerUp={() => {
          if (dragging.current !== null && JSON.stringify(shape) !== JSON.stringify(stored)) onShape(shape);
          dragging.current = null;
        }}
      >
        {[10, 1, 0.1].map((s) => <line key={s} x1={0} x2={GRAPH_WIDTH} y1={y(s)} y2={y(s)} className={s === 1 ? 'guide-solid' : 'guide'} />)}
        <polyline points={points} className="curve-line" />
        {local >= 0 && local < clip.duration && <line x1={x(local / clip.duration)} x2={x(local / clip.duration)} y1={0} y2={GRAPH_HEIGHT} className="curve-playhead" />}
        {shape.map((p, i) => (
          <circle
            key={i}
            cx={x(p.at)}
            cy={y(p.speed)}
            r={5}
            tabIndex={0}
            role="slider"
            aria-label={`Speed point ${i + 1}`}
            aria-valuenow={p.speed}
            aria-valuetext={`${Math.round(p.at * 100)}% in, ${p.speed.toFixed(2)}×`}
            onPointerDown={(event) => {
              dragging.current = i;
              (event.target as Element).setPointerCapture?.(event.pointerId);
            }}
            onDoubleClick={() => {
              const next = removePoint(shape, i);
              if (next !== null) onShape(next);
            }}
            onKeyDown={(event) => {
              const next = keyPoint(shape, i, event.key);
              if (next === null) return;
              event.preventDefault();
              onShape(next);
            }}
          />
        ))}
      </svg>
    </div>
  );
}
