// Builds page modules from the page's own sources into one script that a test evaluates in the
// running program's page, so that tests can drive stores the screens do not reach yet.
import { existsSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { binary } from './durira.mjs';

const frontend = fileURLToPath(new URL('../../frontend/', import.meta.url));

// The page's font files by the addresses the running program serves them at (its built page beside the
// binary), so that faces a test's modules register load as the page's own do: a library build would put
// them in data addresses, which the page's security policy refuses to fonts, in workers too.
function servedFonts() {
  const dist = binary ? path.join(path.dirname(binary), '..', 'page-dist', 'assets') : null;
  const files = dist !== null && existsSync(dist) ? readdirSync(dist).filter((f) => f.endsWith('.woff2')) : [];
  const PREFIX = '\0served-font:';
  return {
    name: 'served-fonts',
    enforce: 'pre',
    resolveId(source) {
      if (!source.endsWith('.woff2?url')) return null;
      const name = path.basename(source.slice(0, -'?url'.length), '.woff2');
      const file = files.find((f) => f.length === name.length + 15 && f.startsWith(`${name}-`));
      return file === undefined ? null : `${PREFIX}${file}`;
    },
    load(id) {
      return id.startsWith(PREFIX) ? `export default ${JSON.stringify(`/assets/${id.slice(PREFIX.length)}`)};` : null;
    },
  };
}

// With `styles`, the style sheets the entry imports are put into the document by the script too.
export async function pageScript(entry, { styles = false } = {}) {
  const { build } = await import(new URL('node_modules/vite/dist/node/index.js', `file://${frontend}`).href);
  const output = await build({
    root: frontend,
    configFile: false,
    logLevel: 'warn',
    // Library mode leaves this to the page; stores built on React read it.
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    plugins: [servedFonts()],
    worker: { plugins: () => [servedFonts()] },
    build: {
      write: false,
      minify: false,
      lib: { entry: fileURLToPath(new URL(`../fixtures/${entry}`, import.meta.url)), formats: ['iife'], name: 'duriraTestModules' },
    },
  });
  const chunks = (Array.isArray(output) ? output : [output]).flatMap((o) => o.output);
  const code = chunks.filter((chunk) => chunk.type === 'chunk').map((chunk) => chunk.code).join('\n');
  if (!styles) return code;
  const css = chunks.filter((chunk) => chunk.type === 'asset' && chunk.fileName.endsWith('.css')).map((chunk) => String(chunk.source)).join('\n');
  return `{ const style = document.createElement('style'); style.textContent = ${JSON.stringify(css)}; document.head.append(style); }\n${code}`;
}
