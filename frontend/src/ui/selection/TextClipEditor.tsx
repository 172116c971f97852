// The editor of a text clip: its words, its look and every style field, and its text animations.
// Every change is one edit of the clip, so it can be undone.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { ClipAnimations, Paint, TextClip, TextStyle } from '../../model/document/project';
import { PHASES, type Phase } from '../../model/catalogues/textAnimations';
import { animationCardClip, animationName, animationSections, cardSample, type AnimationKind } from '../../model/titles/animationCards';
import { applyLookChanges } from '../../model/titles/applyLook';
import { MY_TEMPLATES, findLook, suggestedLabel, templateLook } from '../../model/titles/looksStore';
import {
  MAX_OUTLINES, MAX_SHADOWS, MAX_STOPS, SIZE_HINT, addOutline, addShadow, addStop, backgroundOn, fillKind, glowOn, setStop, sizeEntry, summaries, weightName, withFamily,
} from '../../model/titles/styleEdits';
import { OFFERED_LOOKS, TEXT_SHELVES } from '../../model/titles/textLooks';
import { findClip } from '../../model/timeline/builders';
import { editFailure } from '../../model/timeline/editFailure';
import { FONT_GROUPS, familyWeights, pickerFamily } from '../../model/fonts/fontRegistry';
import { editorStore, useProject } from '../../services/editor';
import { readAloud } from '../../services/voice/readAloud';
import { useTimelineViewStore } from '../editor/TimelineView';
import { textLooks } from '../text/textLooks';
import { reducedMotion, useCardDrawing } from '../text/useCardDrawing';
import { FacePicker, type PickerGroup } from './FacePicker';
import { Choices, ColourField, Section, Slider, WordsField } from './styleWidgets';
import './clipEditors.css';

export const WORDS_HINT = 'Ctrl+Enter, or leaving the field, puts them on the video.';
export const YOUR_OWN = 'Your own';
const PHASE_LABELS: Record<Phase, string> = { in: 'Coming in', out: 'Going out', loop: 'Throughout' };
const pct = (v: number) => `${Math.round(v)}%`;

/** The text clip of that id in the open sequence, with its sequence and frame rate; null when there is none. */
function useTextClip(clipId: string) {
  const session = useProject((s) => s);
  const clip = useProject((s) => (s === null ? null : findClip(s.sequence, clipId)?.clip ?? null));
  if (session === null || clip === null || clip.kind !== 'text') return null;
  const fps = session.sequence.fps.numerator / session.sequence.fps.denominator;
  return { clip, sequenceId: session.sequence.id, fps };
}

export function TextClipEditor({ clipId }: { clipId: string }) {
  const found = useTextClip(clipId);
  const session = useProject((s) => s);
  const view = useTimelineViewStore();
  if (found === null || session === null) return null;
  const { clip, sequenceId, fps } = found;

  const update = (changes: Partial<TextClip>) => {
    try {
      session.history.execute({ type: 'updateClip', sequenceId, clipId, changes });
    } catch (error) {
      view.getState().setStatus(editFailure(error), 'refusal');
    }
  };
  const setStyle = (style: TextStyle) => update({ style });
  return (
    <div className="text-inspector" aria-label="Text">
      <Words clip={clip} onCommit={(text) => update({ text })} />
      <StyleRow clip={clip} fps={fps} setStyle={setStyle} update={update} />
      <Animations clip={clip} fps={fps} update={update} />
    </div>
  );
}

function Words({ clip, onCommit }: { clip: TextClip; onCommit: (text: string) => void }) {
  // Pressing the button leaves the field first, which commits its words: read them as they are now.
  const askToRead = () => {
    const session = editorStore.getState().session;
    const now = session === null ? null : findClip(session.sequence, clip.id)?.clip;
    const text = now?.kind === 'text' ? now.text : clip.text;
    if (text.trim() !== '') readAloud.ask(text, now?.start ?? clip.start);
  };
  return (
    <WordsField id={`words-${clip.id}`} text={clip.text} rows={(text) => Math.max(2, text.split('\n').length)} hint={WORDS_HINT} onCommit={onCommit}
      head={<button type="button" disabled={clip.text.trim() === ''} onClick={askToRead}>Read aloud…</button>} />
  );
}

