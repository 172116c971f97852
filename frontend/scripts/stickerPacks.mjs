// Builds the sticker packs from the OpenMoji colour emoji and the Lucide icons in node_modules: the
// index and one file per shelf, each gzip-compressed JSON written as Base64 text.
// Run alone (`node scripts/stickerPacks.mjs <folder>`) it writes <pack>.txt files into the folder.

import { readFile, readdir, mkdir, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const require = createRequire(import.meta.url);
const OPENMOJI = dirname(require.resolve('openmoji/package.json'));
const LUCIDE = dirname(require.resolve('lucide/package.json'));

export const SHELVES = [
  ['smileys', 'Smileys'], ['people', 'People'], ['animals', 'Animals and nature'], ['food', 'Food and drink'],
  ['travel', 'Travel and places'], ['activities', 'Activities'], ['objects', 'Objects'], ['symbols', 'Symbols'],
  ['flags', 'Flags'], ['more', 'More'], ['icons', 'Icons'],
];

const GROUP_SHELVES = {
  'smileys-emotion': 'smileys', 'people-body': 'people', 'animals-nature': 'animals', 'food-drink': 'food',
  'travel-places': 'travel', activities: 'activities', objects: 'objects', symbols: 'symbols', flags: 'flags',
  'extras-openmoji': 'more', 'extras-unicode': 'more',
};

// Skin-tone swatches and hair parts are building blocks, not stickers; brand logos are trademarks.
const LEFT_OUT_SUBGROUPS = new Set(['brand']);

const words = (text) => text.toLowerCase().split(/[\s,]+/).map(trimWord).filter((w) => w !== '');

function trimWord(word) {
  const trimmed = word.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, '');
  return trimmed === '' ? word : trimmed;
}

const unique = (list) => [...new Set(list)];
const compactSvg = (text) => text.replace(/<\?xml[^>]*\?>/, '').replace(/>\s+</g, '><').trim();
const escapeAttribute = (value) => String(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');

async function emojiStickers() {
  const data = JSON.parse(await readFile(join(OPENMOJI, 'data', 'openmoji.json'), 'utf8'));
  const kept = data.filter((e) => GROUP_SHELVES[e.group] !== undefined && !LEFT_OUT_SUBGROUPS.has(e.subgroups));
  return Promise.all(kept.map(async (e) => {
    const name = e.annotation.toLowerCase();
    const entry = { id: e.hexcode, name, shelf: GROUP_SHELVES[e.group], words: unique([...words(name), ...words(e.tags), ...words(e.openmoji_tags)]), emoji: e.emoji };
    if (e.skintone !== '') Object.assign(entry, { tone: typeof e.skintone === 'number' ? e.skintone : String(e.skintone), base: e.skintone_base_hexcode });
    const svg = compactSvg(await readFile(join(OPENMOJI, 'color', 'svg', `${e.hexcode}.svg`), 'utf8'));
    return { entry, svg };
  }));
}

function iconSvg(node, attributes) {
  const attrs = (map) => Object.entries(map).map(([k, v]) => ` ${k}="${escapeAttribute(v)}"`).join('');
  const children = node.map(([tag, map]) => `<${tag}${attrs(map)}/>`).join('');
  return `<svg${attrs(attributes)}>${children}</svg>`;
}

async function iconStickers() {
  const folder = join(LUCIDE, 'dist', 'esm', 'icons');
  const files = (await readdir(folder)).filter((f) => f.endsWith('.mjs')).sort();
  const { default: attributes } = await import(pathToFileURL(join(LUCIDE, 'dist', 'esm', 'defaultAttributes.mjs')).href);
  return Promise.all(files.map(async (file) => {
    const key = file.slice(0, -'.mjs'.length);
    const { default: node } = await import(pathToFileURL(join(folder, file)).href);
    const name = key.replace(/-/g, ' ');
    return { entry: { id: `lucide:${key}`, name, shelf: 'icons', words: unique(words(name)) }, svg: iconSvg(node, attributes) };
  }));
}

const pack = (value) => gzipSync(Buffer.from(JSON.stringify(value), 'utf8'), { level: 9 }).toString('base64');

/** The packs by name ("index" and each shelf id), as the Base64 texts the page loads. */
export async function buildStickerPacks() {
  const openmoji = JSON.parse(await readFile(join(OPENMOJI, 'package.json'), 'utf8')).version;
  const lucide = JSON.parse(await readFile(join(LUCIDE, 'package.json'), 'utf8')).version;
  const all = [...(await emojiStickers()), ...(await iconStickers())];
  const order = SHELVES.map(([id]) => id);
  all.sort((a, b) => order.indexOf(a.entry.shelf) - order.indexOf(b.entry.shelf));
  const stickers = all.map((s) => s.entry);
  const shelves = SHELVES.map(([id, name]) => ({ id, name, count: stickers.filter((s) => s.shelf === id).length }));
  const packs = { index: pack({ version: 1, sources: { openmoji, lucide }, shelves, stickers }) };
  for (const [id] of SHELVES) packs[id] = pack(Object.fromEntries(all.filter((s) => s.entry.shelf === id).map((s) => [s.entry.id, s.svg])));
  return packs;
}

/** A Vite plugin that emits the packs as assets/stickers/<pack>.txt. */
export function stickerPacksPlugin() {
  return {
    name: 'durira-sticker-packs',
    apply: 'build',
    async generateBundle() {
      for (const [name, text] of Object.entries(await buildStickerPacks())) {
        this.emitFile({ type: 'asset', fileName: `assets/stickers/${name}.txt`, source: text });
      }
    },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2] ?? 'build/generated/stickers';
  await mkdir(out, { recursive: true });
  for (const [name, text] of Object.entries(await buildStickerPacks())) await writeFile(join(out, `${name}.txt`), text);
}
