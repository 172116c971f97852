// One harness run: open the clip, measure the preview, export the test clip, check the exported file,
// and build the result the native side turns into its report.

import {
  AudioSampleSink, AudioSampleSource, CanvasSource, EncodedAudioPacketSource, EncodedPacketSink, Mp4OutputFormat, Output,
  StreamTarget, canEncodeAudio, type Input, type InputAudioTrack, type InputVideoTrack, type StreamTargetChunk,
} from 'mediabunny';
import {
  FPS, LAYERS, NO_FIRST_FRAME, NO_VIDEO, STAGE_HEIGHT, STAGE_WIDTH, budgets, cannotDecode, cannotSound, captionAt, exportChecks,
  exportFrames, previewMeasures, secondsNeeded, tooShort, wrongSize, type Check, type ExportedFacts, type PreviewMeasures,
  type PreviewRecord, type SpikeConfig,
} from '../model/spike/spikeRules';
import { openInput } from '../services/media/mediaInput';
import { FrameCursor, FrameQueue, PixelPool } from './frames';
import type { SpikeFile, SpikeHost } from './spikeHost';
import { SpikeStage } from './spikeStage';

const CHUNK_BYTES = 4194304;
const VIDEO_BITRATE = 8_000_000;
const AUDIO_BITRATE = 128_000;
const KEY_FRAME_SECONDS = 2;
const FIRST_FRAME_WAIT_MS = 30_000;

type Say = (text: string) => void;

const nextFrame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));

function openFile(host: SpikeHost, file: SpikeFile): Input {
  return openInput({ size: () => host.size(file), read: (_path, start, end) => host.read(file, start, end) }, file);
}

async function withFile<T>(host: SpikeHost, file: SpikeFile, body: (input: Input) => Promise<T>): Promise<T> {
  const input = openFile(host, file);
  try {
    return await body(input);
  } finally {
    input.dispose();
  }
}

async function clipFacts(input: Input, video: InputVideoTrack, audio: InputAudioTrack | null, name: string) {
  return {
    name,
    codec: video.codec,
    codecString: await video.getCodecParameterString(),
    width: video.codedWidth,
    height: video.codedHeight,
    seconds: await input.computeDuration(),
    frameRate: (await video.computePacketStats(120)).averagePacketRate,
    audioCodec: audio?.codec ?? null,
    audioSampleRate: audio?.sampleRate ?? null,
    audioChannels: audio?.numberOfChannels ?? null,
  };
}

async function measurePreview(stage: SpikeStage, video: InputVideoTrack, config: SpikeConfig, say: Say): Promise<PreviewMeasures> {
  const { previewSeconds: preview, warmupSeconds: warmup } = config;
  const pool = new PixelPool();
  const queues = LAYERS.map((layer) => new FrameQueue(video, layer.offset, preview + 1, pool));
  const record = { paints: [] as PreviewRecord['paints'][number][], shown: LAYERS.map(() => [] as number[]), renderMs: [] as number[] };
  try {
    const waited = performance.now();
    while (!queues.every((q) => q.ready)) {
      queues.forEach((q) => q.check());
      if (performance.now() - waited > FIRST_FRAME_WAIT_MS) throw new Error(NO_FIRST_FRAME);
      await nextFrame();
    }
    queues.forEach((q) => q.check());
    say(`preview: ${preview} s, first ${warmup} s not counted`);
    let first: number | null = null;
    let caption = '';
    for (;;) {
      const now = await nextFrame();
      first ??= now;
      const t = (now - first) / 1000;
      if (t >= preview) break;
      record.paints.push({ t, hidden: document.visibilityState !== 'visible' });
      let changed = false;
      queues.forEach((queue, i) => {
        const picture = queue.take(t);
        if (picture === null) return;
        pool.give(stage.show(i, picture));
        record.shown[i].push(t);
        changed = true;
      });
      const text = captionAt(t);
      if (text !== caption) {
        stage.setCaption(text);
        caption = text;
        changed = true;
      }
      if (!changed) continue;
      const started = performance.now();
      stage.render();
      if (t >= warmup) record.renderMs.push(performance.now() - started);
    }
  } finally {
    queues.forEach((q) => q.stop());
  }
  return previewMeasures({ ...record, dropped: queues.map((q) => q.dropped), behind: queues.map((q) => q.behind) }, warmup, preview);
}

interface SoundFeed {
  readonly path: 'encoded' | 'copied' | 'none';
  readonly encoderConfig: () => AudioEncoderConfig | null;
  /** Adds the sound whose timestamps are before `until`. */
  feed(until: number): Promise<void>;
  stop(): Promise<void>;
}

