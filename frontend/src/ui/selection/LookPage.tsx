// The Look tab: the grade effects, the clip's other effects in drawing order, the blend mode and the mask.

import { useEffect, useState, type ReactNode } from 'react';
import { MASK_TYPES, type ClipEffect, type ClipMask, type MaskType, type ParamValue } from '../../model/document/project';
import type { EditCommand } from '../../model/edit/commands';
import {
  EFFECTS_EMPTY, EFFECTS_LIST_LABEL, effectEntryName, enableEffect, FEATHER_MAX, featherText, GRADE_TYPES, isGrade, listSummary,
  MASK_NOTE, MASK_WORDS_LIMIT, maskSummary, moveEffect, paramValue, removeEffect, setEffectParam, setGradeEffect, switchMask,
} from '../../model/inspector/look';
import { chooseLook, lookName, presentLook } from '../../model/inspector/lookPicker';
import { adjustGroups, changedNames, chromaSummary, filterSummary, hslParams, hslRanges, hslSummary } from '../../model/inspector/gradeSections';
import { BLEND_TABLE, blendModeInfo } from '../../model/render/blendModes';
import { effectByKey } from '../../model/render/effectCatalogue';
import type { EffectDefinition, EffectParam } from '../../model/render/effects';
import { MASK_CATALOGUE, maskNumbers } from '../../model/render/masks';
import { Button, Select, Switch } from '../kit';
import type { ClipContext } from './SelectionPanel';
import { ParamControl, Section, Slider } from './controls';
import { CurvesSection } from './CurvesSection';
import { LookPicker } from './LookPicker';

const percent = (v: number) => `${Math.round(v * 100)}%`;

const GRADE_TITLES: Readonly<Record<string, { title: string; off: string }>> = {
  filter: { title: 'Filter', off: 'Take it off' },
  adjust: { title: 'Adjust', off: 'Reset the adjustments' },
  curves: { title: 'Curves', off: 'Reset the curves' },
  hsl: { title: 'HSL', off: 'Reset HSL' },
  'chroma-key': { title: 'Chroma key', off: 'Take the key off' },
};

export function LookPage({ context }: { context: ClipContext }) {
  const { clip, sequence, execute } = context;
  const setEffects = (effects: readonly ClipEffect[]): boolean =>
    execute({ type: 'updateClip', sequenceId: sequence.id, clipId: clip.id, changes: { effects } });
  const others = clip.effects.filter((e) => !isGrade(e.type));
  return (
    <div className="inspector-look">
      {GRADE_TYPES.map((type) => {
        const definition = effectByKey(type);
        if (definition === null) return null;
        if (type === 'curves') return <CurvesSection key={type} definition={definition} effects={clip.effects} setEffects={setEffects} />;
        return <GradeSection key={type} definition={definition} effects={clip.effects} setEffects={setEffects} context={context} />;
      })}
      <Section title="Effects" summary={listSummary(others.map((e) => effectEntryName(e, effectByKey(e.type)?.name ?? e.type)), 2)} open={others.length > 0}>
        {others.length === 0 ? <p className="inspector-note">{EFFECTS_EMPTY}</p> : (
          <ol aria-label={EFFECTS_LIST_LABEL} className="inspector-effects">
            {others.map((effect) => (
              <EffectEntry key={effect.id} effect={effect} effects={clip.effects} setEffects={setEffects} first={effect === others[0]} last={effect === others.at(-1)} />
            ))}
          </ol>
        )}
      </Section>
      <BlendSection context={context} />
      <MaskSection context={context} execute={execute} />
    </div>
  );
}

interface GradeProps {
  readonly definition: EffectDefinition;
  readonly effects: readonly ClipEffect[];
  readonly setEffects: (e: readonly ClipEffect[]) => boolean;
  readonly context: ClipContext;
}