function StyleRow({ clip, fps, setStyle, update }: { clip: TextClip; fps: number; setStyle: (s: TextStyle) => void; update: (c: Partial<TextClip>) => void }) {
  const s = clip.style;
  const look = findLook(textLooks.get(), s.preset);
  const summary = `${look?.label ?? YOUR_OWN} · ${s.font} ${weightName(s.weight)} · ${s.size} px`;
  return (
    <Section title="Style" summary={summary} doneLabel="Done with the style">
      <TemplateEditor clip={clip} fps={fps} update={update} />
      <FontEditor style={s} setStyle={setStyle} />
      <FillEditor style={s} setStyle={setStyle} />
      <OutlineEditor style={s} setStyle={setStyle} />
      <ShadowEditor style={s} setStyle={setStyle} />
      <GlowEditor style={s} setStyle={setStyle} />
      <BackgroundEditor style={s} setStyle={setStyle} />
    </Section>
  );
}

function TemplateEditor({ clip, fps, update }: { clip: TextClip; fps: number; update: (c: Partial<TextClip>) => void }) {
  const [saving, setSaving] = useState<string | null>(null);
  const [saved, setSaved] = useState<string | null>(null);
  const groups: PickerGroup[] = useMemo(() => {
    const mine = textLooks.get().mine.map(templateLook);
    const row = (l: typeof OFFERED_LOOKS[number]) => ({ key: l.key, label: l.label, words: `${l.sample} ${l.style.font}`, family: pickerFamily(l.style.font) });
    return [{ name: MY_TEMPLATES, items: mine.map(row) }, ...TEXT_SHELVES.map((name) => ({ name, items: OFFERED_LOOKS.filter((l) => l.category === name).map(row) }))];
  }, []);
  const current = findLook(textLooks.get(), clip.style.preset);
  return (
    <Section title="Template" summary={current?.label ?? YOUR_OWN}>
      <FacePicker name="Template" placeholder="Find a look: neon, title, sale…" groups={groups} current={current?.key ?? null} currentLabel={current?.label ?? YOUR_OWN}
        currentFamily={pickerFamily(clip.style.font)} onChoose={(key) => {
          const look = findLook(textLooks.get(), key);
          if (look !== null) update(applyLookChanges(look, clip, fps));
        }} />
      {saving === null
        ? <button type="button" onClick={() => { setSaving(suggestedLabel(clip.text)); setSaved(null); }}>Save as my template</button>
        : (
          <form aria-label="Name your template" onSubmit={(event) => {
            event.preventDefault();
            const t = textLooks.save({ label: saving, words: clip.text, style: clip.style, animations: clip.animations, fps }, () => globalThis.crypto?.randomUUID?.() ?? null);
            setSaving(null);
            setSaved(`Saved as “${t.label}”, in the Text tab's My templates.`);
          }} onKeyDown={(event) => event.key === 'Escape' && setSaving(null)}>
            <input aria-label="Name your template" maxLength={80} value={saving} autoFocus onChange={(event) => setSaving(event.currentTarget.value)} />
            <button type="submit" disabled={saving.trim() === ''}>Save</button>
            <button type="button" onClick={() => setSaving(null)}>Cancel</button>
          </form>
        )}
      {saved !== null && <p role="status">{saved}</p>}
    </Section>
  );
}

type EditorProps = { style: TextStyle; setStyle: (s: TextStyle) => void };

function SizeField({ style, setStyle }: EditorProps) {
  const [text, setText] = useState(String(style.size));
  useEffect(() => setText(String(style.size)), [style.size]);
  const commit = () => {
    const size = sizeEntry(text);
    if (size === null) setText(String(style.size));
    else {
      setText(String(size));
      if (size !== style.size) setStyle({ ...style, size });
    }
  };
  return (
    <label className="style-size">
      <span>Size</span>
      <input aria-label="Size" inputMode="numeric" value={text} onChange={(event) => setText(event.currentTarget.value)} onBlur={commit} onKeyDown={(event) => event.key === 'Enter' && commit()} />
      <span>px</span>
      <span className="text-hint">{SIZE_HINT}</span>
    </label>
  );
}

