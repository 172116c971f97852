// Filmstrips, waveforms and volume lines of the clips near the view, drawn on canvas tiles of a fixed
// width that scroll with the lanes. The tiles in view are drawn at once; those a little ahead of it one
// a frame; each is drawn once for its place while what it shows stays, so scrolling draws each part of
// the lanes once. Zooming and new frames or peaks in the media cache redraw them; a drag's result
// redraws only the tracks it changes.
import { useEffect, useRef } from 'react';
import type { Clip, CompoundClip, MediaClip, MediaRef, ProjectDocument, Sequence, Track } from '../../model/document/project';
import { compoundStrips } from '../../model/timeline/compoundStrips';
import { fadeGain, filmstripTiles, gainHeight, peakColumn, sourceSecondsAt, volumeAt } from '../../model/timeline/drawing';
import { frameX } from '../../model/timeline/scale';
import { mediaCache, useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import type { MediaCache } from '../../services/media/mediaCache';
import { drawOnViewport, sequenceRate, type TrackRow, type Viewport } from './timelineLayout';
import { useTimelinePreferences } from './timelinePreferences';
import { useTimelineView } from '../editor/TimelineView';

/** The width of a tile, in the lanes' pixels; tile k covers k × TILE to (k + 1) × TILE. */
const TILE = 1024;
/** How far past each side of the view tiles are drawn ahead of need. */
const AHEAD = 512;
/** About how long a frame spends drawing a tile ahead of the view, in milliseconds; at least one track a frame. */
const AHEAD_BUDGET = 1.5;
/** The clip's own top strip (name) that the drawing leaves free. */
const INSET_TOP = 15;

interface CanvasProps {
  readonly sequence: Sequence;
  readonly rows: readonly TrackRow[];
  /** The lanes' size. */
  readonly width: number;
  readonly height: number;
  readonly viewport: Viewport;
}

/** One canvas of the pool: the tile it shows (-1 for none), the tracks on it and the inputs they were drawn with. */
interface Tile {
  readonly canvas: HTMLCanvasElement;
  index: number;
  inputs: readonly unknown[] | null;
  tracks: readonly Track[];
  /** A tile drawn ahead a few tracks a frame: the inputs it is drawn with and the next track to draw. */
  ahead: { readonly inputs: readonly unknown[]; readonly tracks: readonly Track[]; next: number } | null;
}

export function LaneCanvas({ sequence, rows, width, height, viewport }: CanvasProps) {
  const place = useRef<HTMLDivElement>(null);
  const pool = useRef<Tile[]>([]);
  /** Raised by each change in the media cache, so that every tile is drawn again. */
  const version = useRef(0);
  const session = useProject((s) => s);
  const project = useProject((s) => s?.project ?? null);
  const zoom = useTimelineView((v) => v.zoom);
  const filmstrips = useTimelinePreferences((p) => p.filmstrips);
  const waveforms = useTimelinePreferences((p) => p.waveforms);
  const dragging = useTimelineView((v) => v.pending !== null);

  useEffect(() => {
    if (session === null || project === null) return;
    const sorted = new Map<Track, Clip[]>();
    const clipsOf = (track: Track) => {
      let clips = sorted.get(track);
      if (clips === undefined) {
        clips = [...track.clips].sort((a, b) => a.start - b.start);
        sorted.set(track, clips);
      }
      return clips;
    };
    const rate = sequenceRate(sequence);
    // Draws track i's clips that reach into lanes' x from..to, placed for a canvas whose left edge is at origin.
    const drawTrack = (g: CanvasRenderingContext2D, cache: MediaCache | null, i: number, origin: number, from: number, to: number, ratio: number) => {
      const row = rows[i];
      if (row === undefined || row.height <= 22) return;
      const clips = clipsOf(sequence.tracks[i]);
      // Blocks are at least 2 pixels wide, so a clip ending just before `from` may still reach it.
      for (let c = firstVisible(clips, (from - 2) / zoom); c < clips.length; c += 1) {
        const clip = clips[c];
        const x = frameX(clip.start, zoom);
        if (x > to) break;
        if (clip.kind === 'compound' && filmstrips && cache !== null) {
          const box = { x: x - origin, y: row.top + INSET_TOP, w: Math.max(2, frameX(clip.duration, zoom)), h: row.height - INSET_TOP - 3 };
          drawCompound(g, cache, session, project, clip, box, zoom, rate, from, to, dragging);
        }
        if (clip.kind !== 'media') continue;
        const media = project.media.find((m) => m.id === clip.mediaId);
        if (media === undefined) continue;
        const box = { x: x - origin, y: row.top + INSET_TOP, w: Math.max(2, frameX(clip.duration, zoom)), h: row.height - INSET_TOP - 3 };
        if (clip.stream === 'video' && filmstrips && cache !== null) drawFilmstrip(g, cache, session, media, clip, box, zoom, rate, from - x, to - x, dragging);
        if (clip.stream === 'audio') {
          if (waveforms && cache !== null) drawWaveform(g, cache, media, clip, box, zoom, rate, from - x, to - x, ratio);
          if (box.w >= 24) drawVolume(g, clip, box, zoom);
        }
      }
    };
    const sameInputs = (kept: readonly unknown[] | null, inputs: readonly unknown[]) => kept !== null && inputs.every((input, i) => input === kept[i]);
    /** Sizes tile k's canvas, places it and clears it, ready for its tracks. */
    const begin = (tile: Tile, k: number, g: CanvasRenderingContext2D, ratio: number) => {
      const { canvas } = tile;
      const pw = Math.round(TILE * ratio);
      const ph = Math.round(height * ratio);
      if (canvas.width !== pw || canvas.height !== ph) {
        canvas.width = pw;
        canvas.height = ph;
        canvas.style.width = `${TILE}px`;
        canvas.style.height = `${height}px`;
      }
      if (tile.index !== k) canvas.style.transform = `translateX(${k * TILE}px)`;
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.clearRect(0, 0, pw, ph);
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
    };
    const finish = (tile: Tile, k: number, inputs: readonly unknown[]) => {
      tile.index = k;
      tile.inputs = inputs;
      tile.tracks = sequence.tracks;
      tile.ahead = null;
    };
    /** Draws tile k on its canvas: whole, or only the tracks that changed when nothing else did. */
    const paint = (tile: Tile, k: number, inputs: readonly unknown[], cache: MediaCache | null, ratio: number) => {
      const { canvas } = tile;
      const g = canvas.getContext('2d');
      if (g === null) return;
      const left = k * TILE;
      if (tile.index === k && sameInputs(tile.inputs, inputs) && tile.tracks.length === sequence.tracks.length) {
        sequence.tracks.forEach((track, i) => {
          const row = rows[i];
          if (track === tile.tracks[i] || row === undefined) return;
          const top = Math.floor(row.top * ratio);
          g.setTransform(1, 0, 0, 1, 0, 0);
          g.clearRect(0, top, canvas.width, Math.ceil((row.top + row.height) * ratio) - top);
          g.setTransform(ratio, 0, 0, ratio, 0, 0);
          drawTrack(g, cache, i, left, left, left + TILE, ratio);
        });
      } else {
        begin(tile, k, g, ratio);
        sequence.tracks.forEach((_, i) => drawTrack(g, cache, i, left, left, left + TILE, ratio));
      }
      finish(tile, k, inputs);
    };
    /**
     * Draws tracks of tile k ahead of the view for about AHEAD_BUDGET milliseconds, going on from where the
     * last frame stopped while the inputs stay.
     */
    const paintAhead = (tile: Tile, k: number, inputs: readonly unknown[], cache: MediaCache | null, ratio: number) => {
      const g = tile.canvas.getContext('2d');
      if (g === null) return;
      const going = tile.ahead;
      if (tile.index !== k || going === null || going.tracks !== sequence.tracks || !sameInputs(going.inputs, inputs)) {
        begin(tile, k, g, ratio);
        tile.index = k;
        tile.inputs = null;
        tile.ahead = { inputs, tracks: sequence.tracks, next: 0 };
      }
      const ahead = tile.ahead!;
      const left = k * TILE;
      const until = performance.now() + AHEAD_BUDGET;
      do {
        drawTrack(g, cache, ahead.next, left, left, left + TILE, ratio);
        ahead.next += 1;
      } while (ahead.next < sequence.tracks.length && performance.now() < until);
      if (ahead.next === sequence.tracks.length) finish(tile, k, inputs);
    };
    const fresh = (tile: Tile, inputs: readonly unknown[]) => tile.tracks === sequence.tracks && sameInputs(tile.inputs, inputs);
    // Tiles ahead of the view are drawn only while it scrolls, so that an edit or new cache data draws
    // no more than what is in view.
    let scrolled = false;
    const onScroll = () => {
      scrolled = true;
    };
    const stopScroll = viewport.moved.event(onScroll);
    let queueAgain = () => {};
    const draw = () => {
      const ahead = scrolled;
      scrolled = false;
      const element = place.current;
      if (element === null) return;
      const cache = mediaCache.current();
      const ratio = window.devicePixelRatio || 1;
      const inputs = [session, project, rows, height, zoom, filmstrips, waveforms, dragging, ratio, cache, version.current];
      const s = viewport.scroll;
      const w = viewport.width;
      const end = Math.max(0, Math.ceil(width / TILE) - 1);
      const tileOf = (x: number) => Math.min(end, Math.max(0, Math.floor(x / TILE)));
      const [first, last] = [tileOf(s), tileOf(s + w)];
      const [early, late] = [tileOf(s - AHEAD), tileOf(s + w + AHEAD)];
      const tiles = pool.current;
      const held = (k: number) => tiles.find((t) => t.index === k);
      const spare = () => {
        let tile = tiles.find((t) => t.index < early || t.index > late);
        if (tile === undefined) {
          const canvas = document.createElement('canvas');
          canvas.className = 'timeline-canvas';
          canvas.setAttribute('aria-hidden', 'true');
          element.appendChild(canvas);
          tile = { canvas, index: -1, inputs: null, tracks: [], ahead: null };
          tiles.push(tile);
        }
        return tile;
      };
      // The tiles in view are drawn now; of those ahead of it, one a frame while scrolling, and none
      // while a drag shows its result.
      for (let k = first; k <= last; k += 1) {
        const tile = held(k) ?? spare();
        if (tile.index !== k || !fresh(tile, inputs)) paint(tile, k, inputs, cache, ratio);
      }
      if (!ahead || dragging) return;
      for (let k = early; k <= late; k += 1) {
        if (k >= first && k <= last) continue;
        const tile = held(k);
        if (tile !== undefined && fresh(tile, inputs)) continue;
        paintAhead(tile ?? spare(), k, inputs, cache, ratio);
        scrolled = true;
        queueAgain();
        return;
      }
    };
    const { queue, stop } = drawOnViewport(viewport, draw);
    queueAgain = queue;
    // New frames or peaks, or another cache, redraw every tile.
    const redraw = () => {
      version.current += 1;
      queue();
    };
    const cache = mediaCache.current();
    const stopCache = cache?.onChange(redraw) ?? (() => {});
    const stopCurrent = mediaCache.onCurrent(redraw);
    return () => {
      stop();
      stopScroll();
      stopCache();
      stopCurrent();
    };
  }, [session, project, sequence, rows, width, height, zoom, filmstrips, waveforms, viewport, dragging]);

  return (
    <div ref={place} className="timeline-canvas-place" style={{ height }} />
  );
}

/** The first clip that may reach into view; clips are sorted by start and do not overlap. */
function firstVisible(clips: readonly { start: number; duration: number }[], frame: number): number {
  let low = 0;
  let high = clips.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (clips[mid].start + clips[mid].duration < frame) low = mid + 1;
    else high = mid;
  }
  return low;
}

