// What a text model is asked and answers: output caps with room for thinking, pulling JSON out of a
// reply (keeping the complete items of one cut off), strict schemas and server-sent events.

export const EFFORTS = ['low', 'medium', 'high', 'xhigh', 'max'] as const;
export type Effort = (typeof EFFORTS)[number];

export function isEffort(value: unknown): value is Effort {
  return typeof value === 'string' && (EFFORTS as readonly string[]).includes(value);
}

export function thinkingAllowance(answerTokens: number, effort: Effort | undefined): number {
  const n = answerTokens;
  switch (effort) {
    case 'xhigh':
    case 'max':
      return Math.max(32000, 2 * n);
    case 'high':
      return Math.max(16000, Math.floor(1.5 * n));
    case 'medium':
      return Math.max(8000, n);
    default:
      return Math.max(2048, Math.floor(n / 2));
  }
}

export interface CapAsk {
  answerTokens: number;
  thinks: boolean;
  effort?: Effort;
  canStream: boolean;
  modelMax?: number;
}

export interface OutputCap {
  maxTokens: number;
  stream: boolean;
}

export const STREAM_ABOVE = 16000;
export const STREAMING_CAP = 64000;

export function outputCap({ answerTokens, thinks, effort, canStream, modelMax }: CapAsk): OutputCap {
  let t = Math.floor(answerTokens);
  if (thinks) t += thinkingAllowance(t, effort);
  const stream = canStream && t > STREAM_ABOVE;
  t = Math.min(t, stream ? STREAMING_CAP : STREAM_ABOVE);
  if (modelMax !== undefined) t = Math.min(t, modelMax);
  return { maxTokens: Math.max(1, t), stream };
}

export interface Pulled {
  value: unknown;
  salvaged: boolean;
}

export interface PullOptions {
  shape: 'array' | 'object';
  salvageKey?: string;
  salvageItem?: (item: unknown) => boolean;
}

export function schemaShape(schema: unknown): 'array' | 'object' {
  return typeof schema === 'object' && schema !== null && (schema as { type?: unknown }).type === 'array' ? 'array' : 'object';
}

const FENCE = /^```(?:json)?[^\S\n]*\n?([\s\S]*?)\n?```$/i;

/** The JSON of a reply, or null when it holds none. */
export function pullJson(reply: string, { shape, salvageKey, salvageItem }: PullOptions): Pulled | null {
  let text = reply.trim();
  if (text === '') return null;
  const fenced = FENCE.exec(text);
  if (fenced) text = fenced[1].trim();
  const [open, close] = shape === 'array' ? ['[', ']'] : ['{', '}'];
  let candidate = text;
  if (!text.startsWith(open)) {
    const first = text.indexOf(open);
    const last = text.lastIndexOf(close);
    if (first >= 0 && last > first) candidate = text.slice(first, last + 1);
  }
  try {
    const value: unknown = JSON.parse(candidate);
    const isArray = Array.isArray(value);
    if (shape === 'array' ? isArray : typeof value === 'object' && value !== null && !isArray) return { value, salvaged: false };
    if (shape === 'object') return null;
  } catch {
    // not whole: salvage below
  }
  if (shape === 'array') {
    const items = scanObjects(text, 0, salvageItem);
    return items.length > 0 ? { value: items, salvaged: true } : null;
  }
  if (salvageKey === undefined) return null;
  const key = text.indexOf(JSON.stringify(salvageKey));
  if (key < 0) return null;
  const bracket = text.indexOf('[', key);
  if (bracket < 0) return null;
  const items = scanObjects(text, bracket + 1, salvageItem);
  return items.length > 0 ? { value: { [salvageKey]: items, _truncated: true }, salvaged: true } : null;
}

/** The brackets of a JSON text from `from` on, with their positions, passing over everything inside strings. */
export function* jsonBrackets(text: string, from = 0): Generator<[number, string]> {
  let inString = false;
  let escaped = false;
  for (let i = from; i < text.length; i++) {
    const c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c === '\\') escaped = true;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === '{' || c === '}' || c === '[' || c === ']') yield [i, c];
  }
}

