// How the benchmarks run their timed work in the page: with the debugger let go while it runs, as in a user's
// window (an attached debugger slows the page's reads about threefold), or attached with BENCH_ATTACHED=1.
export function measurer(durira) {
  const attached = process.env.BENCH_ATTACHED === '1';
  console.log(`timed runs with the debugger ${attached ? 'attached' : 'let go'}`);
  return attached ? (work, arg) => durira.page.evaluate(work, arg) : (work, arg) => durira.detached(work, arg);
}
