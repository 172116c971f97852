import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { COMMAND_KINDS } from './commands';

const NATIVE_TABLE = new URL('../../../../desktop/ipc/commands.h', import.meta.url);

/** The names of the X-macro list `DURIRA_COMMANDS` in a native header's text. */
function nativeNames(header: string): string[] {
  const start = header.indexOf('#define DURIRA_COMMANDS(X)');
  if (start < 0) throw new Error('the header has no DURIRA_COMMANDS list');
  const lines: string[] = [];
  for (const line of header.slice(start).split('\n')) {
    lines.push(line);
    if (!line.trimEnd().endsWith('\\')) break;
  }
  const list = lines.join('\n').slice('#define DURIRA_COMMANDS(X)'.length);
  const names = [...list.matchAll(/X\(\s*(\w+)\s*,\s*\w+\s*\)/g)].map((m) => m[1]);
  if (names.length !== (list.match(/X\(/g) ?? []).length) throw new Error('an entry of DURIRA_COMMANDS could not be read');
  return names;
}

/** The names only one side has. */
function oneSided(native: readonly string[], page: readonly string[]) {
  return {
    onlyNative: native.filter((name) => !page.includes(name)).sort(),
    onlyPage: page.filter((name) => !native.includes(name)).sort(),
  };
}

describe('the command contract', () => {
  it('names exactly the commands of the native table', () => {
    const native = nativeNames(readFileSync(NATIVE_TABLE, 'utf8'));
    expect(new Set(native).size).toBe(native.length);
    expect(oneSided(native, Object.keys(COMMAND_KINDS))).toEqual({ onlyNative: [], onlyPage: [] });
  });

  it.each([
    ['a command added natively only', 'X(app_log, Main) X(media_size, Task) \\\n  X(stop_all, Task)\n', ['app_log', 'media_size'], { onlyNative: ['stop_all'], onlyPage: [] }],
    ['a command added to the page only', 'X(app_log, Main) \\\n  X(media_size, Task)\n', ['app_log', 'media_size', 'media_sizes'], { onlyNative: [], onlyPage: ['media_sizes'] }],
    ['the same commands in another order', 'X(media_size, Task) X(app_log, Main)\n', ['app_log', 'media_size'], { onlyNative: [], onlyPage: [] }],
  ])('tells %s', (_case, list, page, expected) => {
    expect(oneSided(nativeNames(`#define DURIRA_COMMANDS(X) \\\n  ${list}\nenum class Command {};`), page)).toEqual(expected);
  });

  it('refuses a list it cannot read whole', () => {
    expect(() => nativeNames('#define DURIRA_COMMANDS(X) X(app_log, Main) X(media size, Task)\n')).toThrow('could not be read');
    expect(() => nativeNames('enum class Command {};')).toThrow('no DURIRA_COMMANDS list');
  });
});