/** Where the objects outside every other object lie, [start, end), from `from` until a "]" or "}" outside them all. */
export function* outerObjects(text: string, from = 0): Generator<[number, number]> {
  let depth = 0;
  let start = -1;
  for (const [i, c] of jsonBrackets(text, from)) {
    if (c === '{') {
      if (depth === 0) start = i;
      depth++;
    } else if (c === '}') {
      depth--;
      if (depth < 0) return;
      if (depth === 0) yield [start, i + 1];
    } else if (c === ']' && depth === 0) return;
  }
}

/** The complete top-level objects from `from` until a "]" outside every object. */
function scanObjects(text: string, from: number, keep?: (item: unknown) => boolean): unknown[] {
  const items: unknown[] = [];
  for (const [start, end] of outerObjects(text, from)) {
    try {
      const item: unknown = JSON.parse(text.slice(start, end));
      if (!keep || keep(item)) items.push(item);
    } catch {
      // an object that does not parse is skipped
    }
  }
  return items;
}

const DROPPED_KEYWORDS = [
  'minimum', 'maximum', 'exclusiveMinimum', 'exclusiveMaximum', 'multipleOf', 'minLength', 'maxLength', 'minItems',
  'maxItems', 'uniqueItems', 'minProperties', 'maxProperties',
];
const SCHEMA_MAPS = ['properties', '$defs', 'definitions', 'patternProperties'];
const SCHEMA_LISTS = ['anyOf', 'allOf', 'oneOf', 'prefixItems'];
const SCHEMA_ONES = ['items', 'not', 'if', 'then', 'else', 'contains'];

class NotStrict extends Error {}

/** The schema in the reduced form strict JSON modes accept, or null when it cannot be converted. */
export function strictSchema(schema: unknown): unknown {
  try {
    return strictNode(schema);
  } catch (error) {
    if (error instanceof NotStrict) return null;
    throw error;
  }
}

function strictNode(node: unknown): unknown {
  if (Array.isArray(node) || typeof node !== 'object' || node === null) return node;
  const source = node as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(source)) {
    if (DROPPED_KEYWORDS.includes(key)) continue;
    if (SCHEMA_MAPS.includes(key) && typeof value === 'object' && value !== null && !Array.isArray(value)) {
      out[key] = Object.fromEntries(Object.entries(value).map(([name, inner]) => [name, strictNode(inner)]));
    } else if (SCHEMA_LISTS.includes(key) && Array.isArray(value)) {
      out[key] = value.map(strictNode);
    } else if (SCHEMA_ONES.includes(key)) {
      out[key] = strictNode(value);
    } else {
      out[key] = value;
    }
  }
  const type = source.type;
  const isObject = type === 'object' || (Array.isArray(type) && type.includes('object')) || 'properties' in source;
  if (isObject) {
    const properties = source.properties;
    if (typeof properties !== 'object' || properties === null || Array.isArray(properties)) throw new NotStrict();
    const extra = source.additionalProperties;
    if (extra === true || (typeof extra === 'object' && extra !== null)) throw new NotStrict();
    out.additionalProperties = false;
  }
  return out;
}

export interface ServerEvent {
  event: string;
  data: string;
}

export function parseServerEvents(text: string): ServerEvent[] {
  const events: ServerEvent[] = [];
  for (const block of text.replace(/\r\n/g, '\n').split(/\n\n+/)) {
    let event = 'message';
    const data: string[] = [];
    for (const line of block.split('\n')) {
      if (line === '' || line.startsWith(':')) continue;
      const colon = line.indexOf(':');
      const name = colon < 0 ? line : line.slice(0, colon);
      let value = colon < 0 ? '' : line.slice(colon + 1);
      if (value.startsWith(' ')) value = value.slice(1);
      if (name === 'event') event = value;
      else if (name === 'data') data.push(value);
    }
    if (data.length > 0) events.push({ event, data: data.join('\n') });
  }
  return events;
}
