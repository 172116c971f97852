// Plants small source trees and runs the cycle check over them.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';

const script = join(dirname(fileURLToPath(import.meta.url)), 'check-cycles.mjs');
let root = null;

function check(files) {
  root = mkdtempSync(join(tmpdir(), 'durira-cycles-'));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  const run = spawnSync(process.execPath, [script, root], { encoding: 'utf8' });
  return { status: run.status, out: run.stdout };
}

afterEach(() => {
  if (root !== null) rmSync(root, { recursive: true, force: true });
  root = null;
});

describe('the import cycle check', { timeout: 60_000 }, () => {
  it('reports files that import each other at run time, through an index and a re-export too', () => {
    const { status, out } = check({
      'model/a.ts': "import { b } from './b';\nexport const a = () => b;\n",
      'model/b.ts': "export { c as b } from './c';\n",
      'model/c.ts': "import { a } from '.';\nexport const c = a;\n",
      'model/index.ts': "export * from './a';\n",
    });
    expect(status).toBe(1);
    expect(out).toContain('Import cycle live at run time among 4 files:');
    expect(out).toMatch(/model\/a\.ts -> model\/b\.ts -> model\/c\.ts -> model\/index\.ts -> model\/a\.ts/);
  });

  it('passes imports that name only types, and packages and other kinds of file', () => {
    const { status, out } = check({
      'model/a.ts': "import type { B } from './b';\nimport { type C } from './c';\nimport { useState } from 'react';\nimport './a.css';\nexport const a = (b: B, c: C) => [b, c, useState];\n",
      'model/b.ts': "import { a } from './a';\nexport type B = typeof a;\n",
      'model/c.ts': "export type { B as C } from './b';\nimport { a } from './a';\nexport const c = a;\n",
    });
    expect(out).toBe('');
    expect(status).toBe(0);
  });

  it('reports folders inside ui that use each other, by types too, but not through tests', () => {
    const planted = check({
      'ui/one/One.tsx': "import type { Two } from '../two/Two';\nexport const one = (t: Two) => t;\n",
      'ui/two/Two.tsx': "import { three } from '../three/three';\nexport type Two = number;\nexport const two = three;\n",
      'ui/three/three.ts': "import { one } from '../one/One';\nexport const three = one;\n",
    });
    expect(planted.status).toBe(1);
    expect(planted.out).toContain('Folder cycle among 3 folders: ui/one, ui/three, ui/two');
    rmSync(root, { recursive: true, force: true });
    const tested = check({
      'ui/one/One.tsx': "import { two } from '../two/Two';\nexport const one = two;\n",
      'ui/two/Two.tsx': 'export const two = 2;\n',
      'ui/two/Two.test.tsx': "import { one } from '../one/One';\nexport const used = one;\n",
    });
    expect(tested.out).toBe('');
    expect(tested.status).toBe(0);
  });
});
