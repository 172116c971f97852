// A keyring of a test's own: a private D-Bus session with gnome-keyring-daemon in a throwaway HOME, so
// that locking it leaves the keyring the other tests share alone. Its unlock prompt opens on DISPLAY
// and waits there for a password nobody types.
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const kLogin = '/org/freedesktop/secrets/collection/login';

function firstLine(stream) {
  return new Promise((resolve, reject) => {
    let text = '';
    stream.on('data', (chunk) => {
      text += chunk;
      const end = text.indexOf('\n');
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    stream.on('end', () => reject(new Error('dbus-daemon printed no address')));
  });
}

export async function startPrivateKeyring() {
  const home = await mkdtemp(path.join(tmpdir(), 'durira-keyring-'));
  // The bus starts in the throwaway HOME too: a daemon it starts again on demand reads only its keyrings.
  const env = { ...process.env, HOME: home };
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await firstLine(bus.stdout);
  env.DBUS_SESSION_BUS_ADDRESS = address;
  const daemon = spawn('gnome-keyring-daemon', ['--unlock', '--components=secrets', '--foreground'], {
    env,
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  daemon.stdin.end('durira-private-keyring');
  const service = (method, ...args) =>
    run('gdbus', ['call', '--session', '--dest', 'org.freedesktop.secrets', '--object-path', '/org/freedesktop/secrets',
      '--method', `org.freedesktop.Secret.Service.${method}`, ...args], { env });
  for (const started = Date.now(); ; await sleep(100)) {
    const alias = await service('ReadAlias', 'default').catch(() => ({ stdout: '' }));
    if (alias.stdout.includes(kLogin)) break;
    if (Date.now() - started > 10000) throw new Error('the private keyring did not start');
  }
  return {
    // What a program needs in its environment to use this keyring.
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    lock: () => service('Lock', `['${kLogin}']`),
    async stop() {
      daemon.kill();
      bus.kill();
      await rm(home, { recursive: true, force: true });
    },
  };
}
