// The measuring page's fixed scene and its arithmetic: layers, caption, settings of a browser run,
// preview measures, checks and budgets. Pure; the page in services drives them.

export const STAGE_WIDTH = 1920;
export const STAGE_HEIGHT = 1080;
export const FPS = 30;
/** Frames closer than this to a time count as due at it. */
export const DUE_SLACK = 0.001;

export interface Layer {
  readonly offset: number;
  readonly x: number;
  readonly y: number;
  readonly scale: number;
  readonly rotation: number;
  readonly alpha: number;
}

export const LAYERS: readonly Layer[] = [
  { offset: 0, x: 0, y: 0, scale: 1, rotation: 0, alpha: 1 },
  { offset: 4, x: 912, y: 48, scale: 0.5, rotation: 0, alpha: 0.95 },
  { offset: 8, x: 120, y: 448, scale: 0.4, rotation: -0.05, alpha: 0.85 },
];

export interface SpikeConfig {
  readonly label: string;
  readonly clip: string;
  readonly previewSeconds: number;
  readonly warmupSeconds: number;
  readonly exportSeconds: number;
  readonly videoCodec: 'avc' | 'vp9';
  readonly audioCodec: 'aac' | 'opus';
}

export const NEEDS_CLIP = 'a browser spike run needs ?clip=<url of the test clip>';
export const notPositive = (name: string) => `${name} must be a positive number`;

/** The settings of a run in an ordinary browser, from the page's query string. */
export function browserConfig(search: string): SpikeConfig {
  const query = new URLSearchParams(search);
  const clip = query.get('clip');
  if (clip === null || clip === '') throw new Error(NEEDS_CLIP);
  const seconds = (name: string, fallback: number) => {
    const text = query.get(name);
    if (text === null) return fallback;
    const value = Number(text);
    if (text.trim() === '' || !Number.isFinite(value) || value <= 0) throw new Error(notPositive(name));
    return value;
  };
  const vp9 = query.get('codec') === 'vp9';
  return {
    label: query.get('label') ?? 'browser',
    clip,
    previewSeconds: seconds('preview', 20),
    warmupSeconds: seconds('warmup', 2),
    exportSeconds: seconds('export', 30),
    videoCodec: vp9 ? 'vp9' : 'avc',
    audioCodec: vp9 ? 'opus' : 'aac',
  };
}

/** How far into the clip the layers read: the largest offset, the longer run and one second. */
export function secondsNeeded(config: SpikeConfig): number {
  return Math.max(...LAYERS.map((l) => l.offset)) + Math.max(config.previewSeconds, config.exportSeconds) + 1;
}

export const tooShort = (seconds: number, needed: number) => `the clip is ${seconds.toFixed(1)} s; the layers read up to ${needed} s`;
export const wrongSize = (width: number, height: number) => `the clip is ${width}x${height}, not 1920x1080`;
export const NO_VIDEO = 'the clip has no video track';
export const cannotDecode = (codec: string) => `this WebView cannot decode ${codec}`;
export const NO_FIRST_FRAME = 'the decoders gave no frame in 30 s';
export const cannotSound = (codec: string, clipCodec: string) => `this WebView can neither encode ${codec} nor copy ${clipCodec}`;

/** The caption at time t: "Spike 1 · mm:ss.ss · frame n" over the scene's description. */
export function captionAt(t: number): string {
  const frame = Math.floor(t * FPS + 0.000001);
  const minutes = Math.floor(t / 60);
  const seconds = (t - 60 * minutes).toFixed(2).padStart(5, '0');
  return `Spike 1 · ${String(minutes).padStart(2, '0')}:${seconds} · frame ${frame}\nthree video layers and a caption`;
}

/** The p-th percentile of the values: index min(n − 1, max(0, ceil(p/100 × n) − 1)) of them sorted; null for none. */
export function percentile(values: readonly number[], p: number): number | null {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}

export interface Check {
  readonly id: string;
  readonly pass: boolean;
  readonly detail: string;
}

/** What the preview loop recorded. */
export interface PreviewRecord {
  /** Times of every paint, and whether the document was hidden at it. */
  readonly paints: readonly { readonly t: number; readonly hidden: boolean }[];
  /** Per layer, the times a new frame was shown. */
  readonly shown: readonly (readonly number[])[];
  readonly renderMs: readonly number[];
  readonly dropped: readonly number[];
  readonly behind: readonly number[];
}

