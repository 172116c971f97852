// Times the whiteboard's image routines on a 1920 × 1080 mask and the seeded generator's doubles, beside
// OpenCV, Pillow and NumPy doing the same calls in python3 in the same run; prints medians and the ratios.
// Runs the page's modules in Node's V8 through Vite: cd frontend && node bench/whiteboard.mjs
// (BENCH_RUNS, default 7).
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';

const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const W = 1920;
const H = 1080;
const root = fileURLToPath(new URL('..', import.meta.url));
const server = await createServer({ root, logLevel: 'error', server: { middlewareMode: true, hmr: false }, appType: 'custom' });
const load = (path) => server.ssrLoadModule(path);
const regions = await load('/src/model/studio/whiteboard/image/regions.ts');
const contours = await load('/src/model/studio/whiteboard/image/contours.ts');
const draw = await load('/src/model/studio/whiteboard/image/draw.ts');
const resize = await load('/src/model/studio/whiteboard/image/resize.ts');
const { Pcg64Random } = await load('/src/model/studio/whiteboard/random.ts');

// The mask: filled discs and rings spread over the frame, the same in both languages.
const mask = { width: W, height: H, data: new Uint8Array(W * H) };
for (let i = 0; i < 40; i++) {
  const cx = (i * 397) % W;
  const cy = (i * 211) % H;
  const r = 20 + ((i * 53) % 90);
  draw.fillCircle(mask, [cx, cy], r, 255);
  if (i % 3 === 0) draw.fillCircle(mask, [cx, cy], Math.trunc(r / 2), 0);
}
const rgba = { width: W, height: H, channels: 4, data: new Uint8Array(W * H * 4).map((_, i) => (i * 31) & 255) };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const time = (fn) => {
  fn();
  const times = [];
  for (let r = 0; r < RUNS; r++) {
    const t = performance.now();
    fn();
    times.push(performance.now() - t);
  }
  return median(times);
};
const copy = () => ({ width: W, height: H, data: mask.data.slice() });
const ours = {
  dilate23: time(() => regions.dilate(mask, 23)),
  erode3: time(() => regions.erode(mask, 3)),
  close23: time(() => regions.close(mask, 23)),
  floodFill: time(() => regions.floodFill(copy(), 0, 0, 128)),
  components8: time(() => regions.connectedComponents(mask, 8)),
  distance: time(() => regions.distanceTransform(mask)),
  contoursList: time(() => contours.findContours(mask, 'list', 'none')),
  fillPolygon: time(() => draw.fillPolygon(copy(), [[10, 10], [1900, 40], [1200, 1070], [30, 900]], 200)),
  thickLines: time(() => {
    const img = copy();
    for (let i = 0; i < 200; i++) draw.drawLine(img, [(i * 37) % W, (i * 91) % H], [(i * 53) % W, (i * 17) % H], 90, 5);
  }),
  resizeLanczos: time(() => resize.resize(rgba, 960, 540, 'lanczos')),
};
const rng = Pcg64Random.seeded(1);
const N = 5_000_000;
const rngMs = time(() => {
  let s = 0;
  for (let i = 0; i < N; i++) s += rng.random();
  return s;
});

const py = `
import time, numpy as np, cv2
from PIL import Image
W, H, RUNS = ${W}, ${H}, ${RUNS}
mask = np.zeros((H, W), np.uint8)
for i in range(40):
    cx, cy, r = (i * 397) % W, (i * 211) % H, 20 + ((i * 53) % 90)
    cv2.circle(mask, (cx, cy), r, 255, -1)
    if i % 3 == 0: cv2.circle(mask, (cx, cy), r // 2, 0, -1)
rgba = (np.arange(W * H * 4, dtype=np.int64) * 31 & 255).astype(np.uint8).reshape(H, W, 4)
im = Image.fromarray(rgba, 'RGBA')
def med(fn):
    fn(); ts = []
    for _ in range(RUNS):
        t = time.perf_counter(); fn(); ts.append((time.perf_counter() - t) * 1000)
    return sorted(ts)[len(ts) // 2]
k23, k3 = np.ones((23, 23), np.uint8), np.ones((3, 3), np.uint8)
def lines():
    img = mask.copy()
    for i in range(200): cv2.line(img, ((i * 37) % W, (i * 91) % H), ((i * 53) % W, (i * 17) % H), 90, 5)
out = {
  'dilate23': med(lambda: cv2.dilate(mask, k23)),
  'erode3': med(lambda: cv2.erode(mask, k3)),
  'close23': med(lambda: cv2.morphologyEx(mask, cv2.MORPH_CLOSE, k23)),
  'floodFill': med(lambda: cv2.floodFill(mask.copy(), None, (0, 0), 128, 0, 0, 4)),
  'components8': med(lambda: cv2.connectedComponentsWithStats(mask, connectivity=8)),
  'distance': med(lambda: cv2.distanceTransform(mask, cv2.DIST_L2, 3)),
  'contoursList': med(lambda: cv2.findContours(mask, cv2.RETR_LIST, cv2.CHAIN_APPROX_NONE)),
  'fillPolygon': med(lambda: cv2.fillPoly(mask.copy(), [np.array([[10, 10], [1900, 40], [1200, 1070], [30, 900]], np.int32)], 200)),
  'thickLines': med(lines),
  'resizeLanczos': med(lambda: im.resize((960, 540), Image.LANCZOS)),
}
g = np.random.default_rng(1)
out['rng'] = med(lambda: g.random(${N}))
print(repr(out).replace("'", '"'))
`;
const ref = JSON.parse(execFileSync('/usr/bin/python3', ['-c', py], { encoding: 'utf8' }));
console.log(`1920 × 1080, medians of ${RUNS} runs (ms); ratio = ours / reference, target at most 3`);
for (const [name, ms] of Object.entries(ours)) {
  console.log(`${name.padEnd(14)} ours ${ms.toFixed(2).padStart(8)}  reference ${ref[name].toFixed(2).padStart(8)}  ratio ${(ms / ref[name]).toFixed(2)}`);
}
const oursRate = N / (rngMs / 1000);
const refRate = N / (ref.rng / 1000);
console.log(`PCG64 doubles: ours ${(oursRate / 1e6).toFixed(1)} M/s, NumPy ${(refRate / 1e6).toFixed(1)} M/s, share ${(oursRate / refRate).toFixed(2)} (target at least 0.2)`);
console.log(`load average ${(await import('node:os')).loadavg()[0].toFixed(1)}`);
await server.close();
