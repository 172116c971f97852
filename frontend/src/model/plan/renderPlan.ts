// The render plan: the layers to draw at one sequence frame, bottom first, each with its resolved
// transform, look, transition and content. Preview and export draw exactly this.

import type {
  BlendMode, CaptionClip, ClipEffect, ClipMask, GeneratorClip, MediaClip, Sequence, ShapeClip, TextClip,
} from '../document/project';
import { propertyAt } from '../keyframes/lanes';
import { sourceFrameAt } from '../keyframes/sourceTime';
import { clipAnimationLook, type Reveal } from '../catalogues/clipAnimations';
import { clamp } from '../catalogues/curves';
import {
  cutSideLook, edgeLook, resolveTransition, shaderMix, transitionEffect,
  type EdgeLook, type ShaderMix, type TransitionEffect,
} from '../catalogues/transitions';
import {
  clipAtFrame, cutProgress, cutsOfTrack, edgeTransitionAt, isVisualTrack,
  type ResolvedClip, type ResolvedSequence, type ResolvedTrack,
} from './timeline';

/** Compound clips met this deep or deeper draw and sound nothing. */
export const MAX_NESTING = 32;

export interface LayerScope {
  readonly prefix: string;
  readonly depth: number;
}

export const TOP_SCOPE: LayerScope = { prefix: '', depth: 0 };

export function childScope(scope: LayerScope, compoundId: string): LayerScope {
  return { prefix: `${scope.prefix}${compoundId}/`, depth: scope.depth + 1 };
}

export interface Transform {
  readonly x: number;
  readonly y: number;
  readonly scaleX: number;
  readonly scaleY: number;
  readonly rotation: number;
  readonly opacity: number;
  readonly crop: readonly [number, number, number, number];
}

export const IDENTITY_TRANSFORM: Transform = { x: 0, y: 0, scaleX: 1, scaleY: 1, rotation: 0, opacity: 1, crop: [0, 0, 0, 0] };

interface LayerBase {
  readonly clipId: string;
  readonly trackId: string;
  readonly local: number;
  readonly time: number;
  readonly effects: readonly ClipEffect[];
  readonly mask: ClipMask | null;
  readonly blend: BlendMode;
  readonly wipe: Reveal | null;
  readonly transform: Transform;
  readonly transition: TransitionEffect | null;
  readonly mix: ShaderMix | null;
}

export type RenderLayer = LayerBase & (
  | { readonly kind: 'media'; readonly mediaId: string; readonly sourceFrame: number }
  | { readonly kind: 'text'; readonly text: string; readonly style: TextClip['style']; readonly duration: number; readonly animations: TextClip['animations'] }
  | { readonly kind: 'shape'; readonly shape: ShapeClip['shape']; readonly fill: string }
  | {
    readonly kind: 'caption'; readonly text: string; readonly preset: string; readonly size: CaptionClip['size'];
    readonly placement: CaptionClip['placement']; readonly words: CaptionClip['words']; readonly fps: number; readonly style: CaptionClip['style'];
    readonly duration: number;
  }
  | { readonly kind: 'generator'; readonly cacheKey: string; readonly scene: GeneratorClip['scene'] }
  | { readonly kind: 'adjustment' }
  | { readonly kind: 'compound'; readonly layers: readonly RenderLayer[] }
);

/** Every compound clip given the sequence it shows; a sequence that would show itself gets null. */
export function resolveCompounds(sequence: Sequence, sequences: readonly Sequence[]): ResolvedSequence {
  const table = new Map<string, Sequence>();
  for (const s of sequences) if (!table.has(s.id)) table.set(s.id, s);
  const memo = new Map<string, ResolvedSequence>();
  const path = new Set<string>();

  const resolve = (s: Sequence): ResolvedSequence => {
    const known = memo.get(s.id);
    if (known !== undefined) return known;
    if (!s.tracks.some((t) => t.clips.some((c) => c.kind === 'compound'))) return s as ResolvedSequence;
    path.add(s.id);
    const resolved: ResolvedSequence = {
      ...s,
      tracks: s.tracks.map((track) => ({
        ...track,
        clips: track.clips.map((clip): ResolvedClip => {
          if (clip.kind !== 'compound') return clip;
          const target = table.get(clip.sequenceId);
          return { ...clip, nested: target === undefined || path.has(target.id) ? null : resolve(target) };
        }),
      })),
    };
    path.delete(s.id);
    memo.set(s.id, resolved);
    return resolved;
  };
  return resolve(sequence);
}

