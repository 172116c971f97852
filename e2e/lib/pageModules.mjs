// Builds page modules from the page's own sources into one script that a test evaluates in the
// running program's page, so that tests can drive stores the screens do not reach yet.
import { fileURLToPath } from 'node:url';

const frontend = fileURLToPath(new URL('../../frontend/', import.meta.url));

// With `styles`, the style sheets the entry imports are put into the document by the script too.
export async function pageScript(entry, { styles = false } = {}) {
  const { build } = await import(new URL('node_modules/vite/dist/node/index.js', `file://${frontend}`).href);
  const output = await build({
    root: frontend,
    configFile: false,
    logLevel: 'warn',
    // Library mode leaves this to the page; stores built on React read it.
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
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
