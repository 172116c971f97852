// The Python-exact routines in the real window beside CPython's own, timed by `python3 -m timeit` in the
// same run: PyRandom's random() draws a second, and repr() of floats a second for two mixes of doubles
// (decimal values such as a plan holds, and doubles of random bit patterns, mostly in exponent form).
// Medians of BENCH_RUNS (5) runs on each side, and the ratio ours / CPython.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/py_routines.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { measurer } from '../lib/bench.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const DRAWS = 5_000_000;
const FLOATS = 20_000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

// The same doubles on both sides, as the hex digits of their bits.
function doubles(kind) {
  const view = new DataView(new ArrayBuffer(8));
  let state = 0x2545f491n;
  const next = () => {
    state = (state * 6364136223846793005n + 1442695040888963407n) & 0xffffffffffffffffn;
    return state;
  };
  const out = [];
  while (out.length < FLOATS) {
    if (kind === 'decimal') {
      out.push(Number(next() >> 40n) / 10 ** Number(next() % 5n));
    } else {
      view.setBigUint64(0, next());
      const x = view.getFloat64(0);
      if (Number.isFinite(x)) out.push(x);
    }
  }
  return out.map((x) => {
    view.setFloat64(0, x);
    return view.getBigUint64(0).toString(16).padStart(16, '0');
  });
}

/** CPython's time a loop of `statement`, median of RUNS repeats, from timeit's raw times. */
function cpython(setup, statement) {
  const out = execFileSync('python3', ['-m', 'timeit', '-v', '-r', String(RUNS), '-s', setup, statement], { encoding: 'utf8' });
  const loops = Number(/^(\d+) loops?,/m.exec(out)[1]);
  const raw = /raw times: (.*)/.exec(out)[1].split(', ').map((t) => {
    const [value, unit] = t.split(' ');
    return Number(value) * { sec: 1, msec: 1e-3, usec: 1e-6, nsec: 1e-9 }[unit];
  });
  return median(raw) / loops;
}

const user = await privateUser();
let durira;
try {
  const python = execFileSync('python3', ['--version'], { encoding: 'utf8' }).trim();
  const sets = { decimal: doubles('decimal'), bits: doubles('bits') };
  const theirs = { draw: cpython('import random; r = random.Random(42); f = r.random', 'f()') };
  for (const [kind, hexes] of Object.entries(sets)) {
    const file = path.join(user.folders.base, `${kind}.txt`);
    await writeFile(file, hexes.join('\n'));
    const setup = `import struct; xs = [struct.unpack('>d', bytes.fromhex(h))[0] for h in open(${JSON.stringify(file)}).read().split()]`;
    theirs[kind] = cpython(setup, 'list(map(repr, xs))') / FLOATS;
  }

  durira = await startDurira({ user });
  const page = durira.page;
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('pyEntry.ts'));
  const measure = measurer(durira);
  const ours = await measure(async ({ runs, draws, sets }) => {
    const { PyRandom, pyReprFloat } = globalThis.__py;
    const view = new DataView(new ArrayBuffer(8));
    const values = Object.fromEntries(Object.entries(sets).map(([kind, hexes]) => [kind, hexes.map((h) => {
      view.setBigUint64(0, BigInt(`0x${h}`));
      return view.getFloat64(0);
    })]));
    const mid = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
    const times = { draw: [], decimal: [], bits: [] };
    let sink = 0;
    for (let run = 0; run <= runs; run += 1) {
      const random = new PyRandom(42);
      let start = performance.now();
      for (let k = 0; k < draws; k += 1) sink += random.random();
      // The first run warms the engine up and is not counted.
      if (run > 0) times.draw.push((performance.now() - start) / 1000 / draws);
      for (const kind of ['decimal', 'bits']) {
        const xs = values[kind];
        start = performance.now();
        for (let repeat = 0; repeat < 10; repeat += 1) for (const x of xs) sink += pyReprFloat(x).length;
        if (run > 0) times[kind].push((performance.now() - start) / 1000 / (10 * xs.length));
      }
    }
    return { draw: mid(times.draw), decimal: mid(times.decimal), bits: mid(times.bits), sink };
  }, { runs: RUNS, draws: DRAWS, sets });

  console.log(`${python} beside the page in the real window; medians of ${RUNS} runs; load average ${load()}`);
  const rows = [
    ['PyRandom random() draws', 'draw'],
    ['repr() of decimal floats', 'decimal'],
    ['repr() of random-bit floats', 'bits'],
  ];
  for (const [name, key] of rows) {
    const a = 1 / ours[key];
    const b = 1 / theirs[key];
    console.log(`${name}: ${(a / 1e6).toFixed(2)} M/s, CPython ${(b / 1e6).toFixed(2)} M/s, ratio ${(a / b).toFixed(2)}`);
  }
} finally {
  await durira?.browser.close().catch(() => {});
  if (durira?.child.exitCode === null) await durira.stop();
  await user.remove();
}
