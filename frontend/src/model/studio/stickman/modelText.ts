// Reading JSON out of a language model's text: code fences, prose around the value, a reply cut off
// mid-way. Every parse goes through the nesting-capped reader, and every scan is a single pass, so a
// reply nested thousands deep fails quickly instead of exhausting the stack.
import { PY_JSON_MAX_DEPTH, type PyValue, pyJsonLoads } from '../../py';
import { jsonBrackets, outerObjects } from '../../providers/replies';

const FENCE = /^```[a-zA-Z]*[^\S\n]*\n?([\s\S]*?)\n?```$/;

/** The text without a code fence around it. */
export function unfenced(text: string): string {
  const t = text.trim();
  const fenced = FENCE.exec(t);
  return fenced ? fenced[1].trim() : t;
}

/** The value the text is, or undefined. */
export function loadJson(text: string): PyValue | undefined {
  try {
    return pyJsonLoads(text);
  } catch {
    return undefined;
  }
}

/** The whole text as JSON, else the part from the first `open` to the last `close`. */
export function loadLoose(text: string, open: '{' | '[', close: '}' | ']'): PyValue | undefined {
  const t = unfenced(text);
  const whole = loadJson(t);
  if (whole !== undefined) return whole;
  const first = t.indexOf(open);
  const last = t.lastIndexOf(close);
  return first >= 0 && last > first ? loadJson(t.slice(first, last + 1)) : undefined;
}

/** A bracket still open, with the ones around it: sharing the tail keeps every remembered stack cheap. */
interface Open {
  close: '}' | ']';
  outer: Open | null;
  depth: number;
}

const MOST_TRIES = 600;

/**
 * A reply cut off inside an object, closed at the last places where a nested value had just closed: the
 * last `MOST_TRIES` of them are tried from the end, with the still-open brackets closed, until one parses.
 */
export function closeCutOff(text: string): PyValue | undefined {
  const start = text.indexOf('{');
  if (start < 0) return undefined;
  const ends: { at: number; open: Open }[] = [];
  let open = null as Open | null;
  for (const [i, c] of jsonBrackets(text, start)) {
    if (c === '{' || c === '[') {
      open = { close: c === '{' ? '}' : ']', outer: open, depth: (open?.depth ?? 0) + 1 };
      // Deeper than the reader goes: no text closed after this point can parse.
      if (open.depth > PY_JSON_MAX_DEPTH) break;
    } else if (open) {
      if (open.close !== c) return undefined;
      open = open.outer;
      if (!open) break;
      ends.push({ at: i + 1, open });
      if (ends.length > 2 * MOST_TRIES) ends.splice(0, MOST_TRIES);
    }
  }
  for (const { at, open: still } of ends.slice(-MOST_TRIES).reverse()) {
    let closers = '';
    for (let o: Open | null = still; o; o = o.outer) closers += o.close;
    const value = loadJson(text.slice(start, at) + closers);
    if (value !== undefined && typeof value === 'object' && value !== null && !Array.isArray(value)) return value;
  }
  return undefined;
}

/** The objects outside every other object from `from` on that parse alone and that `keep` keeps. */
export function balancedObjects(text: string, from: number, keep: (value: PyValue) => boolean): PyValue[] {
  const found: PyValue[] = [];
  for (const [start, end] of outerObjects(text, from)) {
    const value = loadJson(text.slice(start, end));
    if (value !== undefined && keep(value)) found.push(value);
  }
  return found;
}