function FontEditor({ style, setStyle }: EditorProps) {
  const groups: PickerGroup[] = useMemo(() => {
    const known = FONT_GROUPS.some((g) => g.families.includes(style.font));
    const row = (f: string) => ({ key: f, label: f, words: '', family: pickerFamily(f) });
    return [...(known ? [] : [{ name: 'In this text', items: [row(style.font)] }]), ...FONT_GROUPS.map((g) => ({ name: g.name, items: g.families.map(row) }))];
  }, [style.font]);
  const weights = [...new Set([...familyWeights(style.font), style.weight])].sort((a, b) => a - b);
  return (
    <Section title="Font" summary={summaries.font(style)}>
      <FacePicker name="Face" placeholder="Find a face…" groups={groups} current={style.font} currentLabel={style.font} currentFamily={pickerFamily(style.font)}
        onChoose={(font) => setStyle(withFamily(style, font))} />
      <label>
        <span>Weight</span>
        <select aria-label="Weight" value={style.weight} onChange={(event) => setStyle({ ...style, weight: Number(event.currentTarget.value) })}>
          {weights.map((w) => <option key={w} value={w}>{weightName(w)}</option>)}
        </select>
      </label>
      <div role="group" aria-label="Style">
        <button type="button" aria-pressed={style.italic} onClick={() => setStyle({ ...style, italic: !style.italic })}>Italic</button>
        <button type="button" aria-pressed={style.underline} onClick={() => setStyle({ ...style, underline: !style.underline })}>Underline</button>
      </div>
      <SizeField style={style} setStyle={setStyle} />
      <Choices label="Align" value={style.align} options={[['left', 'Left'], ['center', 'Centre'], ['right', 'Right']]} onChoose={(align) => setStyle({ ...style, align })} />
      <Choices label="Case" value={style.case} options={[['none', 'As typed'], ['upper', 'UPPER'], ['lower', 'lower'], ['title', 'Title']]} onChoose={(c) => setStyle({ ...style, case: c })} />
      <Slider label="Spacing" value={Math.round(style.letterSpacing * 100)} min={-20} max={100} format={pct} onCommit={(v) => setStyle({ ...style, letterSpacing: v / 100 })} />
      <Slider label="Line height" value={style.lineHeight === null ? 120 : Math.round(style.lineHeight * 100)} min={60} max={300} step={5}
        format={(v) => (style.lineHeight === null && v === 120 ? 'Auto' : pct(v))} onCommit={(v) => setStyle({ ...style, lineHeight: v / 100 })} />
      <button type="button" disabled={style.lineHeight === null} onClick={() => setStyle({ ...style, lineHeight: null })}>Line height from the face</button>
    </Section>
  );
}

function FillEditor({ style, setStyle }: EditorProps) {
  const fill = style.fill;
  const setFill = (f: Paint) => setStyle({ ...style, fill: f });
  return (
    <Section title="Fill" summary={summaries.fill(fill)}>
      <Choices label="Kind" value={fill.kind} options={[['solid', 'One colour'], ['linear', 'Gradient'], ['radial', 'Round']]} onChoose={(k) => setFill(fillKind(fill, k))} />
      {fill.kind === 'solid' && <ColourField label="Colour" value={fill.colour} onCommit={(colour) => setFill({ kind: 'solid', colour })} />}
      {fill.kind === 'linear' && (
        <Slider label="Angle" value={((fill.angle % 360) + 360) % 360} min={0} max={359} format={(v) => `${v}°`} onCommit={(angle) => setFill({ ...fill, angle })} />
      )}
      {fill.kind !== 'solid' && fill.stops.map((stop, i) => (
        <div key={i} className="style-stop">
          <ColourField label={`Colour ${i + 1}`} value={stop.colour} onCommit={(colour) => setFill(setStop(fill, i, { colour }))} />
          <Slider label="At" value={Math.round(stop.at * 100)} min={0} max={100} format={pct} onCommit={(v) => setFill(setStop(fill, i, { at: v / 100 }))} />
          {fill.stops.length > 2 && (
            <button type="button" aria-label={`Take colour ${i + 1} out of the gradient`} onClick={() => setFill({ ...fill, stops: fill.stops.filter((_, j) => j !== i) })}>×</button>
          )}
        </div>
      ))}
      {fill.kind !== 'solid' && fill.stops.length < MAX_STOPS && <button type="button" onClick={() => setFill(addStop(fill))}>Add a colour</button>}
    </Section>
  );
}

function OutlineEditor({ style, setStyle }: EditorProps) {
  const set = (i: number, change: Partial<TextStyle['strokes'][number]>) => setStyle({ ...style, strokes: style.strokes.map((s, j) => (j === i ? { ...s, ...change } : s)) });
  return (
    <Section title="Outlines" summary={summaries.outlines(style)}>
      {style.strokes.length === 0 && <p>No outline.</p>}
      {style.strokes.map((stroke, i) => (
        <div key={i} role="group" aria-label={`Outline ${i + 1}${i === 0 && style.strokes.length > 1 ? ', outermost' : ''}`}>
          <span>{`Outline ${i + 1}${i === 0 && style.strokes.length > 1 ? ', outermost' : ''}`}</span>
          <ColourField label="Colour" value={stroke.colour} onCommit={(colour) => set(i, { colour })} />
          <Slider label="Width" value={Math.round(stroke.width * 100)} min={0} max={60} format={pct} onCommit={(v) => set(i, { width: v / 100 })} />
          <button type="button" aria-label={`Take outline ${i + 1} away`} onClick={() => setStyle({ ...style, strokes: style.strokes.filter((_, j) => j !== i) })}>×</button>
        </div>
      ))}
      {style.strokes.length < MAX_OUTLINES && <button type="button" onClick={() => setStyle(addOutline(style))}>Add an outline</button>}
    </Section>
  );
}