async function soundFeed(output: Output, audio: InputAudioTrack | null, config: SpikeConfig): Promise<SoundFeed> {
  const seconds = config.exportSeconds;
  if (audio === null) return { path: 'none', encoderConfig: () => null, feed: async () => {}, stop: async () => {} };
  const encodable = await canEncodeAudio(config.audioCodec, {
    numberOfChannels: audio.numberOfChannels, sampleRate: audio.sampleRate, bitrate: AUDIO_BITRATE,
  });
  if (encodable) {
    let used: AudioEncoderConfig | null = null;
    const source = new AudioSampleSource({ codec: config.audioCodec, bitrate: AUDIO_BITRATE, onEncoderConfig: (c) => (used = c) });
    output.addAudioTrack(source);
    const samples = new AudioSampleSink(audio).samples(0, seconds);
    let waiting: Awaited<ReturnType<typeof samples.next>> | null = null;
    return {
      path: 'encoded',
      encoderConfig: () => used,
      feed: async (until) => {
        for (;;) {
          waiting ??= await samples.next();
          if (waiting.done || waiting.value.timestamp >= until) return;
          const sample = waiting.value;
          waiting = null;
          try {
            await source.add(sample);
          } finally {
            sample.close();
          }
        }
      },
      stop: async () => {
        if (waiting && !waiting.done) waiting.value.close();
        await samples.return(undefined);
      },
    };
  }
  if (audio.codec !== config.audioCodec) throw new Error(cannotSound(config.audioCodec, String(audio.codec)));
  const source = new EncodedAudioPacketSource(config.audioCodec);
  output.addAudioTrack(source);
  const decoderConfig = await audio.getDecoderConfig();
  const packets = new EncodedPacketSink(audio).packets();
  let pending: Awaited<ReturnType<typeof packets.next>> | null = null;
  let first = true;
  return {
    path: 'copied',
    encoderConfig: () => null,
    feed: async (until) => {
      for (;;) {
        pending ??= await packets.next();
        if (pending.done || pending.value.timestamp >= Math.min(until, seconds)) return;
        const packet = pending.value;
        pending = null;
        await source.add(packet, first && decoderConfig !== null ? { decoderConfig } : undefined);
        first = false;
      }
    },
    stop: async () => {
      await packets.return(undefined);
    },
  };
}

interface ExportMeasures {
  readonly seconds: number;
  readonly frames: number;
  readonly wallSeconds: number;
  readonly speed: number;
  readonly bytes: number;
  readonly videoEncoderConfig: VideoEncoderConfig | null;
  readonly audioEncoderConfig: AudioEncoderConfig | null;
  readonly audioPath: SoundFeed['path'];
  hardwareEncoderAvailable: boolean | null;
}

async function runExport(stage: SpikeStage, video: InputVideoTrack, audio: InputAudioTrack | null, config: SpikeConfig, host: SpikeHost, say: Say): Promise<ExportMeasures> {
  const seconds = config.exportSeconds;
  const frames = exportFrames(seconds);
  let bytes = 0;
  const stream = new WritableStream<StreamTargetChunk>({
    write: async (chunk) => {
      await host.writeExport(chunk.position, chunk.data);
      bytes = Math.max(bytes, chunk.position + chunk.data.byteLength);
    },
  });
  const output = new Output({ format: new Mp4OutputFormat(), target: new StreamTarget(stream, { chunked: true, chunkSize: CHUNK_BYTES }) });
  let videoEncoderConfig: VideoEncoderConfig | null = null;
  const canvas = new CanvasSource(stage.canvas, {
    codec: config.videoCodec, bitrate: VIDEO_BITRATE, keyFrameInterval: KEY_FRAME_SECONDS, latencyMode: 'quality',
    onEncoderConfig: (used) => (videoEncoderConfig = used),
  });
  output.addVideoTrack(canvas, { frameRate: FPS });
  const sound = await soundFeed(output, audio, config);
  const pool = new PixelPool();
  const cursors = LAYERS.map((layer) => new FrameCursor(video, layer.offset, seconds + 1, pool));
  let wallSeconds: number;
  try {
    await output.start();
    const started = performance.now();
    for (let i = 0; i < frames; i++) {
      const t = i / FPS;
      for (const [index, cursor] of cursors.entries()) if ((await cursor.moveTo(t)) && cursor.current) stage.show(index, cursor.current);
      stage.setCaption(captionAt(t));
      stage.render();
      await canvas.add(t, 1 / FPS);
      await sound.feed(t + 1);
      if ((i + 1) % FPS === 0) say(`export: ${(i + 1) / FPS} of ${seconds} s`);
    }
    await sound.feed(Infinity);
    await Promise.all(cursors.map((c) => c.stop()));
    await sound.stop();
    await output.finalize();
    wallSeconds = (performance.now() - started) / 1000;
  } catch (error) {
    await Promise.all(cursors.map((c) => c.stop().catch(() => {})));
    await sound.stop().catch(() => {});
    await output.cancel().catch(() => {});
    throw error;
  }
  return {
    seconds, frames, wallSeconds, speed: seconds / wallSeconds, bytes, videoEncoderConfig,
    audioEncoderConfig: sound.encoderConfig(), audioPath: sound.path, hardwareEncoderAvailable: null,
  };
}

