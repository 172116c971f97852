// An export worker: draws runs of an export's frames on the processor with a decoder, the frame kernel and an
// H.264 encoder of its own, and hands the encoded frames back in order. Media bytes are read through the page;
// generated clips are drawn here (see runGenerators).

import { softLayers, softPlan, type SoftLayer } from '../../../model/render/softPlan';
import { wholeFramePicture } from '../../../model/render/wholeFrame';
import type { SequenceBackground } from '../../../model/document/project';
import { MediaLibrary, type Picture } from '../../media/mediaLibrary';
import { libraryPlayerMedia } from '../../media/frameSources';
import type { MediaReader } from '../../project/projectHost';
import type { PoolCanvas } from '../../render/canvasPool';
import { SoftComposer, softPictures, type SoftPixels } from '../../render/soft/softComposer';
import { renderExport, type ExportTimings } from '../renderExport';
import { RunEncoder } from './runEncoder';
import { GeneratorProblems, RunGenerators } from './runGenerators';
import type { FromWorker, RunJob, ToWorker } from './runMessages';

const send = (message: FromWorker, transfer: Transferable[] = []) => postMessage(message, { transfer });

let nextId = 0;
const waiting = new Map<number, { resolve: (m: ToWorker & { type: 'bytes' }) => void }>();
const ask = (message: FromWorker & { id: number }) =>
  new Promise<ToWorker & { type: 'bytes' }>((resolve) => {
    waiting.set(message.id, { resolve });
    send(message);
  });

const reader: MediaReader = {
  size: async (path) => {
    const answer = await ask({ type: 'size', id: nextId++, path });
    if (answer.error !== undefined) throw new Error(answer.error);
    return answer.size!;
  },
  read: async (path, start, end) => {
    const answer = await ask({ type: 'read', id: nextId++, path, start, end });
    if (answer.error !== undefined) throw new Error(answer.error);
    return answer.bytes!;
  },
};

/** The canvas's size, or none. */
const canvasSize = (canvas: PoolCanvas | undefined): [number, number] => (canvas === undefined ? [0, 0] : [canvas.width, canvas.height]);

/** Raised by the drawer at a frame the processor cannot draw. */
class NeedsDevice extends Error {}

let job: RunJob | null = null;
let library: MediaLibrary | null = null;
let composer: Promise<SoftComposer> | null = null;
let generators: RunGenerators | null = null;
let queue = Promise.resolve();

const noSound = () => {
  throw new Error('a run has no sound');
};

async function run(from: number, to: number): Promise<void> {
  const { sequence, output, encoder: config, groupFrames } = job!;
  const soft = await (composer ??= SoftComposer.create());
  library ??= new MediaLibrary(reader);
  const media = libraryPlayerMedia(library, (id) => job!.media.find((m) => m.id === id));
  const size = { width: sequence.width, height: sequence.height };
  generators ??= new RunGenerators(job!.base);
  const drawer = generators;
  // A frame to compose, or a drawing that is the whole frame as it stands.
  let frame: { plan: SoftLayer[]; pictures: ReadonlyMap<string, Picture>; drawn: ReadonlyMap<string, SoftPixels> } | { whole: PoolCanvas } | null = null;
  let waiting: Promise<unknown> | null = null;
  let at = from;
  const encoder = new RunEncoder(config, sequence.fps, groupFrames, from, (chunk, buffer) => send({ type: 'chunk', chunk }, [buffer]));
  let device = false;
  let composing = 0;
  let timings: ExportTimings = { pictures: 0, drawing: 0, encoding: 0, sound: 0, waiting: 0, finishing: 0 };
  try {
    const loop = await renderExport({
      sequence,
      media,
      sound: noSound,
      mixer: noSound,
      withSound: false,
      sampleRate: 0,
      range: { from, to },
      renderer: {
        render: (layers, pictures, background: SequenceBackground) => {
          if (!softLayers(layers, background)) throw new NeedsDevice();
          const drawn = drawer.draw(layers);
          // A frame is composed only once what its generated clips wait for is in.
          waiting = drawn.waiting;
          if (waiting !== null) return;
          const shapes = softPictures(pictures);
          for (const [id, shape] of drawn.shapes) shapes.set(id, shape);
          const plan = softPlan(layers, shapes, size, output, background);
          if (plan === null) throw new NeedsDevice();
          const whole = wholeFramePicture(plan, output, ...canvasSize(drawn.canvases.get(plan[0]?.clipId ?? '')));
          const canvas = whole === null ? undefined : drawn.canvases.get(whole.clipId);
          frame = canvas === undefined ? { plan, pictures, drawn: drawn.pixels() }
            : { whole: canvas };
        },
        whenReady: () => {
          const ready = waiting;
          waiting = null;
          return ready;
        },
        takeProblems: () => [],
      },
      encoders: {
        addFrame: async (t, d) => {
          const drawn = frame!;
          frame = null;
          const started = performance.now();
          const [timestamp, duration] = [Math.round(t * 1e6), Math.round(d * 1e6)];
          // The encoder converts a canvas's frame as it does the device's, and scales it to the output size when
          // it is another; with its alpha dropped, the canvas's premultiplied pixels are the drawing over black.
          const composed = 'whole' in drawn ? new VideoFrame(drawn.whole, { timestamp, duration, alpha: 'discard' })
            : await soft.compose(drawn.plan, drawn.pictures, output.width, output.height, timestamp, duration, drawn.drawn);
          composing += performance.now() - started;
          await encoder.add(composed, at);
          at += 1;
        },
        addSound: noSound,
      },
    });
    // The frame loop counts composing with the encoding: it is drawing.
    timings = { ...loop.timings, drawing: loop.timings.drawing + composing / 1000, encoding: loop.timings.encoding - composing / 1000 };
  } catch (error) {
    if (error instanceof GeneratorProblems) {
      encoder.close();
      send({ type: 'problems', texts: [...error.texts] });
      return;
    }
    if (!(error instanceof NeedsDevice)) {
      encoder.close();
      throw error;
    }
    device = true;
  }
  await encoder.finish();
  send({ type: 'ended', to: at, device, timings });
}

onmessage = ({ data }: MessageEvent<ToWorker>) => {
  if (data.type === 'bytes') {
    const wait = waiting.get(data.id);
    waiting.delete(data.id);
    wait?.resolve(data);
    return;
  }
  if (data.type === 'job') {
    job = data.job;
    return;
  }
  queue = queue.then(() => run(data.from, data.to)).catch((error: unknown) => {
    send({ type: 'failed', message: error instanceof Error ? error.message : String(error) });
  });
};
