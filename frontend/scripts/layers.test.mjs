// Plants forbidden imports and browser use where the page's layers do not allow them, and checks
// that lint and the model's type check fail on them.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const frontend = join(dirname(fileURLToPath(import.meta.url)), '..');
const eslint = new ESLint({ cwd: frontend });

async function restricted(file, specifier) {
  const text = `import { planted } from '${specifier}';\nexport const used = planted;\n`;
  const [result] = await eslint.lintText(text, { filePath: join(frontend, 'src', file) });
  return result.messages.filter((m) => m.ruleId === 'no-restricted-imports').length > 0;
}

describe('the layers lint keeps to', { timeout: 60_000 }, () => {
  it.each([
    ['model/captions/planted.ts', '../../ui/kit', true],
    ['model/planted.ts', '../ui/editor/TimelineView', true],
    ['model/titles/deeper/planted.ts', '../../../services/fonts/fontFiles', true],
    ['base/planted.ts', '../model/document/project', true],
    ['services/media/planted.ts', '../../ui/media/MediaPanel', true],
    ['ui/kit/planted.ts', '../../services/project/editor', true],
    ['ui/kit/planted.ts', '../editor/TimelineView', true],
    ['ui/editor/planted.ts', '../text/TextPanel', true],
    ['ui/text/planted.ts', '../timeline/Timeline', true],
    ['ui/captions/deeper/planted.ts', '../../timeline/timelineActions', true],
    ['model/captions/planted.ts', '../document/project', false],
    ['model/captions/planted.ts', '../../base/lifecycle', false],
    ['services/project/planted.test.tsx', '../../ui/testRoot', false],
    ['services/render/planted.ts', '../../model/fonts/fontRegistry', false],
    ['ui/editor/planted.ts', '../../services/project/editor', false],
    ['ui/text/planted.ts', '../editor/drops', false],
    ['ui/workspace/planted.ts', '../timeline/Timeline', false],
  ])('%s importing %s is refused: %s', async (file, specifier, refused) => {
    expect(await restricted(file, specifier)).toBe(refused);
  });
});

describe("the model's type check", { timeout: 60_000 }, () => {
  const check = (text) => {
    const folder = mkdtempSync(join(tmpdir(), 'durira-model-'));
    try {
      writeFileSync(join(folder, 'planted.ts'), text);
      writeFileSync(join(folder, 'tsconfig.json'), JSON.stringify({ extends: join(frontend, 'tsconfig.model.json'), include: ['planted.ts'], exclude: [] }));
      const tsc = join(frontend, 'node_modules', 'typescript', 'bin', 'tsc');
      const run = spawnSync(process.execPath, [tsc, '--noEmit', '-p', folder], { encoding: 'utf8' });
      return { status: run.status, out: run.stdout };
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  };

  it('fails on the browser in the model, and passes plain TypeScript', () => {
    const browser = check("export const stored = localStorage.getItem('durira:colours');\nexport const title = () => document.title;\n");
    expect(browser.status).not.toBe(0);
    expect(browser.out).toContain("Cannot find name 'localStorage'");
    expect(browser.out).toContain("Cannot find name 'document'");
    const plain = check('export const colours = JSON.parse(\'["#ffffff"]\') as string[];\n');
    expect(plain.out).toBe('');
    expect(plain.status).toBe(0);
  });

  it('covers every model file but the tests', () => {
    const parsed = ts.getParsedCommandLineOfConfigFile(join(frontend, 'tsconfig.model.json'), {}, { ...ts.sys, onUnRecoverableConfigFileDiagnostic: () => {} });
    const names = parsed.fileNames.map((name) => name.slice(frontend.length + 1));
    expect(names).toContain('src/model/captions/recentColours.ts');
    expect(names).toContain('src/model/fonts/fontRegistry.ts');
    expect(names.every((name) => name.startsWith('src/model/') && !name.endsWith('.test.ts'))).toBe(true);
  });
});
