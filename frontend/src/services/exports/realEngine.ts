// The export engine as the page runs it: the export compositor and the offline mixer.

import { Compositor } from '../render/compositor';
import { OfflineMixer } from '../sound/offlineMixer';
import { exportEngine } from './exportEngine';

export const realExportEngine = exportEngine({
  createRenderer: async ({ width, height, resolution, output, canvas }) => {
    const compositor = await Compositor.create({ width, height, resolution, output, canvas });
    return {
      canvas: compositor.canvas,
      lost: compositor.lost(),
      prepare: (pictures, layers, background) => compositor.prepare(pictures, layers, background),
      takeFrame: (timestamp, duration) => compositor.takeFrame(timestamp, duration),
      drawnBy: () => compositor.drawnBy(),
      render: (layers, pictures, background) => {
        compositor.render(layers, pictures, background);
      },
      whenReady: () => compositor.whenReady(),
      takeProblems: () => compositor.takeProblems(),
      destroy: () => compositor.destroy(),
    };
  },
  mixer: (segments, fps, open, options) => new OfflineMixer(segments, fps, open, options),
});
