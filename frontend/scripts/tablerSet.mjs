// Builds the whiteboard's Tabler pictogram set, tabler.json.gz, from @tabler/icons in node_modules: each
// kept outline icon as polylines of whole numbers in a 1000 box, with its category, search tags and
// whether it is a variant of another icon.
// Kept: outline icons outside the categories Brand, Letters, Numbers, Extensions, Laundry and Badges,
// that are not "-off" (struck-through) forms, and that become at most 19 polylines.
// Run alone (`node scripts/tablerSet.mjs <file>`) it writes the gzip file there.

import { readFile, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import ts from 'typescript';

const require = createRequire(import.meta.url);
// The package exports only its icon files; its metadata lies two folders above any of them.
const TABLER = join(dirname(require.resolve('@tabler/icons/outline/apple.svg')), '..', '..');
const LEFT_OUT_CATEGORIES = new Set(['Brand', 'Letters', 'Numbers', 'Extensions', 'Laundry', 'Badges']);
const MAX_POLYLINES = 19;
const SCALE = 1000 / 24;

// The page's own SVG reader, compiled from its TypeScript source for this script.
export async function svgReader() {
  const source = await readFile(fileURLToPath(new URL('../src/model/studio/whiteboard/svg.ts', import.meta.url)), 'utf8');
  const js = ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } }).outputText;
  return import(`data:text/javascript;base64,${Buffer.from(js).toString('base64')}`);
}

const escapeAttribute = (value) => String(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');

export function polylinesOf(nodes, svg) {
  const body = nodes
    .filter(([, attrs]) => attrs.stroke !== 'none')
    .map(([tag, attrs]) => `<${tag} ${Object.entries(attrs).map(([k, v]) => `${k}="${escapeAttribute(v)}"`).join(' ')}/>`)
    .join('');
  const out = [];
  for (const shape of svg.readSvg(`<svg viewBox="0 0 24 24">${body}</svg>`)) {
    for (const sub of shape.segments) {
      const pts = [];
      const add = (p) => {
        const x = Math.round(p[0] * SCALE);
        const y = Math.round(p[1] * SCALE);
        if (pts.length < 2 || pts[pts.length - 2] !== x || pts[pts.length - 1] !== y) pts.push(x, y);
      };
      add(svg.segmentPoint(sub[0], 0));
      for (const seg of sub) {
        // Straight lines keep their ends; curves get a point about every 25 units of the 1000 box.
        const steps = seg.kind === 'line' ? 1 : Math.max(4, Math.ceil((svg.segmentLength(seg) * SCALE) / 25));
        for (let k = 1; k <= steps; k++) add(svg.segmentPoint(seg, k / steps));
      }
      if (pts.length >= 4) out.push(pts);
    }
  }
  return out;
}

// A numbered or modified form of another icon: "name-2", or a base name with a modifier after it.
function isVariant(name, names) {
  if (/-\d+$/.test(name)) return true;
  const dash = name.lastIndexOf('-');
  return dash > 0 && names.has(name.slice(0, dash));
}

export async function buildTablerSet() {
  const svg = await svgReader();
  const meta = JSON.parse(await readFile(join(TABLER, 'icons.json'), 'utf8'));
  const nodes = JSON.parse(await readFile(join(TABLER, 'tabler-nodes-outline.json'), 'utf8'));
  const version = JSON.parse(await readFile(join(TABLER, 'package.json'), 'utf8')).version;
  const names = new Set(Object.keys(nodes));
  const icons = {};
  for (const name of Object.keys(nodes).sort()) {
    const m = meta[name];
    if (!m || !m.styles?.outline || LEFT_OUT_CATEGORIES.has(m.category) || name.endsWith('-off')) continue;
    const p = polylinesOf(nodes[name], svg);
    if (p.length === 0 || p.length > MAX_POLYLINES) continue;
    const record = { c: m.category, p, t: (m.tags ?? []).map(String) };
    if (isVariant(name, names)) record.v = 1;
    icons[name] = record;
  }
  const set = { icons, source: `Tabler Icons ${version}, MIT licence, https://tabler.io/icons`, viewbox: 1000 };
  return gzipSync(Buffer.from(JSON.stringify(set)), { level: 9 });
}

export function tablerSetPlugin() {
  return {
    name: 'durira-tabler-set',
    apply: 'build',
    async generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'assets/tabler.json.gz', source: await buildTablerSet() });
    },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  await writeFile(process.argv[2] ?? 'tabler.json.gz', await buildTablerSet());
}

