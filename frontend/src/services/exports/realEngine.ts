// The export engine as the page runs it: the export compositor and the offline mixer.

import { Compositor } from '../render/compositor';
import { OfflineMixer } from '../sound/offlineMixer';
import { exportWorkers } from '../../model/export/runs';
import { exportEngine, type EngineParts } from './exportEngine';
import RunWorker from './runs/runWorker?worker&inline';

/** Workers for runs of an export, by the machine's cores and memory. */
export const EXPORT_WORKERS = exportWorkers(
  globalThis.navigator?.hardwareConcurrency ?? 4,
  (globalThis.navigator as { deviceMemory?: number } | undefined)?.deviceMemory ?? null,
);

export const realEngineParts: EngineParts = {
  createRenderer: async ({ width, height, resolution, output, canvas }) => {
    const compositor = await Compositor.create({ width, height, resolution, output, canvas });
    return {
      canvas: compositor.canvas,
      lost: compositor.lost(),
      prepare: (pictures, layers, background) => compositor.prepare(pictures, layers, background),
      takeFrame: (timestamp, duration) => compositor.takeFrame(timestamp, duration),
      drawnBy: () => compositor.drawnBy(),
      software: compositor.describe().software,
      render: (layers, pictures, background) => {
        compositor.render(layers, pictures, background);
      },
      whenReady: () => compositor.whenReady(),
      takeProblems: () => compositor.takeProblems(),
      destroy: () => compositor.destroy(),
    };
  },
  mixer: (segments, fps, open, options) => new OfflineMixer(segments, fps, open, options),
  workers: { spawn: () => new RunWorker(), count: EXPORT_WORKERS },
};

export const realExportEngine = exportEngine(realEngineParts);