interface Box {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

function drawFilmstrip(
  g: CanvasRenderingContext2D, cache: MediaCache, session: EditorProject, media: MediaRef, clip: MediaClip, box: Box,
  zoom: number, rate: number, from: number, to: number, dragging: boolean,
) {
  const probe = session.probe(media.id);
  const aspect = probe?.width && probe?.height ? probe.width / probe.height : 16 / 9;
  const tileWidth = Math.max(4, box.h * aspect);
  const tiles = filmstripTiles(clip, media.kind === 'image', tileWidth, zoom, rate, from, to);
  if (tiles.length === 0) return;
  // While a drag shows its result, only frames already made are drawn: decoding waits for the release.
  if (!dragging) cache.wantFrames(media.path, [...new Set(tiles.map((t) => t.ms))]);
  // Tiles are cut to the clip's inner edges by their source rectangles rather than a clip path per clip.
  const inner = [box.x + 1, box.x + box.w - 1] as const;
  for (const tile of tiles) {
    const frame = cache.frame(media.path, tile.ms);
    if (frame === undefined) continue;
    const x = box.x + tile.index * tileWidth;
    const left = Math.max(x, inner[0]);
    const right = Math.min(x + tileWidth, inner[1]);
    if (right <= left) continue;
    if (left === x && right === x + tileWidth) g.drawImage(frame, x, box.y, tileWidth, box.h);
    else {
      const scale = frame.width / tileWidth;
      g.drawImage(frame, (left - x) * scale, 0, (right - left) * scale, frame.height, left, box.y, right - left, box.h);
    }
  }
}

/** The filmstrips of the picture clips a compound clip shows, at their places inside it. */
function drawCompound(
  g: CanvasRenderingContext2D, cache: MediaCache, session: EditorProject, project: ProjectDocument, clip: CompoundClip, box: Box,
  zoom: number, rate: number, from: number, to: number, dragging: boolean,
) {
  g.save();
  g.beginPath();
  g.rect(box.x + 1, box.y, box.w - 2, box.h);
  g.clip();
  for (const strip of compoundStrips(project, clip)) {
    const media = project.media.find((m) => m.id === strip.clip.mediaId);
    if (media === undefined) continue;
    const x = frameX(strip.start, zoom);
    const inner = { x: box.x + x - frameX(clip.start, zoom), y: box.y, w: Math.max(2, frameX(strip.clip.duration, zoom)), h: box.h };
    drawFilmstrip(g, cache, session, media, strip.clip, inner, zoom, rate, from - x, to - x, dragging);
  }
  g.restore();
}

/** A clip's waveform columns at one scale: each column's height above the middle and its span, NaN until made. */
interface WaveColumns {
  readonly peaks: object;
  readonly key: string;
  readonly above: Float32Array;
  readonly span: Float32Array;
}

/** Clips are replaced, never changed, on an edit, so a clip's columns stay right while its scale does. */
const waveColumns = new WeakMap<MediaClip, WaveColumns>();
/** Clips wider than this many columns are drawn without keeping theirs. */
const MAX_KEPT_COLUMNS = 1 << 18;

/** Draws the columns of a clip's waveform that reach into from..to, pixels from the clip's start. */
function drawWaveform(
  g: CanvasRenderingContext2D, cache: MediaCache, media: MediaRef, clip: MediaClip, box: Box,
  zoom: number, rate: number, from: number, to: number, ratio: number,
) {
  const peaks = cache.peaks(media.path);
  if (peaks === undefined) cache.wantPeaks(media.path);
  if (peaks === undefined || peaks === null) return;
  const column = 1 / ratio;
  const count = Math.ceil(box.w * ratio);
  const key = `${zoom}:${box.h}:${ratio}:${rate}`;
  let kept = waveColumns.get(clip);
  if ((kept === undefined || kept.peaks !== peaks || kept.key !== key) && count <= MAX_KEPT_COLUMNS) {
    kept = { peaks, key, above: new Float32Array(count).fill(Number.NaN), span: new Float32Array(count) };
    waveColumns.set(clip, kept);
  }
  const columns = kept !== undefined && kept.peaks === peaks && kept.key === key ? kept : null;
  const middle = box.y + box.h / 2;
  const first = Math.max(0, Math.floor(from * ratio));
  const last = Math.min(count, Math.ceil(to * ratio));
  g.fillStyle = 'rgb(232 234 238 / 0.8)';
  for (let c = first; c < last; c += 1) {
    let above = columns?.above[c] ?? Number.NaN;
    let span = columns?.span[c] ?? 0;
    if (Number.isNaN(above)) {
      const a = c * column / zoom;
      const b = (c + 1) * column / zoom;
      const mid = Math.min(clip.duration - 1, Math.max(0, Math.floor((a + b) / 2)));
      const [low, high] = peakColumn(peaks.data, peaks.perSecond, sourceSecondsAt(clip, a, rate), sourceSecondsAt(clip, b, rate), volumeAt(clip, mid));
      const scale = Math.min(1, fadeGain(clip, mid)) * (box.h / 2);
      above = high * scale;
      span = Math.max(column, (high - low) * scale);
      if (columns !== null) {
        columns.above[c] = above;
        columns.span[c] = span;
      }
    }
    g.fillRect(box.x + c * column, middle - above, column, span);
  }
}

function drawVolume(g: CanvasRenderingContext2D, clip: MediaClip, box: Box, zoom: number) {
  const y = (gain: number) => box.y + box.h - gainHeight(gain) * box.h;
  g.strokeStyle = '#f0b94a';
  g.lineWidth = 1;
  g.beginPath();
  const lane = clip.keyframes.volume;
  if (lane === undefined || lane.length === 0) {
    const v = y(volumeAt(clip, 0));
    g.moveTo(box.x, v);
    g.lineTo(box.x + box.w, v);
  } else {
    g.moveTo(box.x, y(lane[0].value[0]));
    for (const k of lane) g.lineTo(box.x + frameX(k.frame, zoom), y(k.value[0]));
    g.lineTo(box.x + box.w, y(lane.at(-1)!.value[0]));
  }
  g.stroke();
  g.fillStyle = 'rgb(0 0 0 / 0.35)';
  const fin = clip.transitionIn?.duration ?? 0;
  const fout = clip.transitionOut?.duration ?? 0;
  if (fin > 0) triangle(g, box.x, box.y, box.x + frameX(fin, zoom), box.y + box.h, box.x);
  if (fout > 0) triangle(g, box.x + box.w - frameX(fout, zoom), box.y, box.x + box.w, box.y + box.h, box.x + box.w);
}

function triangle(g: CanvasRenderingContext2D, x1: number, top: number, x2: number, bottom: number, corner: number) {
  g.beginPath();
  g.moveTo(x1, top);
  g.lineTo(x2, top);
  g.lineTo(corner, bottom);
  g.closePath();
  g.fill();
}
