// The editor of a caption clip: its words, whether changes reach it alone or its whole track, its
// caption style with a live sample, size and position, and every override of the style.
import { useEffect, useMemo, useRef, useState } from 'react';
import { captionTextChange, failureSentence } from '../../model/captions/captionClips';
import {
  A_SHADOW, CAPTION_WORDS_HINT, CASE_CHOICES, DEFAULT_WORDS_PER_CARD, LINE_CHOICES, NO_SHADOW, PLACEMENT_CHOICES, SHADOW_CHOICES, SIZE_CHOICES,
  STYLES_OWN, THIS_CAPTION, USE_THE_STYLES, allOnTrack, animationChoices, boxChoices, canReset, captionsInScope, colourNames,
  effectChoices, faceSummary, outlineSummary, sectionCleared, sectionSet, styleDefaults, trackCaptions, type OverrideSection,
} from '../../model/captions/captionInspector';
import { NULL_STYLE } from '../../model/captions/plan';
import { changeCaptions, changeLook, changeStyle, clearLook } from '../../model/captions/restyle';
import { styleCard } from '../../model/captions/styleCards';
import type { CaptionClip, CaptionStyle, Sequence } from '../../model/document/project';
import type { EditCommand } from '../../model/edit/commands';
import { findClip } from '../../model/timeline/builders';
import { CAPTION_FONTS } from '../../model/captions/faces';
import { pickerFamily } from '../../model/fonts/fontRegistry';
import { useProject } from '../../services/editor';
import { SAMPLE_LOOP, SAMPLE_REST, drawSample, samplePlan } from '../../services/render/captionSample';
import { useTimelineViewStore } from '../editor/TimelineView';
import { FacePicker, type PickerGroup } from '../selection/FacePicker';
import { Choices, Section, Slider, WordsField } from '../selection/styleWidgets';
import { CaptionStylePicker } from './CaptionStylePicker';
import { ColourChooser } from './ColourChooser';
import { loadSampleFonts, sharedCanvases } from './StyleSampleCard';
import '../selection/clipEditors.css';

const PREVIEW = { width: 320, height: 90 };

function useCaptionClip(clipId: string): { clip: CaptionClip; sequence: Sequence } | null {
  const sequence = useProject((s) => s?.sequence ?? null);
  const clip = sequence === null ? null : findClip(sequence, clipId)?.clip ?? null;
  if (sequence === null || clip === null || clip.kind !== 'caption') return null;
  return { clip, sequence };
}

export function CaptionClipEditor({ clipId }: { clipId: string }) {
  const found = useCaptionClip(clipId);
  const session = useProject((s) => s);
  const view = useTimelineViewStore();
  const [wholeTrack, setWholeTrack] = useState(false);
  // Only a style this inspector is trying is taken back when it goes; a timeline drag's preview is not its own.
  const trying = useRef(false);
  const setPending = (pending: Sequence | null) => {
    if (pending === null && !trying.current) return;
    trying.current = pending !== null;
    view.getState().setPending(pending);
  };
  useEffect(() => () => {
    if (trying.current) view.getState().setPending(null);
  }, [view]);
  if (found === null || session === null) return null;
  const { clip, sequence } = found;
  const onTrack = trackCaptions(sequence, clipId).length;
  const whole = wholeTrack && onTrack > 1;

  const execute = (command: EditCommand | null) => {
    if (command === null) return;
    try {
      session.history.execute(command);
    } catch (error) {
      view.getState().setStatus(failureSentence(error), 'refusal');
    }
  };
  const setWords = (text: string) => {
    try {
      const changes = captionTextChange(clip, text);
      if (changes !== null) execute({ type: 'updateClip', sequenceId: sequence.id, clipId, changes });
    } catch (error) {
      view.getState().setStatus(failureSentence(error), 'refusal');
    }
  };
  const look = (fields: Partial<CaptionStyle>) => execute(changeLook(sequence, clipId, whole, fields));
  const tryStyle = (key: string | null) => {
    if (key === null) return setPending(null);
    const ids = new Set(captionsInScope(sequence, clipId, whole).map((c) => c.id));
    setPending({
      ...sequence,
      tracks: sequence.tracks.map((t) => ({ ...t, clips: t.clips.map((c) => (ids.has(c.id) && c.kind === 'caption' ? { ...c, preset: key, style: NULL_STYLE } : c)) })),
    });
  };

  return (
    <div className="text-inspector caption-inspector" aria-label="Captions">
      <Words clip={clip} onCommit={setWords} />
      {onTrack > 1 && (
        <Choices label="Changes" value={whole ? 'all' : 'one'} options={[['one', THIS_CAPTION], ['all', allOnTrack(onTrack)]]}
          onChoose={(v) => setWholeTrack(v === 'all')} />
      )}
      <StyleRow clip={clip} onPick={(key) => { setPending(null); execute(changeStyle(sequence, clipId, whole, key)); }} onTry={tryStyle} />
      <Choices label="Size" value={clip.size} options={SIZE_CHOICES} onChoose={(size) => execute(changeCaptions(sequence, clipId, whole, { size }))} />
      <Choices label="Position" value={clip.placement} options={PLACEMENT_CHOICES}
        onChoose={(placement) => execute(changeCaptions(sequence, clipId, whole, { placement }))} />
      <Overrides clip={clip} look={look} />
      <button type="button" disabled={!canReset(captionsInScope(sequence, clipId, whole))} onClick={() => execute(clearLook(sequence, clipId, whole))}>
        Reset to the style
      </button>
    </div>
  );
}

