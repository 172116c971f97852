// How the benchmarks run their timed work in the page: with the debugger let go while it runs, as in a user's
// window (an attached debugger slows the page's reads about threefold), or attached with BENCH_ATTACHED=1.
export function measurer(durira) {
  const attached = process.env.BENCH_ATTACHED === '1';
  console.log(`timed runs with the debugger ${attached ? 'attached' : 'let go'}`);
  return attached ? (work, arg) => durira.page.evaluate(work, arg) : (work, arg) => durira.detached(work, arg);
}

// The floor probes' figures for the three-layer frame (decode, compose, encode in the same Chromium): their
// runner (run-floor.mjs, named by BENCH_FLOOR, by default the one in ../shared/bench/floor beside the checkout)
// runs BENCH_FLOOR_CONFIGS (by default the `configs` asked for) once each over `frames` frames (the runner's own
// count when not given), and the best is answered; null when there is no runner (BENCH_FLOOR set empty skips it)
// or no probe drew.
export async function floorFigure({ configs: asked = ['wasm-1', 'wasm-5', 'ss-layered'], frames } = {}) {
  const { existsSync } = await import('node:fs');
  const shared = new URL('../../../shared/bench/floor/run-floor.mjs', import.meta.url).pathname;
  const runner = process.env.BENCH_FLOOR ?? (existsSync(shared) ? shared : '');
  if (runner === '') return null;
  const { execFile } = await import('node:child_process');
  const { mkdtemp, rm } = await import('node:fs/promises');
  const { tmpdir } = await import('node:os');
  const path = await import('node:path');
  const work = await mkdtemp(path.join(tmpdir(), 'floor-'));
  const configs = process.env.BENCH_FLOOR_CONFIGS?.split(/\s+/).filter(Boolean) ?? asked;
  const count = frames === undefined ? {} : { FRAMES: String(frames) };
  try {
    const out = await new Promise((resolve, reject) => {
      execFile('node', [runner, ...configs], { cwd: path.dirname(runner), env: { ...process.env, ...count, PERF_WORK: work, RUNS: '1' }, maxBuffer: 64 << 20 },
        (error, stdout) => (error ? reject(error) : resolve(stdout)));
    });
    const runs = out.split('\n').filter((l) => l.startsWith('{')).map((l) => JSON.parse(l)).filter((r) => r.ok && r.pipeline?.fps > 0);
    if (runs.length === 0) return null;
    const best = runs.reduce((a, b) => (b.pipeline.fps > a.pipeline.fps ? b : a));
    return { name: best.name, fps: best.pipeline.fps, all: runs.map((r) => `${r.name} ${r.pipeline.fps.toFixed(1)}`).join(', ') };
  } finally {
    await rm(work, { recursive: true, force: true });
  }
}

// A studio step timed in the real window over a local model stand-in listening on `port`: `entry` (a page module
// of ../fixtures) is loaded, then `call` (a "global.method" it sets) is run on `ask` `runs` times after one warm-up,
// each run watched for long tasks. Answers each counted run's result and its longest task in milliseconds.
export async function studioRuns({ server, port = 11434, entry, call, ask, runs }) {
  const { listenLocal, closeServer } = await import('./local-servers.mjs');
  const { pageScript } = await import('./pageModules.mjs');
  const { privateUser, startDurira } = await import('./user-window.mjs');
  const user = await privateUser();
  let durira;
  try {
    await listenLocal(server, port);
    durira = await startDurira({ user });
    await durira.page.goto(`${durira.origin}/no-editor-here`);
    await durira.page.evaluate(await pageScript(entry));
    return await measurer(durira)(async ({ runs: count, call: name, ask: asked }) => {
      const [module, method] = name.split('.');
      const out = [];
      for (let run = 0; run <= count; run += 1) {
        const tasks = [];
        const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((e) => e.duration)));
        observer.observe({ type: 'longtask' });
        const result = await globalThis[module][method](asked);
        await new Promise((resolve) => setTimeout(resolve, 50));
        observer.disconnect();
        if (result.failure) throw new Error(result.failure);
        // The first run warms the engine up and is not counted.
        if (run > 0) out.push({ result, longest: Math.max(0, ...tasks) });
      }
      return out;
    }, { runs, call, ask });
  } finally {
    await durira?.browser.close().catch(() => {});
    if (durira?.child.exitCode === null) await durira.stop();
    await closeServer(server);
    await user.remove();
  }
}

// Runs `globalThis[space][name](ask)` in the page `runs` times after one warm-up (not counted), each answer with the
// longest task the page ran meanwhile; an answer holding a `failure` ends the runs with it.
export function timedPageRuns(measure, { space, name, ask, runs }) {
  return measure(async (work) => {
    const out = [];
    for (let run = 0; run <= work.runs; run += 1) {
      const tasks = [];
      const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((e) => e.duration)));
      observer.observe({ type: 'longtask' });
      const answer = await globalThis[work.space][work.name](work.ask);
      await new Promise((resolve) => setTimeout(resolve, 50));
      observer.disconnect();
      if (answer.failure) throw new Error(answer.failure);
      if (run > 0) out.push({ answer, longest: Math.max(0, ...tasks) });
    }
    return out;
  }, { space, name, ask, runs });
}
