// The export engine as the page runs it: the canvas renderer and the offline mixer.

import { canvasRenderer } from './canvasRenderer';
import { exportEngine } from './exportEngine';
import { standInMixer } from './standInMixer';

export const realExportEngine = exportEngine({
  createRenderer: async (options) => canvasRenderer(options),
  mixer: standInMixer,
});
