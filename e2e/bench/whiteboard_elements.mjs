// The whiteboard's element drawing in the real window. The ink texture of a 960 × 540 chalk lettering (grid of
// normals enlarged bilinearly, one single-precision draw a pixel blurred 7 × 7 and thresholded) beside Debian's
// python3 NumPy, Pillow and OpenCV making the same calls in the same run, ratio ours / reference; and the layout
// of a ten-element scene on a 1920 × 1080 panel with the page's canvas fonts, which has no reference (one frame
// at 30 frames a second, 33.3 ms, is printed beside it). Medians of BENCH_RUNS (7) runs each side.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/whiteboard_elements.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';

import { measurer } from '../lib/bench.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const W = 960;
const H = 540;
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

const py = `
import json, time, numpy as np, cv2
from PIL import Image
W, H, RUNS = ${W}, ${H}, ${RUNS}
alpha = ((np.arange(W * H) * 37) % 256).astype(np.uint8).reshape(H, W)
def texture(alpha, tex, grain, cell, floor, rng):
    h, w = alpha.shape
    gw, gh = max(2, w // cell), max(2, h // cell)
    grid = np.clip(128 * rng.normal(1, tex, (gh, gw)), 0, 255).astype(np.uint8)
    big = np.asarray(Image.fromarray(grid).resize((w, h), Image.BILINEAR))
    a = alpha / 255 * np.clip(big / 128, floor, 1)
    noise = rng.random((h, w), dtype=np.float32)
    b = cv2.GaussianBlur(noise, (7, 7), 0.8, borderType=cv2.BORDER_REFLECT_101)
    g = ((b - b.min()) / (b.max() - b.min())).astype(np.float32)
    t = (g - grain * (1 - 0.55 * a) * 0.72) / 0.22
    return (np.clip(a * (0.18 + 0.82 * np.clip(t, 0, 1)), 0, 1) * 255).astype(np.uint8)
rng = np.random.default_rng(1)
texture(alpha, 0.4, 0.55, 6, 0.72, rng)
ts = []
for _ in range(RUNS):
    t = time.perf_counter(); texture(alpha, 0.4, 0.55, 6, 0.72, rng); ts.append((time.perf_counter() - t) * 1000)
print(json.dumps({'texture': sorted(ts)[len(ts) // 2], 'versions': f'NumPy {np.__version__}, OpenCV {cv2.__version__}'}))
`;

const user = await privateUser();
let durira;
try {
  durira = await startDurira({ user });
  const page = durira.page;
  await page.evaluate(await pageScript('whiteboardBenchEntry.ts'));
  await page.evaluate(() => document.fonts.load('32px "Permanent Marker"', 'Hello'));
  const measure = measurer(durira);
  const ref = JSON.parse(execFileSync('/usr/bin/python3', ['-c', py], { encoding: 'utf8' }));
  const ours = await measure(async ({ runs, W, H }) => {
    const wb = globalThis.__wbBench;
    const med = (fn) => {
      fn();
      const ts = [];
      for (let r = 0; r < runs; r++) {
        const t = performance.now();
        fn();
        ts.push(performance.now() - t);
      }
      return [...ts].sort((a, b) => a - b)[Math.floor(ts.length / 2)];
    };
    const alpha = Uint8Array.from({ length: W * H }, (_, i) => (i * 37) % 256);
    const rng = wb.Pcg64Random.seeded(1);
    const texture = med(() => wb.textureAlpha(alpha.slice(), W, H, { texture: 0.4, grain: 0.55, cell: 6, floor: 0.72 }, rng));
    const scene = [
      { type: 'title', text: 'How a seed becomes a tree', underline: true },
      { type: 'text', text: 'Water, light and time do the work', x: 0.08, y: 0.2 },
      { type: 'icon', name: 'tree', x: 0.62, y: 0.25, w: 0.25 },
      { type: 'icon', name: 'cast:woman.present.happy', x: 0.1, y: 0.35, w: 0.22 },
      { type: 'arrow', x1: 0.35, y1: 0.6, x2: 0.58, y2: 0.55 },
      { type: 'bullet', text: 'Plant it', x: 0.1, y: 0.78 },
      { type: 'bullet', text: 'Wait', x: 0.4, y: 0.78 },
      { type: 'circle', cx: 0.75, cy: 0.8, r: 0.08, fill: 'series:2' },
      { type: 'bubble', text: 'It takes years!', x: 0.38, y: 0.3, w: 0.22 },
      { type: 'underline', x1: 0.08, x2: 0.4, y1: 0.27 },
    ];
    const kit = wb.canvasLetteringKit();
    const style = wb.drawingStyle('whiteboard');
    let entries = 0;
    const layout = med(() => {
      entries = wb.layoutScene(scene, 1920, 1080, style, wb.Pcg64Random.seeded(12345), kit, { entrance: 'smooth' }).length;
    });
    return { texture, layout, entries };
  }, { runs: RUNS, W, H });
  console.log(`${ref.versions}; medians of ${RUNS} runs (ms); load average ${load()}`);
  console.log(`ink texture ${W} x ${H}, chalk   ours ${ours.texture.toFixed(2).padStart(8)}  reference ${ref.texture.toFixed(2).padStart(8)} (ratio ${(ours.texture / ref.texture).toFixed(2)})`);
  console.log(`layout of a ten-element scene  ours ${ours.layout.toFixed(2).padStart(8)}  (no reference; a frame at 30 fps is 33.3 ms, ratio ${(ours.layout / 33.3).toFixed(2)}; ${ours.entries} drawables)`);
} finally {
  await durira?.browser.close().catch(() => {});
  if (durira?.child.exitCode === null) await durira.stop();
  await user.remove();
}