function GradeSection({ definition, effects, setEffects, context }: GradeProps) {
  const effect = effects.find((e) => e.type === definition.key) ?? null;
  const titles = GRADE_TITLES[definition.key];
  const [range, setRange] = useState<string | null>(null);
  const set = (key: string, value: ParamValue) => setEffects(setGradeEffect(effects, definition, { [key]: value }));
  const control = (param: EffectParam) => <ParamControl key={param.key} param={param} stored={effect?.params[param.key]} onCommit={(v) => set(param.key, v)} />;
  const kind = definition.key;
  const summary = kind === 'hsl' ? hslSummary(definition, effect)
    : kind === 'chroma-key' ? chromaSummary(definition, effect)
    : kind === 'filter' ? filterSummary(effect, lookName)
    : effect === null ? 'None' : listSummary(changedNames(definition, effect), 2, definition.name) + (effect.enabled ? '' : ' (off)');
  let body: ReactNode;
  if (kind === 'adjust') {
    body = adjustGroups(definition).map((group) => (
      <div key={group.name} role="group" aria-label={group.name} className="inspector-group-box">
        <span className="inspector-group">{group.name}</span>
        {group.params.map(control)}
      </div>
    ));
  } else if (kind === 'filter') {
    const strength = typeof effect?.params.strength === 'number' ? effect.params.strength : 1;
    body = (
      <>
        <LookPicker current={presentLook(effects)} onChoose={(key) => {
          const next = chooseLook(effects, key);
          if (next !== null) setEffects(next);
        }} />
        {effect !== null && <Slider label="Strength" min={0} max={1} step={0.01} value={strength} text={percent} onCommit={(v) => set('strength', v)} />}
      </>
    );
  } else if (kind === 'hsl') {
    const ranges = hslRanges(definition);
    const chosen = range ?? ranges[0]?.key ?? null;
    body = (
      <>
        <div role="group" aria-label="Colour ranges" className="inspector-swatches">
          {ranges.map((r) => (
            <button key={r.key} type="button" aria-pressed={r.key === chosen} aria-label={r.name} className={`swatch swatch-${r.key}`} onClick={() => setRange(r.key)} />
          ))}
        </div>
        {chosen !== null && hslParams(definition, chosen).map(control)}
      </>
    );
  } else if (kind === 'chroma-key') {
    const key = definition.params.find((p) => p.kind === 'colour');
    const colour = key === undefined ? '' : String(paramValue(key, effect?.params[key.key]));
    body = (
      <>
        {key !== undefined && effect !== null && control(key)}
        <ScreenPicker context={context} onPicked={(picked) => key !== undefined && set(key.key, picked)} />
        {effect === null
          ? <Button size="sm" variant="outline" onClick={() => setEffects(setGradeEffect(effects, definition, {}))}>{`Key out ${colour}`}</Button>
          : definition.params.filter((p) => p !== key).map(control)}
      </>
    );
  } else {
    body = definition.params.map(control);
  }
  return (
    <Section title={titles.title} summary={summary}>
      {body}
      {effect !== null && (
        <>
          {kind !== 'adjust' && kind !== 'hsl' && <Switch label="On" checked={effect.enabled} onCheckedChange={(on) => setEffects(enableEffect(effects, effect.id, on))} />}
          <Button size="sm" variant="ghost" onClick={() => setEffects(removeEffect(effects, effect.id))}>{titles.off}</Button>
        </>
      )}
      {kind === 'filter' && <p className="inspector-note">The Filters tab shows every look on a picture.</p>}
    </Section>
  );
}

interface EyeDropperLike {
  open(): Promise<{ sRGBHex: string }>;
}

/** "Pick the key from the screen" where the webview offers a screen colour picker; the preview shows the clip without its key meanwhile. */
function ScreenPicker({ context, onPicked }: { context: ClipContext; onPicked: (colour: string) => void }) {
  const [picking, setPicking] = useState(false);
  const Dropper = (globalThis as { EyeDropper?: new () => EyeDropperLike }).EyeDropper;
  if (Dropper === undefined) return null;
  const pick = async () => {
    const { clip, sequence } = context;
    const unkeyed = { ...clip, effects: clip.effects.filter((e) => e.type !== 'chroma-key') };
    context.setPending({ ...sequence, tracks: sequence.tracks.map((t) => ({ ...t, clips: t.clips.map((c) => (c.id === clip.id ? unkeyed : c)) })) });
    setPicking(true);
    try {
      const { sRGBHex } = await new Dropper().open();
      onPicked(sRGBHex.toLowerCase());
    } catch {
      // the pick was cancelled
    } finally {
      context.setPending(null);
      setPicking(false);
    }
  };
  return <Button size="sm" variant="outline" disabled={picking} onClick={() => void pick()}>{picking ? 'Picking a colour…' : 'Pick the key from the screen'}</Button>;
}

interface EntryProps {
  readonly effect: ClipEffect;
  readonly effects: readonly ClipEffect[];
  readonly setEffects: (e: readonly ClipEffect[]) => boolean;
  readonly first: boolean;
  readonly last: boolean;
}