function ShadowEditor({ style, setStyle }: EditorProps) {
  const set = (i: number, change: Partial<TextStyle['shadows'][number]>) => setStyle({ ...style, shadows: style.shadows.map((s, j) => (j === i ? { ...s, ...change } : s)) });
  return (
    <Section title="Shadows" summary={summaries.shadows(style)}>
      {style.shadows.length === 0 && <p>No shadow.</p>}
      {style.shadows.map((shadow, i) => (
        <div key={i} role="group" aria-label={`Shadow ${i + 1}`}>
          <ColourField label="Colour" value={shadow.colour} onCommit={(colour) => set(i, { colour })} />
          <Slider label="Across" value={Math.round(shadow.x * 100)} min={-50} max={50} format={pct} onCommit={(v) => set(i, { x: v / 100 })} />
          <Slider label="Down" value={Math.round(shadow.y * 100)} min={-50} max={50} format={pct} onCommit={(v) => set(i, { y: v / 100 })} />
          <Slider label="Blur" value={Math.round(shadow.blur * 100)} min={0} max={100} format={pct} onCommit={(v) => set(i, { blur: v / 100 })} />
          <button type="button" aria-label={`Take shadow ${i + 1} away`} onClick={() => setStyle({ ...style, shadows: style.shadows.filter((_, j) => j !== i) })}>×</button>
        </div>
      ))}
      {style.shadows.length < MAX_SHADOWS && <button type="button" onClick={() => setStyle(addShadow(style))}>Add a shadow</button>}
    </Section>
  );
}

function GlowEditor({ style, setStyle }: EditorProps) {
  const g = style.glow;
  return (
    <Section title="Glow" summary={summaries.glow(style)}>
      <button type="button" role="switch" aria-checked={g !== null} onClick={() => setStyle(g === null ? glowOn(style) : { ...style, glow: null })}>Glow</button>
      {g !== null && (
        <>
          <ColourField label="Colour" value={g.colour} onCommit={(colour) => setStyle({ ...style, glow: { ...g, colour } })} />
          <Slider label="Size" value={Math.round(g.radius * 100)} min={0} max={150} format={pct} onCommit={(v) => setStyle({ ...style, glow: { ...g, radius: v / 100 } })} />
          <Slider label="Strength" value={Math.round(g.strength * 100)} min={0} max={100} format={pct} onCommit={(v) => setStyle({ ...style, glow: { ...g, strength: v / 100 } })} />
        </>
      )}
    </Section>
  );
}

function BackgroundEditor({ style, setStyle }: EditorProps) {
  const b = style.background;
  const set = (change: Partial<NonNullable<TextStyle['background']>>) => b !== null && setStyle({ ...style, background: { ...b, ...change } });
  return (
    <Section title="Background" summary={summaries.background(style)}>
      <button type="button" role="switch" aria-checked={b !== null} onClick={() => setStyle(b === null ? backgroundOn(style) : { ...style, background: null })}>Background</button>
      {b !== null && (
        <>
          <Choices label="Shape" value={b.shape} options={[['box', 'One box'], ['lines', 'Each line']]} onChoose={(shape) => set({ shape })} />
          <ColourField label="Colour" value={b.colour} onCommit={(colour) => set({ colour })} />
          <Slider label="Across" value={Math.round(b.padX * 100)} min={0} max={150} format={pct} onCommit={(v) => set({ padX: v / 100 })} />
          <Slider label="Down" value={Math.round(b.padY * 100)} min={0} max={150} format={pct} onCommit={(v) => set({ padY: v / 100 })} />
          <Slider label="Corners" value={Math.round(b.radius * 100)} min={0} max={150} format={pct} onCommit={(v) => set({ radius: v / 100 })} />
        </>
      )}
    </Section>
  );
}

/** The frames a phase may take: the clip's length less the other edge's animation (all of it for loops). */
export function phaseRoom(animations: ClipAnimations, duration: number, phase: Phase): number {
  if (phase === 'loop') return duration;
  const other = phase === 'in' ? animations.out : animations.in;
  return duration - (other?.duration ?? 0);
}