export function transformAt(clip: ResolvedClip, local: number): Transform {
  const [x, y] = propertyAt(clip, 'position', local);
  const [scaleX, scaleY] = propertyAt(clip, 'scale', local);
  const crop = propertyAt(clip, 'crop', local).map(clamp);
  return {
    x,
    y,
    scaleX: clip.flipX ? -scaleX : scaleX,
    scaleY: clip.flipY ? -scaleY : scaleY,
    rotation: propertyAt(clip, 'rotation', local)[0],
    opacity: clamp(propertyAt(clip, 'opacity', local)[0]),
    crop: [crop[0], crop[1], crop[2], crop[3]],
  };
}

interface PlanContext {
  readonly track: ResolvedTrack;
  readonly scope: LayerScope;
  readonly fps: number;
}

function layerOf(ctx: PlanContext, clip: ResolvedClip, frame: number, edge: EdgeLook | null, mix: ShaderMix | null): RenderLayer | null {
  const local = frame - clip.start;
  const look = clipAnimationLook(clip.kind, clip.animations, clip.duration, local);
  const base = transformAt(clip, local);
  let transform: Transform = {
    ...base,
    x: base.x + look.x,
    y: base.y + look.y,
    rotation: base.rotation + look.rotation,
    scaleX: base.scaleX * look.scaleX,
    scaleY: base.scaleY * look.scaleY,
    opacity: clamp(base.opacity * look.opacity),
  };
  if (edge !== null) {
    transform = {
      ...transform,
      x: transform.x * edge.zoom + edge.shift.x,
      y: transform.y * edge.zoom + edge.shift.y,
      scaleX: transform.scaleX * edge.zoom,
      scaleY: transform.scaleY * edge.zoom,
      opacity: edge.visible ? transform.opacity * edge.alpha : 0,
    };
  }
  let transition = edge === null ? null : transitionEffect(edge);
  if (look.blur > 0) {
    transition = transition === null
      ? { reveal: null, tint: null, blur: look.blur, glitch: 0, smear: 0 }
      : { ...transition, blur: transition.blur + look.blur };
  }
  const base_: LayerBase = {
    clipId: ctx.scope.prefix + clip.id,
    trackId: ctx.track.id,
    local,
    time: local / ctx.fps,
    effects: clip.effects,
    mask: clip.mask,
    blend: clip.blend,
    wipe: look.reveal,
    transform,
    transition,
    mix,
  };
  switch (clip.kind) {
    case 'media':
      return clip.stream === 'audio'
        ? null
        : { ...base_, kind: 'media', mediaId: clip.mediaId, sourceFrame: Math.max(0, sourceFrameAt(clip as MediaClip, local)) };
    case 'text':
      return { ...base_, kind: 'text', text: clip.text, style: clip.style, duration: clip.duration, animations: clip.animations };
    case 'shape':
      return { ...base_, kind: 'shape', shape: clip.shape, fill: clip.fill };
    case 'caption':
      return {
        ...base_, kind: 'caption', text: clip.text, preset: clip.preset, size: clip.size, placement: clip.placement,
        words: clip.words, fps: ctx.fps, style: clip.style, duration: clip.duration,
      };
    case 'generator':
      return { ...base_, kind: 'generator', cacheKey: clip.cacheKey, scene: clip.scene };
    case 'adjustment':
      return { ...base_, kind: 'adjustment' };
    case 'compound': {
      const nested = clip.nested ?? null;
      if (nested === null || ctx.scope.depth >= MAX_NESTING) return null;
      const layers = renderPlan(nested, clip.sourceIn + local, childScope(ctx.scope, clip.id));
      return layers.length === 0 ? null : { ...base_, kind: 'compound', layers };
    }
  }
}

