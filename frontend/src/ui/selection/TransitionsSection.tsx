// The transitions at a clip's two edges: type, length and settings, and applying them to every cut.

import { useState } from 'react';
import type { Clip } from '../../model/document/project';
import {
  familyByKey, resolveTransition, transitionName, transitionPresetByKey, type SettingValue, type TransitionSetting,
} from '../../model/catalogues/transitions';
import { findClip } from '../../model/timeline/builders';
import {
  applyToEveryCut, changeTransitionSettings, room, setTransitionLength, setTransitionType, touching, transitionChoices, type Edge,
} from '../../model/timeline/transitionBuilders';
import { Button, Select, Switch } from '../kit';
import type { ClipContext } from './SelectionPanel';
import { ColourControl, NumberField, Slider } from './controls';

const EDGE_NAME: Readonly<Record<Edge, string>> = { in: 'In', out: 'Out' };
const MORE = 'Over 300 more, with moving previews, are in the Transitions tab.';
const SHARED = 'Shared with the clip it meets at this cut.';
const NONE = '__none';

export function TransitionsSection({ context }: { context: ClipContext }) {
  const { clip } = context;
  const [open, setOpen] = useState(false);
  const has = clip.transitionIn !== null || clip.transitionOut !== null;
  if (!has && !open) {
    return (
      <section className="inspector-section" aria-label="Transitions">
        <h4>Transitions</h4>
        <span>None</span> <Button size="sm" variant="ghost" onClick={() => setOpen(true)}>Change</Button>
      </section>
    );
  }
  return (
    <section className="inspector-section" aria-label="Transitions">
      <h4>Transitions</h4>
      <EdgeControls context={context} edge="in" />
      <EdgeControls context={context} edge="out" />
      <p className="inspector-note">{MORE}</p>
    </section>
  );
}

function EdgeControls({ context, edge }: { context: ClipContext; edge: Edge }) {
  const { clip, sequence, execute, actions } = context;
  const ctx = actions.context();
  const track = findClip(sequence, clip.id)?.track;
  const present = edge === 'in' ? clip.transitionIn : clip.transitionOut;
  const choices = transitionChoices(clip);
  const options = [
    { value: NONE, label: 'None' },
    ...choices.map((c) => ({ value: c.type, label: c.name })),
    ...(present !== null && !choices.some((c) => c.type === present.type) ? [{ value: present.type, label: transitionName(present.type) }] : []),
  ];
  const neighbour: Clip | null = track === undefined ? null : touching(track, clip, edge);
  const space = room(clip, edge);
  const family = present === null ? null : familyByKey(transitionPresetByKey(present.type)?.family ?? '');
  const resolved = present === null ? null : resolveTransition(present.type, present.params);
  const name = EDGE_NAME[edge];
  return (
    <div className="inspector-edge" role="group" aria-label={`${name} transition`}>
      <label className="inspector-select">
        <span>{name}</span>
        <Select size="sm" aria-label={name} value={present?.type ?? NONE} options={options}
          onValueChange={(v) => ctx && execute(setTransitionType(ctx, clip.id, edge, v === NONE ? null : v))} />
      </label>
      {present !== null && neighbour !== null && (neighbour[edge === 'in' ? 'transitionOut' : 'transitionIn'] !== null) && <p className="inspector-note">{SHARED}</p>}
      {present !== null && (
        <div className="field">
          <NumberField label={`${name} length`} unit="frames" rule={{ min: 1, max: Math.max(1, space), decimals: 0, whole: true }} value={present.duration}
            onCommit={(n) => ctx && execute(setTransitionLength(ctx, clip.id, edge, n))} />
          <p className="field-note">{`1 to ${space} frames`}</p>
        </div>
      )}
      {present !== null && family !== null && family.settings.length > 0 && resolved !== null && (
        <div className="inspector-settings">
          {family.settings.map((setting) => (
            <SettingControl key={setting.key} setting={setting} value={resolved.values[setting.key]}
              onCommit={(value) => ctx && execute(changeTransitionSettings(ctx, clip.id, edge, { [setting.key]: value }))} />
          ))}
          <Button size="sm" variant="outline" onClick={() => ctx && execute(applyToEveryCut(ctx, clip.id, edge))}>Apply to all cuts</Button>
        </div>
      )}
    </div>
  );
}

const PAD: readonly (readonly [string, string])[] = [
  ['up-left', '↖'], ['up', '↑'], ['up-right', '↗'], ['left', '←'], ['', ''], ['right', '→'], ['down-left', '↙'], ['down', '↓'], ['down-right', '↘'],
];

function SettingControl({ setting, value, onCommit }: { setting: TransitionSetting; value: SettingValue | undefined; onCommit: (v: SettingValue) => void }) {
  const current = value ?? setting.initial;
  switch (setting.kind) {
    case 'choice':
      if (setting.key === 'direction') {
        return (
          <div role="radiogroup" aria-label={setting.name} className="inspector-pad">
            {PAD.map(([key, arrow], i) => {
              const option = setting.options.find((o) => o.value === key);
              if (option === undefined) return <span key={i} />;
              return (
                <button key={key} type="button" role="radio" aria-label={option.label} aria-checked={current === key} onClick={() => current !== key && onCommit(key)}>
                  {arrow}
                </button>
              );
            })}
          </div>
        );
      }
      return (
        <label className="inspector-select">
          <span>{setting.name}</span>
          <Select size="sm" aria-label={setting.name} value={current as string} options={setting.options} onValueChange={onCommit} />
        </label>
      );
    case 'amount':
      return <Slider label={setting.name} min={0} max={1} step={0.01} value={current as number} text={(v) => `${Math.round(v * 100)} %`} onCommit={onCommit} />;
    case 'colour':
      return <ColourControl label={setting.name} value={current as string} onCommit={(c) => onCommit(c.toLowerCase())} />;
    case 'toggle':
      return <Switch label={setting.name} checked={current as boolean} onCheckedChange={onCommit} />;
  }
}