export interface PreviewMeasures {
  readonly seconds: number;
  readonly fps: number;
  readonly worstSecondFps: number;
  readonly layerFps: readonly number[];
  readonly droppedFrames: readonly number[];
  readonly behindTicks: readonly number[];
  readonly paintHz: number;
  readonly renderMsMedian: number | null;
  readonly renderMsP95: number | null;
  readonly visibility: Check;
}

/** The measures over the counted window [warm-up, preview). */
export function previewMeasures(record: PreviewRecord, warmup: number, preview: number): PreviewMeasures {
  const seconds = preview - warmup;
  const inWindow = (t: number) => t >= warmup && t < preview;
  const layerFps = record.shown.map((times) => times.filter(inWindow).length / seconds);
  const wholeSeconds = Math.floor(preview - warmup);
  const perSecond: number[] = [];
  for (let k = 0; k < wholeSeconds; k++) {
    const from = warmup + k;
    perSecond.push(Math.min(...record.shown.map((times) => times.filter((t) => t >= from && t < from + 1).length)));
  }
  const hidden = record.paints.filter((p) => p.hidden).length;
  return {
    seconds,
    fps: Math.min(...layerFps),
    worstSecondFps: perSecond.length === 0 ? 0 : Math.min(...perSecond),
    layerFps,
    droppedFrames: record.dropped,
    behindTicks: record.behind,
    paintHz: record.paints.filter((p) => inWindow(p.t)).length / seconds,
    renderMsMedian: percentile(record.renderMs, 50),
    renderMsP95: percentile(record.renderMs, 95),
    visibility: {
      id: 'preview_visible',
      pass: hidden === 0 && record.paints.length > 0,
      detail: `${hidden} of ${record.paints.length} paints with the window hidden; the preview counts only when none are`,
    },
  };
}

/** What the read-back of the exported file found; missing tracks have a null codec and zeros. */
export interface ExportedFacts {
  readonly videoCodec: string | null;
  readonly width: number;
  readonly height: number;
  readonly packets: number;
  readonly videoSeconds: number;
  readonly audioCodec: string | null;
  readonly audioSeconds: number;
}

export const exportFrames = (seconds: number) => Math.round(seconds * FPS);

/** The three checks of the exported file. */
export function exportChecks(facts: ExportedFacts, config: SpikeConfig): Check[] {
  const frames = exportFrames(config.exportSeconds);
  return [
    {
      id: 'video_track',
      pass: facts.videoCodec === config.videoCodec && facts.width === STAGE_WIDTH && facts.height === STAGE_HEIGHT,
      detail: `${facts.videoCodec ?? 'no video'} ${facts.width}x${facts.height}; expected ${config.videoCodec} 1920x1080`,
    },
    {
      id: 'every_frame',
      pass: facts.packets === frames && Math.abs(facts.videoSeconds - config.exportSeconds) <= 0.05,
      detail: `${facts.packets} frames, ${facts.videoSeconds.toFixed(3)} s; expected ${frames} frames, ${config.exportSeconds} s`,
    },
    {
      id: 'audio_track',
      pass: facts.audioCodec === config.audioCodec && Math.abs(facts.audioSeconds - config.exportSeconds) <= 0.1,
      detail: `${facts.audioCodec ?? 'no audio'} ${facts.audioSeconds.toFixed(3)} s; expected ${config.audioCodec} ${config.exportSeconds} s`,
    },
  ];
}

export interface Budget {
  readonly id: string;
  readonly source: string;
  readonly machine: string;
  readonly limit: number;
  readonly unit: string;
  readonly value: number;
  readonly within: boolean;
}

/** The four budgets; they are reported, never part of `ok`. */
export function budgets(previewFps: number, exportSpeed: number): Budget[] {
  const budget = (id: string, source: string, machine: string, limit: number, unit: string, value: number): Budget => ({
    id, source, machine, limit, unit, value, within: value >= limit,
  });
  return [
    budget('preview_fps_r2', 'plan §3.4: 1080p30 preview, 3 video layers + captions, at least 30 fps on R2', 'R2', 30, 'fps', previewFps),
    budget('preview_fps_r1', 'plan §3.4: the same at least 24 fps on R1 (Lite)', 'R1', 24, 'fps', previewFps),
    budget('export_speed_r2', 'plan §3.4: 1080p export (H.264) at least 1.0x real time on R2', 'R2', 1, 'x real time', exportSpeed),
    budget('export_speed_r1', 'plan §3.4: the same at least 0.5x real time on R1', 'R1', 0.5, 'x real time', exportSpeed),
  ];
}

/** "{name}: {message}" for an error object, else the thrown value as text. */
export function failureMessage(error: unknown): string {
  return error instanceof Error ? `${error.name}: ${error.message}` : String(error);
}