/** Whether the encoder configuration the export used is supported with hardware acceleration preferred. */
async function hardwareEncoder(used: VideoEncoderConfig | null): Promise<boolean | null> {
  if (used === null) return null;
  try {
    return (await VideoEncoder.isConfigSupported({ ...used, hardwareAcceleration: 'prefer-hardware' })).supported ?? false;
  } catch {
    return false;
  }
}

async function exportedFacts(host: SpikeHost): Promise<ExportedFacts> {
  return withFile(host, 'export', async (input) => {
    const [video, audio] = await Promise.all([input.getPrimaryVideoTrack(), input.getPrimaryAudioTrack()]);
    let packets = 0;
    if (video !== null) for await (const packet of new EncodedPacketSink(video).packets(undefined, undefined, { metadataOnly: true })) packets += packet ? 1 : 0;
    return {
      videoCodec: video?.codec ?? null,
      width: video?.codedWidth ?? 0,
      height: video?.codedHeight ?? 0,
      packets,
      videoSeconds: video === null ? 0 : await video.computeDuration(),
      audioCodec: audio?.codec ?? null,
      audioSeconds: audio === null ? 0 : await audio.computeDuration(),
    };
  });
}

/** The whole test; its failures are thrown, and the caller hands them in. */
export async function runSpike(host: SpikeHost, root: HTMLElement): Promise<Record<string, unknown>> {
  const config = await host.config();
  const status = root.appendChild(document.createElement('p'));
  const say: Say = (text) => {
    status.textContent = text;
    host.log(text);
  };
  say(`Spike 1 on ${config.label}: opening ${config.clip}`);
  return withFile(host, 'clip', async (input) => {
    const video = await input.getPrimaryVideoTrack();
    if (video === null) throw new Error(NO_VIDEO);
    if (!(await video.canDecode())) throw new Error(cannotDecode((await video.getCodecParameterString()) ?? String(video.codec)));
    const audio = await input.getPrimaryAudioTrack();
    const clip = await clipFacts(input, video, audio, config.clip);
    const needed = secondsNeeded(config);
    if (clip.seconds < needed) throw new Error(tooShort(clip.seconds, needed));
    if (clip.width !== STAGE_WIDTH || clip.height !== STAGE_HEIGHT) throw new Error(wrongSize(clip.width, clip.height));

    const stage = await SpikeStage.create(root);
    let environment: Record<string, unknown>;
    let preview: PreviewMeasures;
    let exported: ExportMeasures;
    let checks: Check[];
    try {
      await host.phase('ready');
      await host.phase('preview');
      preview = await measurePreview(stage, video, config, say);
      await host.phase('export');
      say(`export: ${config.exportSeconds} s of 1080p30 ${config.videoCodec} + ${config.audioCodec}`);
      exported = await runExport(stage, video, audio, config, host, say);
      exported.hardwareEncoderAvailable = await hardwareEncoder(exported.videoEncoderConfig);
      await host.phase('verify');
      checks = [preview.visibility, ...exportChecks(await exportedFacts(host), config)];
      environment = { userAgent: navigator.userAgent, logicalCores: navigator.hardwareConcurrency, ...stage.describe() };
    } finally {
      stage.destroy();
    }
    say(`preview ${preview.fps.toFixed(1)} fps, export ${exported.speed.toFixed(2)}x real time`);
    return {
      spike: 1,
      ok: checks.every((c) => c.pass),
      label: config.label,
      host: host.kind,
      environment,
      clip,
      layers: LAYERS,
      preview,
      export: exported,
      checks,
      budgets: budgets(preview.fps, exported.speed),
    };
  });
}
