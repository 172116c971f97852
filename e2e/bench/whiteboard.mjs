// The whiteboard's image routines on a 1920 × 1080 mask and its seeded generator's doubles, in the real window,
// beside Debian's python3 OpenCV, Pillow and NumPy making the same calls in the same run. OpenCV is timed twice:
// with its own thread pool (the reference) and held to one thread, as the page's routines run. Medians of
// BENCH_RUNS (7) runs each side, the ratio ours / reference (target at most 3) and, for the generator, doubles a
// second against NumPy's default_rng(1).random(N) (target at least 0.2 of its rate). Each page run of a routine
// repeats it for at least 20 ms (the page's clock is coarse), after three calls to warm it. Both sides write into
// a kept destination (OpenCV's dst, the labels array), and the fills and flood fill work on a kept copy of the
// mask; the rows marked "new" make a fresh result instead, as a call without a destination does.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/whiteboard.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';

import { measurer } from '../lib/bench.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const W = 1920;
const H = 1080;
const DOUBLES = 5_000_000;
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

// The same calls in python3; OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE slow NumPy and are left out of its run only.
const py = `
import json, time, numpy as np, cv2
from PIL import Image
W, H, RUNS, N = ${W}, ${H}, ${RUNS}, ${DOUBLES}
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
poly = [np.array([[10, 10], [1900, 40], [1200, 1070], [30, 900]], np.int32)]
kept, out8 = np.empty_like(mask), np.empty_like(mask)
lab, st, cen = np.empty((H, W), np.int32), np.empty((64, 5), np.int32), np.empty((64, 2), np.float64)
def into_kept():
    np.copyto(kept, mask)
    return kept
def lines(img):
    for i in range(200): cv2.line(img, ((i * 37) % W, (i * 91) % H), ((i * 53) % W, (i * 17) % H), 90, 5)
calls = {
  'copy (a new image)': lambda: mask.copy(),
  'copy into a kept image': into_kept,
  'dilate 23 x 23': lambda: cv2.dilate(mask, k23, dst=out8),
  'dilate, new image': lambda: cv2.dilate(mask, k23),
  'erode 3 x 3': lambda: cv2.erode(mask, k3, dst=out8),
  'erode, new image': lambda: cv2.erode(mask, k3),
  'close 23 x 23': lambda: cv2.morphologyEx(mask, cv2.MORPH_CLOSE, k23, dst=out8),
  'close, new image': lambda: cv2.morphologyEx(mask, cv2.MORPH_CLOSE, k23),
  'flood fill': lambda: cv2.floodFill(into_kept(), None, (0, 0), 128, 0, 0, 4),
  'components, 8': lambda: cv2.connectedComponentsWithStats(mask, labels=lab, stats=st, centroids=cen, connectivity=8),
  'components, new labels': lambda: cv2.connectedComponentsWithStats(mask, connectivity=8),
  'distance transform': lambda: cv2.distanceTransform(mask, cv2.DIST_L2, 3),
  'contours, list': lambda: cv2.findContours(mask, cv2.RETR_LIST, cv2.CHAIN_APPROX_NONE),
  'fill polygon': lambda: cv2.fillPoly(into_kept(), poly, 200),
  'fill polygon, new copy': lambda: cv2.fillPoly(mask.copy(), poly, 200),
  '200 lines, 5 wide': lambda: lines(into_kept()),
}
out = {'threads': cv2.getNumThreads(), 'pool': {}, 'one': {}}
for name, fn in calls.items(): out['pool'][name] = med(fn)
cv2.setNumThreads(1)
for name, fn in calls.items(): out['one'][name] = med(fn)
out['pool']['Lanczos resize to half'] = out['one']['Lanczos resize to half'] = med(lambda: im.resize((960, 540), Image.LANCZOS))
g = np.random.default_rng(1)
out['rng'] = med(lambda: g.random(N))
out['versions'] = 'OpenCV %s, Pillow %s, NumPy %s' % (cv2.__version__, Image.__version__, np.__version__)
print(json.dumps(out))
`;
const env = { ...process.env };
delete env.OPENBLAS_CORETYPE;
delete env.OPENBLAS_L2_SIZE;