function trackLayers(ctx: PlanContext, frame: number): RenderLayer[] {
  const clips = ctx.track.clips.filter((clip) => clip.enabled);
  const cuts = cutsOfTrack(ctx.track);
  const cut = cuts.find((c) => c.from <= frame && frame < c.to);
  const layers: (RenderLayer | null)[] = [];
  if (cut !== undefined) {
    const p = cutProgress(cut, frame);
    const mix = shaderMix(`${ctx.scope.prefix}${cut.outgoing.id}>${cut.incoming.id}`, cut.type, cut.params, p, frame - cut.from);
    if (mix !== null) {
      layers.push(layerOf(ctx, cut.outgoing, frame, null, mix('from')), layerOf(ctx, cut.incoming, frame, null, mix('to')));
    } else {
      layers.push(
        layerOf(ctx, cut.outgoing, frame, cutSideLook(cut.type, 'out', p), null),
        layerOf(ctx, cut.incoming, frame, cutSideLook(cut.type, 'in', p), null),
      );
    }
  } else {
    const clip = clipAtFrame({ clips }, frame);
    if (clip !== null) {
      const skip = { in: cuts.some((c) => c.incoming === clip), out: cuts.some((c) => c.outgoing === clip) };
      const edge = edgeTransitionAt(clip, frame - clip.start, skip);
      const mix = edge === null || clip.kind === 'adjustment'
        ? null
        : shaderMix(`${ctx.scope.prefix}${clip.id}:${edge.role}`, edge.type, edge.params,
          edge.role === 'in' ? edge.showing : 1 - edge.showing, edge.since);
      if (mix !== null && edge !== null) {
        layers.push(layerOf(ctx, clip, frame, null, mix(edge.role === 'in' ? 'to' : 'from')));
      } else if (edge !== null) {
        const look = clip.kind === 'adjustment' ? edgeLook('fade', edge.showing) : edgeLook(edge.type, edge.showing, edge);
        layers.push(layerOf(ctx, clip, frame, look, null));
      } else {
        layers.push(layerOf(ctx, clip, frame, null, null));
      }
    }
  }
  return layers.filter((layer): layer is RenderLayer => layer !== null);
}

/** The layers to draw at a frame, bottom first: the first track ends up on top. */
export function renderPlan(sequence: ResolvedSequence, frame: number, scope: LayerScope = TOP_SCOPE): RenderLayer[] {
  const fps = sequence.fps.numerator / sequence.fps.denominator;
  const out: RenderLayer[] = [];
  for (let i = sequence.tracks.length - 1; i >= 0; i -= 1) {
    const track = sequence.tracks[i];
    if (track.hidden || !isVisualTrack(track)) continue;
    for (const layer of trackLayers({ track, scope, fps }, frame)) {
      if (layer.transform.opacity > 0) out.push(layer);
    }
  }
  return out;
}

/** The media layers of a plan, looking into compound layers depth first. */
export function mediaLayers(layers: readonly RenderLayer[]): Extract<RenderLayer, { kind: 'media' }>[] {
  const out: Extract<RenderLayer, { kind: 'media' }>[] = [];
  for (const layer of layers) {
    if (layer.kind === 'media') out.push(layer);
    else if (layer.kind === 'compound') out.push(...mediaLayers(layer.layers));
  }
  return out;
}

/** The shader programs a sequence's transitions need, compound sequences included. */
export function shadersUsed(sequence: ResolvedSequence): Set<number> {
  const used = new Set<number>();
  const seen = new Set<string>();
  const walk = (s: ResolvedSequence) => {
    if (seen.has(s.id)) return;
    seen.add(s.id);
    for (const track of s.tracks) {
      if (!isVisualTrack(track)) continue;
      for (const clip of track.clips) {
        for (const record of [clip.transitionIn, clip.transitionOut]) {
          const resolved = record === null ? null : resolveTransition(record.type, record.params);
          if (resolved !== null) used.add(resolved.family.shader);
        }
        if (clip.kind === 'compound' && clip.nested) walk(clip.nested);
      }
    }
  };
  walk(sequence);
  return used;
}
