// Lint for the page's sources and the browser tests: the recommended JavaScript and TypeScript rules,
// the two rules of React hooks, and the page's layers. Syntax only, no type information, so a run
// takes seconds.
import { readdirSync } from 'node:fs';
import { posix } from 'node:path';
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

// What each layer of src/ must not import, as paths under src/. Files deeper in a layer get the same
// rules; relative specifiers are matched by where they lead from the file's folder.
const uiEntries = readdirSync(new URL('./src/ui/', import.meta.url), { withFileTypes: true });
const uiFolders = uiEntries.filter((entry) => entry.isDirectory()).map((entry) => `ui/${entry.name}`);
const uiFiles = uiEntries.filter((entry) => entry.isFile() && /^[^.]+\.tsx?$/.test(entry.name)).map((entry) => `ui/${entry.name.replace(/\.tsx?$/, '')}`);
const except = (list, ...kept) => list.filter((entry) => !kept.includes(entry));
const LAYERS = [
  { layer: 'base', forbids: ['model', 'services', 'ui'], why: 'base/ is shared by every layer and uses none of them' },
  { layer: 'model', forbids: ['services', 'ui'], why: 'model/ is plain TypeScript: it uses base/ and model/ only' },
  { layer: 'services', forbids: [...uiFolders, ...except(uiFiles, 'ui/testRoot')], why: 'services/ never use ui/' },
  {
    layer: 'ui/kit',
    forbids: ['services', ...except(uiFolders, 'ui/kit'), ...except(uiFiles, 'ui/testRoot')],
    why: 'ui/kit/ holds the controls every panel draws with, and uses no service or panel',
  },
  {
    layer: 'ui/editor',
    forbids: except(uiFolders, 'ui/kit', 'ui/editor'),
    why: 'ui/editor/ is the ground floor the panels stand on, and uses no panel',
  },
  {
    layer: 'ui/*',
    ignores: ['ui/kit', 'ui/editor', 'ui/timeline', 'ui/workspace'],
    forbids: ['ui/timeline'],
    why: 'only the workspace places the timeline; panels reach it through ui/editor/ (the view store, actions, drops)',
  },
];

const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
function layerRules({ layer, ignores = [], forbids, why }) {
  return Array.from({ length: 6 }, (_, depth) => {
    const folder = `src/${layer}/${'*/'.repeat(depth)}`;
    const from = `src/${layer.replace('*', '_')}/${'_/'.repeat(depth)}`;
    const patterns = forbids.map((target) => {
      const path = posix.relative(from, `src/${target}`);
      return { regex: `^${escaped(path.startsWith('.') ? path : `./${path}`)}(/|$)`, message: `${why}.` };
    });
    return {
      files: [`${folder}*.{ts,tsx}`],
      ignores: ignores.map((name) => `src/${name}/**`),
      rules: { 'no-restricted-imports': ['error', { patterns }] },
    };
  });
}

export default tseslint.config(
  { ignores: ['node_modules/', 'dist/'] },
  { linterOptions: { reportUnusedDisableDirectives: 'error' } },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    rules: {
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrors: 'none', ignoreRestSiblings: true },
      ],
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  ...LAYERS.flatMap(layerRules),
  {
    files: ['vite.config.ts', '*.js'],
    languageOptions: { globals: globals.node },
  },
  // The browser tests (e2e/, which reuses this file) run in Node and hand functions to the page.
  {
    files: ['**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