function EffectEntry({ effect, effects, setEffects, first, last }: EntryProps) {
  const definition = effectByKey(effect.type);
  const name = definition?.name ?? effect.type;
  // Grade effects stay on top, so moving among the others swaps with the neighbouring entry.
  return (
    <li className="inspector-effect">
      <div className="inspector-effect-head">
        <Switch label={name} checked={effect.enabled} onCheckedChange={(on) => setEffects(enableEffect(effects, effect.id, on))} />
        <Button size="sm" variant="ghost" disabled={first} onClick={() => setEffects(moveEffect(effects, effect.id, -1))}>{`Move ${name} earlier`}</Button>
        <Button size="sm" variant="ghost" disabled={last} onClick={() => setEffects(moveEffect(effects, effect.id, 1))}>{`Move ${name} later`}</Button>
        <Button size="sm" variant="ghost" onClick={() => setEffects(removeEffect(effects, effect.id))}>{`Take ${name} off`}</Button>
      </div>
      {definition?.params.map((param) => (
        <ParamControl key={param.key} param={param} stored={effect.params[param.key]}
          onCommit={(value) => setEffects(setEffectParam(effects, effect.id, param.key, value))} />
      ))}
    </li>
  );
}

function BlendSection({ context }: { context: ClipContext }) {
  const { clip, sequence, execute } = context;
  return (
    <Section title="Blend" summary={blendModeInfo(clip.blend)?.name ?? clip.blend}>
      <label className="inspector-select">
        <span>Blend</span>
        <Select
          size="sm"
          aria-label="Blend"
          value={clip.blend}
          options={BLEND_TABLE.map((m) => ({ value: m.key, label: m.name, ...(m.group === 'Normal' ? {} : { detail: m.group }) }))}
          onValueChange={(blend) => execute({ type: 'updateClip', sequenceId: sequence.id, clipId: clip.id, changes: { blend } })}
        />
      </label>
    </Section>
  );
}

const NO_MASK = 'none';

function MaskSection({ context, execute }: { context: ClipContext; execute: (c: EditCommand | null) => boolean }) {
  const { clip, sequence } = context;
  const mask = clip.mask;
  const setMask = (next: ClipMask | null) =>
    execute(JSON.stringify(next) === JSON.stringify(mask) ? null : { type: 'updateClip', sequenceId: sequence.id, clipId: clip.id, changes: { mask: next } });
  const numbers = mask === null ? {} : maskNumbers(mask);
  return (
    <Section title="Mask" summary={maskSummary(mask)} open={mask !== null}>
      <label className="inspector-select">
        <span>Shape</span>
        <Select
          size="sm"
          aria-label="Shape"
          value={mask?.type ?? NO_MASK}
          options={[{ value: NO_MASK, label: 'None' }, ...MASK_TYPES.map((t) => ({ value: t, label: MASK_CATALOGUE[t].name }))]}
          onValueChange={(v) => setMask(switchMask(mask, v === NO_MASK ? null : (v as MaskType)))}
        />
      </label>
      {mask !== null && (
        <>
          {mask.type === 'text' && <MaskWords mask={mask} onCommit={(text) => setMask({ ...mask, params: { ...mask.params, text } })} />}
          {MASK_CATALOGUE[mask.type].params.map((p) => (
            <Slider key={p.key} label={p.name} min={p.min} max={p.max} step={p.step ?? 0.01} value={numbers[p.key]}
              text={(v) => (p.key === 'rotation' ? `${Math.round(v)}°` : p.step === 1 ? String(v) : `${Math.round(v * 100)}%`)}
              onCommit={(v) => setMask({ ...mask, params: { ...mask.params, [p.key]: v } })} />
          ))}
          <Slider label="Feather" min={0} max={FEATHER_MAX} step={1} value={mask.feather} text={featherText} onCommit={(feather) => setMask({ ...mask, feather })} />
          <Switch label="Show what is outside it" checked={mask.inverted} onCheckedChange={(inverted) => setMask({ ...mask, inverted })} />
          <p className="inspector-note">{MASK_NOTE}</p>
        </>
      )}
    </Section>
  );
}

function MaskWords({ mask, onCommit }: { mask: ClipMask; onCommit: (text: string) => void }) {
  const stored = typeof mask.params.text === 'string' ? mask.params.text : '';
  const [text, setText] = useState(stored);
  useEffect(() => setText(stored), [stored]);
  const commit = () => {
    if (text !== stored) onCommit(text);
  };
  return (
    <label className="inspector-words">
      <span>Words</span>
      <input className="input" aria-label="Words" maxLength={MASK_WORDS_LIMIT} value={text} onChange={(e) => setText(e.target.value)} onBlur={commit}
        onKeyDown={(e) => e.key === 'Enter' && commit()} />
    </label>
  );
}
