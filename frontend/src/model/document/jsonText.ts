// JSON writing with keys in UTF-16 code-unit order at every depth: the one form in which the page
// turns values into stored or hashed text.

/** The JSON text of a number or a string, in the forms JSON.stringify gives them. */
function scalarText(value: unknown): string {
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) throw new RangeError(`JSON has no ${String(value)}`);
    // Shortest round-trip form; -0 is written 0.
    return JSON.stringify(value);
  }
  if (typeof value === 'string' || typeof value === 'boolean' || value === null) {
    return JSON.stringify(value);
  }
  throw new TypeError(`JSON has no ${typeof value}`);
}

/** Default sort compares UTF-16 code units, which is the order wanted (not locale order). */
function sortedKeys(value: object): string[] {
  return Object.keys(value)
    .filter((key) => (value as Record<string, unknown>)[key] !== undefined)
    .sort();
}

/**
 * Writes `value` with sorted keys. With `indent` null nothing but the JSON itself is written;
 * otherwise each member sits on its own line, indented by `indent` per level.
 */
export function sortedJson(value: unknown, indent: string | null): string {
  return write(value, indent, '');
}

function write(value: unknown, indent: string | null, depth: string): string {
  if (Array.isArray(value)) {
    if (value.length === 0) return '[]';
    const items = value.map((item) => (item === undefined ? 'null' : write(item, indent, deeper(depth, indent))));
    return wrap('[', ']', items, indent, depth);
  }
  if (typeof value === 'object' && value !== null) {
    const record = value as Record<string, unknown>;
    const keys = sortedKeys(record);
    if (keys.length === 0) return '{}';
    const colon = indent === null ? ':' : ': ';
    const members = keys.map(
      (key) => JSON.stringify(key) + colon + write(record[key], indent, deeper(depth, indent)),
    );
    return wrap('{', '}', members, indent, depth);
  }
  return scalarText(value);
}

function deeper(depth: string, indent: string | null): string {
  return indent === null ? depth : depth + indent;
}

function wrap(open: string, close: string, members: string[], indent: string | null, depth: string): string {
  if (indent === null) return open + members.join(',') + close;
  const inner = depth + indent;
  return `${open}\n${inner}${members.join(`,\n${inner}`)}\n${depth}${close}`;
}