export const noRoom = (phase: 'in' | 'out') =>
  `The clip is no longer than its way ${phase === 'in' ? 'out' : 'in'}: make the clip longer, or that shorter, to animate it ${phase === 'in' ? 'coming in' : 'going out'} too.`;

function Animations({ clip, fps, update }: { clip: TextClip; fps: number; update: (c: Partial<TextClip>) => void }) {
  const [phase, setPhase] = useState<Phase>('in');
  const a = clip.animations;
  const summary = PHASES.filter((p) => a[p] !== null)
    .map((p) => `${PHASE_LABELS[p].split(' ')[0]}: ${animationName(a[p]!.type)}`).join(' · ') || 'None';
  const room = phaseRoom(a, clip.duration, phase);
  const current = a[phase];
  const set = (value: ClipAnimations[Phase]) => update({ animations: { ...a, [phase]: value } });
  const [length, setLength] = useState('');
  useEffect(() => setLength(current === null ? '' : (current.duration / fps).toFixed(1)), [current, fps]);
  const commitLength = () => {
    const seconds = Number(length.replace(',', '.'));
    if (current === null || !Number.isFinite(seconds)) return setLength(current === null ? '' : (current.duration / fps).toFixed(1));
    const frames = Math.min(room, Math.max(1, Math.round(seconds * fps)));
    if (frames !== current.duration) set({ ...current, duration: frames });
    else setLength((frames / fps).toFixed(1));
  };
  const sections = useMemo(() => animationSections(phase), [phase]);
  const sample = useMemo(() => cardSample(clip.text), [clip.text]);
  const choose = (kind: AnimationKind) =>
    current?.type !== kind.key && set({ type: kind.key, duration: Math.min(room, Math.max(1, Math.round(kind.seconds * fps))), params: {} });
  return (
    <Section title="Animations" summary={summary}>
      <Choices label="When" value={phase} options={PHASES.map((p) => [p, PHASE_LABELS[p]] as const)} onChoose={setPhase} />
      {room < 1 && phase !== 'loop' && <p>{noRoom(phase)}</p>}
      {current !== null && room >= 1 && (
        <label className="text-length">
          <span>Length</span>
          <input aria-label="Length" value={length} onChange={(event) => setLength(event.currentTarget.value)} onBlur={commitLength} onKeyDown={(event) => event.key === 'Enter' && commitLength()} />
          <span>s</span>
          <span className="text-hint">{`Up to ${(room / fps).toFixed(1)} seconds.`}</span>
        </label>
      )}
      <div role="group" aria-label="Animations to choose" className="text-animations">
        <button type="button" className="text-animation-none" aria-pressed={current === null} onClick={() => current !== null && set(null)}>None</button>
        {sections.map((section) => (
          <section key={section.title} aria-label={section.title} className="text-animation-section">
            <h4>{section.title}</h4>
            <div className="text-animation-cards">
              {section.kinds.map((kind) => (
                <AnimationCard key={kind.key} style={clip.style} sample={sample} phase={phase} kind={kind}
                  chosen={current?.type === kind.key} disabled={room < 1} onChoose={() => choose(kind)} />
              ))}
            </div>
          </section>
        ))}
      </div>
    </Section>
  );
}

const ANIMATION_CARD = { width: 128, height: 72 };

/** One animation's card: the clip's own style showing the animation, played while pointed at or focused. */
function AnimationCard({ style, sample, phase, kind, chosen, disabled, onChoose }: {
  style: TextStyle; sample: string; phase: Phase; kind: AnimationKind; chosen: boolean; disabled: boolean; onChoose: () => void;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [playing, setPlaying] = useState(false);
  const card = useMemo(() => {
    const clip = animationCardClip(style, sample, phase, kind);
    return { style, sample, clip, still: clip, rest: clip.rest };
  }, [style, sample, phase, kind]);
  const ready = useCardDrawing(canvas, ANIMATION_CARD, card, playing);
  const play = (on: boolean) => setPlaying(on && !reducedMotion());
  return (
    <button type="button" className="text-animation-card" aria-pressed={chosen} disabled={disabled} onClick={onChoose}
      onPointerEnter={() => play(true)} onPointerLeave={() => play(false)} onFocus={() => play(true)} onBlur={() => play(false)}>
      <canvas ref={canvas} width={ANIMATION_CARD.width} height={ANIMATION_CARD.height} data-animation={kind.key} data-drawn={ready ? 'yes' : 'no'} data-playing={playing ? 'yes' : 'no'} />
      <span>{kind.name}</span>
    </button>
  );
}
