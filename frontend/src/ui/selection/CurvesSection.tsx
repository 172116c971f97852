// The Curves section: a channel's tone curve as a square to click, drag and key, and its strength.

import { useEffect, useRef, useState, type PointerEvent } from 'react';
import type { ClipEffect } from '../../model/document/project';
import {
  addCurvePoint, channelPoints, CURVE_CHANNELS, CURVES_HELP, curveSamples, isStraight, keyCurvePoint, moveCurvePoint, pointText,
  removeCurvePoint, storedCurve, type CurveChannel,
} from '../../model/inspector/curvePoints';
import { listSummary, removeEffect, setGradeEffect } from '../../model/inspector/look';
import type { EffectDefinition } from '../../model/render/effects';
import type { CurvePoint } from '../../model/render/toneCurves';
import { Button, Select } from '../kit';
import { ParamControl, Section } from './controls';

const SIZE = 100;

interface Props {
  readonly definition: EffectDefinition;
  readonly effects: readonly ClipEffect[];
  readonly setEffects: (effects: readonly ClipEffect[]) => boolean;
}

export function CurvesSection({ definition, effects, setEffects }: Props) {
  const effect = effects.find((e) => e.type === definition.key) ?? null;
  const [channel, setChannel] = useState<CurveChannel>('master');
  const bent = CURVE_CHANNELS.filter((c) => !isStraight(channelPoints(effect?.params[c.key]))).map((c) => c.name);
  const name = CURVE_CHANNELS.find((c) => c.key === channel)!.name;
  const commit = (points: readonly CurvePoint[]) => setEffects(setGradeEffect(effects, definition, { [channel]: storedCurve(points) }));
  return (
    <Section title="Curves" summary={listSummary(bent, 4)}>
      <label className="inspector-select">
        <span>Channel</span>
        <Select size="sm" aria-label="Channel" value={channel} options={CURVE_CHANNELS.map((c) => ({ value: c.key, label: c.name }))} onValueChange={setChannel} />
      </label>
      <CurveSquare key={channel} name={name} points={channelPoints(effect?.params[channel])} onCommit={commit} />
      <p className="inspector-note">{CURVES_HELP}</p>
      {effect !== null && definition.params.filter((p) => p.key === 'strength').map((param) => (
        <ParamControl key={param.key} param={param} stored={effect.params[param.key]}
          onCommit={(value) => setEffects(setGradeEffect(effects, definition, { [param.key]: value }))} />
      ))}
      {effect !== null && <Button size="sm" variant="ghost" onClick={() => setEffects(removeEffect(effects, effect.id))}>Reset the curves</Button>}
    </Section>
  );
}

function CurveSquare({ name, points, onCommit }: { name: string; points: CurvePoint[]; onCommit: (points: readonly CurvePoint[]) => void }) {
  const [shown, setShown] = useState(points);
  const stored = JSON.stringify(points);
  useEffect(() => setShown(JSON.parse(stored) as CurvePoint[]), [stored]);
  const dragging = useRef<number | null>(null);
  const svg = useRef<SVGSVGElement>(null);
  const placeOf = (event: PointerEvent) => {
    const box = svg.current!.getBoundingClientRect();
    return { x: (event.clientX - box.left) / box.width, y: 1 - (event.clientY - box.top) / box.height };
  };
  const line = curveSamples(shown).map(([x, y]) => `${x * SIZE},${(1 - y) * SIZE}`).join(' ');
  return (
    <svg
      ref={svg}
      className="inspector-curve-square"
      viewBox={`0 0 ${SIZE} ${SIZE}`}
      role="group"
      aria-label={`${name} curve`}
      onPointerDown={(event) => {
        if (event.target !== svg.current && !(event.target as Element).classList.contains('curve-guide')) return;
        const next = addCurvePoint(shown, placeOf(event).x);
        if (next !== null) onCommit(next);
      }}
      onPointerMove={(event) => {
        if (dragging.current === null) return;
        const { x, y } = placeOf(event);
        setShown(moveCurvePoint(shown, dragging.current, x, y));
      }}
      onPointerUp={() => {
        if (dragging.current !== null && JSON.stringify(shown) !== stored) onCommit(shown);
        dragging.current = null;
      }}
    >
      {[25, 50, 75].map((g) => (
        <g key={g}>
          <line className="curve-guide" x1={g} x2={g} y1={0} y2={SIZE} />
          <line className="curve-guide" x1={0} x2={SIZE} y1={g} y2={g} />
        </g>
      ))}
      <line className="curve-guide" x1={0} y1={SIZE} x2={SIZE} y2={0} />
      <polyline className="curve-line" points={line} />
      {shown.map((p, i) => (
        <circle
          key={i}
          cx={p[0] * SIZE}
          cy={(1 - p[1]) * SIZE}
          r={3}
          tabIndex={0}
          role="slider"
          aria-label={`${name} point ${i + 1}`}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={Math.round(p[1] * 100)}
          aria-valuetext={pointText(p)}
          onPointerDown={(event) => {
            dragging.current = i;
            (event.target as Element).setPointerCapture?.(event.pointerId);
          }}
          onDoubleClick={() => {
            const next = removeCurvePoint(shown, i);
            if (next !== null) onCommit(next);
          }}
          onKeyDown={(event) => {
            const next = keyCurvePoint(shown, i, event.key, event.shiftKey);
            if (next === null) return;
            event.preventDefault();
            onCommit(next);
          }}
        />
      ))}
    </svg>
  );
}
