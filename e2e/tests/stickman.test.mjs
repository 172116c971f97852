// The Stickman studio's ground in the real program's page: the served pack.npz and icon_props.json.gz
// load, clips of walk, sit and wave drawn as skeleton sheets and read back, and the benchmark of cold
// pack loads and of staging 100 scenes.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { startPageProject } from '../lib/page-project.mjs';

const script = pageScript('stickmanEntry.ts');
const shots = process.env.STICKMAN_SHOTS ?? '/tmp';

describe('stickman', () => {
  let started, page;

  before(async () => {
    started = await startPageProject({ script });
    ({ page } = started);
  });

  after(async () => {
    await started?.close();
  });

  test('the served assets load into the pack and the icons, and clips draw as skeletons over time', async () => {
    const result = await page.evaluate(async () => {
      const s = globalThis.__stickman;
      const { pack, icons } = await s.loadStickmanAssets();
      document.body.style.margin = '0';
      const rows = [['walk', 0], ['sit', 0], ['wave', 0], ['wave', 1]].map(([action, variant]) => {
        const canvas = s.drawClipSheet(pack, pack.pick(action, variant), 8, 150);
        canvas.style.display = 'block';
        document.body.append(canvas);
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let ink = 0;
        for (let p = 0; p < data.length; p += 4) if (data[p] < 80 && data[p + 1] < 80) ink++;
        return { action, ink };
      });
      return { actions: pack.actions.length, car: icons.iconFor('Police Cars'), house: icons.iconDrawing('house')?.family, rows };
    });
    assert.equal(result.actions, 63);
    assert.ok(result.car, 'an icon for police cars');
    assert.equal(result.house, 'structure');
    for (const row of result.rows) assert.ok(row.ink > 2000, `${row.action} drew ${row.ink} ink pixels`);
    await page.screenshot({ path: `${shots}/stickman-clips.png` });
  });

  test('benchmark: cold pack loads (target 50 ms) and staging 100 scenes (target 20 ms)', async () => {
    const loads = await page.evaluate(() => globalThis.__stickman.timeLoads(5));
    const staging = await page.evaluate(() => globalThis.__stickman.timeStaging(5));
    assert.equal(loads.clips, 105);
    assert.equal(staging.scenes, 100);
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const load = median(loads.ours);
    const fetchOnly = median(loads.fetchOnly);
    const stage = median(staging.ms);
    console.log(`pack load: ours ${load.toFixed(1)} ms (of it the fetch ${fetchOnly.toFixed(1)} ms), target 50 ms, ratio ${(load / 50).toFixed(2)}; runs ${loads.ours.map((x) => x.toFixed(1)).join(' ')}`);
    console.log(`staging 100 scenes: ours ${stage.toFixed(1)} ms, target 20 ms, ratio ${(stage / 20).toFixed(2)}; runs ${staging.ms.map((x) => x.toFixed(1)).join(' ')}`);
  });
});
