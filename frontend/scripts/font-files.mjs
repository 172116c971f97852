// Writes src/model/fonts/fontRanges.ts and src/services/fonts/fontFiles.ts from the installed fontsource packages:
// the unicode range of every subset the registry uses, and one URL import per woff2 file it names.
// Run after changing the registry's families or the packages: node scripts/font-files.mjs
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const out = join(root, 'src/services/fonts');
const model = join(root, 'src/model/fonts');
const source = readFileSync(join(model, 'fontRegistry.ts'), 'utf8');

// The registry lists the files by name; the package is the name's slug before the subset.
const { FONT_FACE_ENTRIES, SUBSET_ENTRIES, SCRIPT_FACES } = await import(
  'data:text/javascript,' + encodeURIComponent(await strip(source)));

async function strip(text) {
  const ts = await import('typescript');
  const js = ts.transpileModule(text.replace(/import \{ SUBSET_RANGES \} from '.\/fontRanges';/, 'const SUBSET_RANGES = {};'), {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
  });
  return js.outputText;
}

const pkgOf = new Map();
for (const e of FONT_FACE_ENTRIES) {
  const slug = e.latin.slice(0, e.latin.indexOf('-latin-'));
  pkgOf.set(e.latin, slug);
  if (e.latinExt) pkgOf.set(e.latinExt, slug);
}
for (const e of SUBSET_ENTRIES) pkgOf.set(e.source, e.source.slice(0, e.source.indexOf(`-${e.subset}-`)));
for (const f of SCRIPT_FACES) {
  pkgOf.set(f.regular, f.package);
  pkgOf.set(f.bold, f.package);
}

const ranges = {};
for (const e of SUBSET_ENTRIES) {
  const slug = pkgOf.get(e.source);
  ranges[`${slug}/${e.subset}`] = JSON.parse(readFileSync(join(root, 'node_modules/@fontsource', slug, 'unicode.json'), 'utf8'))[e.subset];
}
for (const f of SCRIPT_FACES) {
  const subset = f.regular.slice(f.package.length + 1).replace(/-400-normal$/, '');
  ranges[`${f.package}/${subset}`] = JSON.parse(readFileSync(join(root, 'node_modules/@fontsource', f.package, 'unicode.json'), 'utf8'))[subset];
}
for (const [key, value] of Object.entries(ranges)) if (typeof value !== 'string') throw new Error(`no unicode range for ${key}`);

const files = [...pkgOf.entries()].map(([name, pkg]) => `@fontsource/${pkg}/files/${name}.woff2`);
for (const file of files) if (!existsSync(join(root, 'node_modules', file))) throw new Error(`missing ${file}`);

writeFileSync(join(model, 'fontRanges.ts'), `// Written by scripts/font-files.mjs: the unicode range each fontsource package publishes per subset.
export const SUBSET_RANGES: Readonly<Record<string, string>> = ${JSON.stringify(Object.fromEntries(Object.entries(ranges).sort()), null, 2)};
`);

const urls = files.map((f) => `  '/node_modules/${f}',`).join('\n');
writeFileSync(join(out, 'fontFiles.ts'), `// Written by scripts/font-files.mjs: the woff2 files of the registry, bundled as page assets.
// Keyed by file name without its extension ("anton-latin-400-normal").
const urls = import.meta.glob([
${urls}
], { query: '?url', import: 'default', eager: true }) as Record<string, string>;

export const FONT_FILES: ReadonlyMap<string, string> = new Map(
  Object.entries(urls).map(([path, url]) => [path.slice(path.lastIndexOf('/') + 1, -'.woff2'.length), url]),
);
`);
console.log(`${files.length} files, ${Object.keys(ranges).length} ranges`);