const user = await privateUser();
let durira;
try {
  durira = await startDurira({ user });
  const page = durira.page;
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('whiteboardBenchEntry.ts'));
  const measure = measurer(durira);
  const ref = JSON.parse(execFileSync('/usr/bin/python3', ['-c', py], { encoding: 'utf8', env, maxBuffer: 1 << 20 }));
  const ours = await measure(async ({ runs, W, H, N }) => {
    const wb = globalThis.__wbBench;
    const mask = { width: W, height: H, data: new Uint8Array(W * H) };
    for (let i = 0; i < 40; i++) {
      const cx = (i * 397) % W;
      const cy = (i * 211) % H;
      const r = 20 + ((i * 53) % 90);
      wb.fillCircle(mask, [cx, cy], r, 255);
      if (i % 3 === 0) wb.fillCircle(mask, [cx, cy], Math.trunc(r / 2), 0);
    }
    const rgba = { width: W, height: H, channels: 4, data: new Uint8Array(W * H * 4).map((_, i) => (i * 31) & 255) };
    const kept = { width: W, height: H, data: new Uint8Array(W * H) };
    const intoKept = () => {
      kept.data.set(mask.data);
      return kept;
    };
    const copy = () => ({ width: W, height: H, data: mask.data.slice() });
    const out8 = { width: W, height: H, data: new Uint8Array(W * H) };
    const labels = new Int32Array(W * H);
    const poly = [[10, 10], [1900, 40], [1200, 1070], [30, 900]];
    const calls = {
      'copy (a new image)': () => mask.data.slice(),
      'copy into a kept image': intoKept,
      'dilate 23 x 23': () => wb.dilate(mask, 23, out8),
      'dilate, new image': () => wb.dilate(mask, 23),
      'erode 3 x 3': () => wb.erode(mask, 3, out8),
      'erode, new image': () => wb.erode(mask, 3),
      'close 23 x 23': () => wb.close(mask, 23, out8),
      'close, new image': () => wb.close(mask, 23),
      'flood fill': () => wb.floodFill(intoKept(), 0, 0, 128),
      'components, 8': () => wb.connectedComponents(mask, 8, labels),
      'components, new labels': () => wb.connectedComponents(mask, 8),
      'distance transform': () => wb.distanceTransform(mask),
      'contours, list': () => wb.findContours(mask, 'list', 'none'),
      'fill polygon': () => wb.fillPolygon(intoKept(), poly, 200),
      'fill polygon, new copy': () => wb.fillPolygon(copy(), poly, 200),
      '200 lines, 5 wide': () => {
        const img = intoKept();
        for (let i = 0; i < 200; i++) wb.drawLine(img, [(i * 37) % W, (i * 91) % H], [(i * 53) % W, (i * 17) % H], 90, 5);
      },
      'Lanczos resize to half': () => wb.resize(rgba, 960, 540, 'lanczos'),
    };
    // The page's clock counts in steps of 0.1 ms: each timed run repeats a call until 20 ms have passed.
    const med = (fn) => {
      for (let warm = 0; warm < 3; warm++) fn();
      const ts = [];
      for (let r = 0; r < runs; r++) {
        const t = performance.now();
        let calls = 0;
        do {
          fn();
          calls++;
        } while (performance.now() - t < 20);
        ts.push((performance.now() - t) / calls);
      }
      return [...ts].sort((a, b) => a - b)[Math.floor(ts.length / 2)];
    };
    const out = {};
    for (const [name, fn] of Object.entries(calls)) out[name] = med(fn);
    const rng = wb.Pcg64Random.seeded(1);
    let sink = 0;
    const rngTimes = [];
    for (let r = 0; r <= runs; r++) {
      const t = performance.now();
      for (let i = 0; i < N; i++) sink += rng.random();
      if (r > 0) rngTimes.push(performance.now() - t);
    }
    out.rng = rngTimes.sort((a, b) => a - b)[Math.floor(runs / 2)];
    return { out, sink };
  }, { runs: RUNS, W, H, N: DOUBLES });

  console.log(`${ref.versions}; OpenCV's pool has ${ref.threads} threads; 1920 × 1080, medians of ${RUNS} runs (ms); load average ${load()}`);
  for (const [name, ms] of Object.entries(ours.out)) {
    if (name === 'rng') continue;
    const pool = ref.pool[name];
    const one = ref.one[name];
    console.log(`${name.padEnd(24)} ours ${ms.toFixed(2).padStart(8)}  reference ${pool.toFixed(2).padStart(8)} (ratio ${(ms / pool).toFixed(2)})  one thread ${one.toFixed(2).padStart(8)} (ratio ${(ms / one).toFixed(2)})`);
  }
  const oursRate = DOUBLES / (ours.out.rng / 1000);
  const refRate = DOUBLES / (ref.rng / 1000);
  console.log(`PCG64 doubles: ours ${(oursRate / 1e6).toFixed(1)} M/s, NumPy ${(refRate / 1e6).toFixed(1)} M/s, share ${(oursRate / refRate).toFixed(2)} (target at least 0.2)`);
} finally {
  await durira?.browser.close().catch(() => {});
  if (durira?.child.exitCode === null) await durira.stop();
  await user.remove();
}
