// Ends a durira as a crash would: SIGKILL to the program and to every process under it (its window too, so that the
// next start need not wait for a browser that has lost its program).
import { execFileSync } from 'node:child_process';

// The pids of a process's descendants.
function descendants(pid) {
  let children = [];
  try {
    children = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).split('\n').filter(Boolean).map(Number);
  } catch {
    // none
  }
  return children.flatMap((child) => [child, ...descendants(child)]);
}

// Kills `durira` (from durira.mjs) and its descendants, and waits for the program to end.
export async function killWithWindow(durira) {
  const window = descendants(durira.child.pid);
  durira.child.kill('SIGKILL');
  for (const pid of window) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  await durira.exited;
}