function Words({ clip, onCommit }: { clip: CaptionClip; onCommit: (text: string) => void }) {
  return (
    <WordsField id={`caption-words-${clip.id}`} text={clip.text} rows={(text) => Math.max(2, Math.ceil(text.length / 40))} hint={CAPTION_WORDS_HINT}
      onCommit={onCommit} />
  );
}

function StyleRow({ clip, onPick, onTry }: { clip: CaptionClip; onPick: (key: string) => void; onTry: (key: string | null) => void }) {
  const [open, setOpen] = useState(false);
  const card = styleCard(clip.preset);
  return (
    <section className="style-section" aria-label="Style">
      <div className="style-section-head">
        <span className="style-section-title">Style</span>
        <span className="style-section-summary" title={card.blurb}>{card.label}</span>
        <button type="button" aria-expanded={open} onClick={() => { if (open) onTry(null); setOpen(!open); }}>{open ? 'Done' : 'Change'}</button>
      </div>
      <StylePreview preset={clip.preset} overrides={clip.style} />
      {open && <CaptionStylePicker value={clip.preset} overrides={clip.style} action="Use" onPick={onPick} onTry={onTry} />}
    </section>
  );
}

/** The style as this caption looks, at rest, and moving while the pointer is over it. */
function StylePreview({ preset, overrides }: { preset: string; overrides: CaptionStyle }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [ready, setReady] = useState(false);
  const [playing, setPlaying] = useState(false);
  const plan = useMemo(() => samplePlan(preset, overrides), [preset, overrides]);
  useEffect(() => {
    let live = true;
    setReady(false);
    void loadSampleFonts(preset, overrides).then(() => live && setReady(true));
    return () => void (live = false);
  }, [preset, overrides]);
  useEffect(() => {
    const g = canvas.current?.getContext('2d');
    const c = sharedCanvases();
    if (!ready || g == null || c === null) return;
    if (!playing) return drawSample(g, plan, SAMPLE_REST, c);
    const began = performance.now();
    let id = requestAnimationFrame(function tick(now) {
      drawSample(g, plan, ((now - began) / 1000) % SAMPLE_LOOP, c);
      id = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(id);
  }, [ready, playing, plan]);
  return (
    <canvas ref={canvas} className="caption-inspector-sample" width={PREVIEW.width} height={PREVIEW.height} aria-label="How the captions look"
      data-drawn={ready ? 'yes' : 'no'} onPointerEnter={() => setPlaying(true)} onPointerLeave={() => setPlaying(false)} />
  );
}

const keyOf = (v: string | number | null) => (v === null ? 'style' : String(v));

/** A row of choices whose values may be null (the style's own). */
function NullableChoices<T extends string | number>({ label, value, options, onChoose }: {
  label: string; value: T | null; options: readonly (readonly [T | null, string])[]; onChoose: (v: T | null) => void;
}) {
  const byKey = new Map(options.map(([v]) => [keyOf(v), v]));
  return (
    <Choices label={label} value={keyOf(value)} options={options.map(([v, text]) => [keyOf(v), text] as const)}
      onChoose={(k) => onChoose(byKey.get(k) ?? null)} />
  );
}

function UseTheStyles({ style, section, look }: { style: CaptionStyle; section: OverrideSection; look: (f: Partial<CaptionStyle>) => void }) {
  if (!sectionSet(style, section)) return null;
  return <button type="button" onClick={() => look(sectionCleared(section))}>{USE_THE_STYLES}</button>;
}

function Overrides({ clip, look }: { clip: CaptionClip; look: (fields: Partial<CaptionStyle>) => void }) {
  const s = clip.style;
  const d = useMemo(() => styleDefaults(clip.preset), [clip.preset]);
  const [first, second] = colourNames(d.karaoke);
  const faces: PickerGroup[] = useMemo(() => [{ name: 'Caption faces', items: CAPTION_FONTS.map((f) => ({ key: f, label: f, words: '', family: pickerFamily(f) })) }], []);
  const face = s.font ?? d.font;
  const width = s.outlineWidth ?? d.outlineWidth;
  const outlineColour = s.outlineColour ?? d.outlineColour;
  const box = boxChoices(d.background);
  const layerValue = (v: string | null) => (v === null || v === NO_SHADOW || v === A_SHADOW ? v : A_SHADOW);
  return (
    <>
      <Section title="Face" summary={faceSummary(s, d)}>
        <FacePicker name="Face" placeholder="Find a face…" groups={faces} current={face} currentLabel={face} currentFamily={pickerFamily(face)}
          onChoose={(font) => look({ font })} />
        <UseTheStyles style={s} section="face" look={look} />
      </Section>
      <Section title="Colours" summary={`${s.colour ?? d.colour} · ${s.highlight ?? d.highlight}`}>
        <ColourChooser name={first} value={s.colour ?? d.colour} onChange={(colour) => look({ colour })} />
        <ColourChooser name={second} value={s.highlight ?? d.highlight} onChange={(highlight) => look({ highlight })} />
        <UseTheStyles style={s} section="colours" look={look} />
      </Section>
      <Section title="Outline" summary={outlineSummary(width, outlineColour)}>
        <ColourChooser name="Outline colour" value={outlineColour} onChange={(c) => look({ outlineColour: c })} />
        <Slider label="Width" value={width} min={0} max={0.2} step={0.005} format={(v) => `${Math.round(v * 1000) / 10}%`} onCommit={(v) => look({ outlineWidth: v })} />
        <UseTheStyles style={s} section="outline" look={look} />
      </Section>
      <Section title="Shadow" summary={SHADOW_CHOICES.find(([v]) => v === layerValue(s.shadowColour))?.[1] ?? STYLES_OWN}>
        <NullableChoices label="Shadow" value={layerValue(s.shadowColour)} options={SHADOW_CHOICES} onChoose={(v) => look({ shadowColour: v })} />
        {s.shadowColour !== null && s.shadowColour !== NO_SHADOW && (
          <ColourChooser name="Shadow colour" value={s.shadowColour} onChange={(shadowColour) => look({ shadowColour })} />
        )}
      </Section>
      <Section title="Box" summary={box.find(([v]) => v === layerValue(s.background))?.[1] ?? STYLES_OWN}>
        <NullableChoices label="Box" value={layerValue(s.background)} options={box} onChoose={(v) => look({ background: v })} />
        {s.background !== null && s.background !== NO_SHADOW && (
          <ColourChooser name="Box colour" value={s.background} onChange={(background) => look({ background })} />
        )}
      </Section>
      <NullableChoices label="Case" value={s.case} options={CASE_CHOICES} onChoose={(c) => look({ case: c })} />
      <Section title="Words" summary={`${s.wordsPerCard ?? d.wordsPerCard} a card`}>
        <Slider label="A card" value={s.wordsPerCard ?? d.wordsPerCard ?? DEFAULT_WORDS_PER_CARD} min={1} max={12} format={(v) => `${v} words`}
          onCommit={(wordsPerCard) => look({ wordsPerCard })} />
        <NullableChoices label="Lines" value={s.lines} options={LINE_CHOICES} onChoose={(lines) => look({ lines })} />
        <UseTheStyles style={s} section="words" look={look} />
      </Section>
      <label className="style-size">
        <span>Spoken word</span>
        <select aria-label="Spoken word" value={s.effect ?? ''} onChange={(event) => look({ effect: event.currentTarget.value || null })}>
          <option value="">{`${STYLES_OWN} (${effectChoices().find(([k]) => k === d.effect)?.[1] ?? d.effect})`}</option>
          {effectChoices().map(([k, name]) => <option key={k} value={k}>{name}</option>)}
        </select>
      </label>
      <label className="style-size">
        <span>Comes in</span>
        <select aria-label="Comes in" value={s.animation ?? ''} onChange={(event) => look({ animation: event.currentTarget.value || null })}>
          <option value="">{`${STYLES_OWN} (${animationChoices().find(([k]) => k === d.animation)?.[1] ?? d.animation})`}</option>
          {animationChoices().map(([k, name]) => <option key={k} value={k}>{name}</option>)}
        </select>
      </label>
    </>
  );
}
