#!/usr/bin/env node
// Prints the import cycles in the page's sources and fails when there are any:
//  - files whose imports are live at run time (an `import type`, or an import naming only types, is
//    erased by the compiler and does not count);
//  - folders inside src/ui/, counting every import between them, types too, except a test's.
// Usage: node scripts/check-cycles.mjs [SOURCE_ROOT]   (default: src next to this script's folder)
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const root = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '..', 'src'));

/** Every .ts and .tsx file under `dir`. */
function sources(dir) {
  const found = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) found.push(...sources(path));
    else if (/\.tsx?$/.test(name) && !name.endsWith('.d.ts')) found.push(path);
  }
  return found;
}

const known = new Set(sources(root));

/** The source file a relative specifier names, or null for packages and other kinds of file. */
function resolveSpecifier(from, specifier) {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(from), specifier.split('?')[0]);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')]) {
    if (known.has(candidate)) return candidate;
  }
  return null;
}

/** Whether a declaration survives compilation: one that names only types is erased. */
function isLive(node) {
  if (ts.isImportDeclaration(node)) {
    const clause = node.importClause;
    if (clause === undefined) return true;
    if (clause.isTypeOnly) return false;
    if (clause.name !== undefined) return true;
    const bindings = clause.namedBindings;
    if (bindings === undefined || ts.isNamespaceImport(bindings)) return true;
    return bindings.elements.length === 0 || bindings.elements.some((element) => !element.isTypeOnly);
  }
  if (node.isTypeOnly) return false;
  const clause = node.exportClause;
  if (clause === undefined || !ts.isNamedExports(clause)) return true;
  return clause.elements.length === 0 || clause.elements.some((element) => !element.isTypeOnly);
}

/** Each file's imports of other source files: `{ to, live }`. */
function importsOf(file) {
  const text = readFileSync(file, 'utf8');
  const parsed = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, false, file.endsWith('x') ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const found = [];
  for (const node of parsed.statements) {
    if (!(ts.isImportDeclaration(node) || ts.isExportDeclaration(node))) continue;
    if (node.moduleSpecifier === undefined || !ts.isStringLiteral(node.moduleSpecifier)) continue;
    const to = resolveSpecifier(file, node.moduleSpecifier.text);
    if (to !== null) found.push({ to, live: isLive(node) });
  }
  return found;
}

/** The strongly connected parts of a graph with more than one node or a node that reaches itself. */
function cycles(graph) {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const parts = [];
  let next = 0;
  const visit = (node) => {
    index.set(node, next);
    low.set(node, next);
    next += 1;
    stack.push(node);
    onStack.add(node);
    for (const to of graph.get(node) ?? []) {
      if (!index.has(to)) {
        visit(to);
        low.set(node, Math.min(low.get(node), low.get(to)));
      } else if (onStack.has(to)) {
        low.set(node, Math.min(low.get(node), index.get(to)));
      }
    }
    if (low.get(node) !== index.get(node)) return;
    const part = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      part.push(member);
    } while (member !== node);
    if (part.length > 1 || (graph.get(node) ?? new Set()).has(node)) parts.push(part.sort());
  };
  for (const node of [...graph.keys()].sort()) if (!index.has(node)) visit(node);
  return parts;
}

/** One shortest way round a cycle through `start`, staying inside `part`. */
function loopThrough(graph, part, start) {
  const inside = new Set(part);
  const previous = new Map([[start, null]]);
  const queue = [start];
  while (queue.length > 0) {
    const node = queue.shift();
    for (const to of graph.get(node) ?? []) {
      if (!inside.has(to)) continue;
      if (to === start) {
        const path = [start];
        for (let at = node; at !== start; at = previous.get(at)) path.splice(1, 0, at);
        return [...path, start];
      }
      if (!previous.has(to)) {
        previous.set(to, node);
        queue.push(to);
      }
    }
  }
  return [start];
}

const name = (file) => relative(root, file).split(sep).join('/');
const uiFolder = (file) => {
  const parts = name(file).split('/');
  if (parts[0] !== 'ui') return null;
  return parts.length > 2 ? `ui/${parts[1]}` : 'ui';
};

const files = new Map();
const folders = new Map();
for (const file of known) {
  const live = new Set();
  const from = /\.test\.tsx?$/.test(file) ? null : uiFolder(file);
  if (from !== null && !folders.has(from)) folders.set(from, new Set());
  for (const { to, live: isLiveImport } of importsOf(file)) {
    if (isLiveImport) live.add(to);
    const into = uiFolder(to);
    if (from !== null && into !== null && into !== from) folders.get(from).add(into);
  }
  files.set(file, live);
}

const fileCycles = cycles(files);
const folderCycles = cycles(folders);
for (const part of fileCycles) {
  console.log(`Import cycle live at run time among ${part.length} files:`);
  for (const file of part) console.log(`  ${name(file)}`);
  console.log(`  for example: ${loopThrough(files, part, part[0]).map(name).join(' -> ')}`);
}
for (const part of folderCycles) {
  console.log(`Folder cycle among ${part.length} folders: ${part.join(', ')}`);
  console.log(`  for example: ${loopThrough(folders, part, part[0]).join(' -> ')}`);
}
if (fileCycles.length > 0 || folderCycles.length > 0) process.exit(1);
