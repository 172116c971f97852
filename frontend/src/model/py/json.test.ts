import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { describe, expect, test } from 'vitest';
import { mismatches } from './fixtures/tables';
import { PY_JSON_MAX_DEPTH, PyFloat, PyJsonError, pyJsonLoads, pyRepr } from './index';

const table = JSON.parse(gunzipSync(readFileSync(new URL('./fixtures/json.json.gz', import.meta.url))).toString()) as {
  json: [string, string | null, string | null, number | null][];
};

function failure(text: string): [string, number] | string {
  try {
    return `read ${pyRepr(pyJsonLoads(text))}`;
  } catch (error) {
    if (!(error instanceof PyJsonError)) throw error;
    expect(error.message).toBe(`${error.msg}: char ${error.pos}`);
    return [error.msg, error.pos];
  }
}

describe('json.loads against Python', () => {
  test('random texts read to the same values, and their mutations fail with the same message at the same place', () => {
    expect(mismatches(table.json, ([text, repr, msg, pos]) => {
      if (repr !== null) {
        const ours = pyRepr(pyJsonLoads(text));
        return ours === repr ? null : `read ${ours}`;
      }
      const ours = failure(text);
      return typeof ours !== 'string' && ours[0] === msg && ours[1] === pos ? null : `gave ${JSON.stringify(ours)}`;
    })).toEqual([]);
  });

  test('floats with a fraction or exponent stay floats; ints stay ints', () => {
    expect(pyJsonLoads('1.0')).toEqual(new PyFloat(1));
    expect(pyRepr(pyJsonLoads('[1.0, 1, 1e2, 2.5, -0.0, -0, NaN]'))).toBe('[1.0, 1, 100.0, 2.5, -0.0, 0, nan]');
    expect(failure('[1, 2,]')).toEqual(['Expecting value', 6]);
  });

  test('positions count code points, as Python does', () => {
    expect(failure('["\u{1F600}\u{1F600}", x]')).toEqual(['Expecting value', 7]);
  });

  test('a repeated key keeps its last value in its first place; "__proto__" is an ordinary key', () => {
    expect(pyRepr(pyJsonLoads('{"a": 1, "b": 2, "a": 3}'))).toBe("{'a': 3, 'b': 2}");
    const value = pyJsonLoads('{"__proto__": {"x": 1}}') as Record<string, unknown>;
    expect(Object.getPrototypeOf(value)).toBe(Object.prototype);
    expect(Object.keys(value)).toEqual(['__proto__']);
    expect((value as { x?: unknown }).x).toBeUndefined();
  });

  test('deep nests end in an error at the first bracket too many, not in a stack overflow', () => {
    const nest = (depth: number) => '['.repeat(depth) + ']'.repeat(depth);
    expect(() => pyJsonLoads(nest(PY_JSON_MAX_DEPTH))).not.toThrow();
    expect(failure(nest(PY_JSON_MAX_DEPTH + 1))).toEqual(['Nested too deeply', PY_JSON_MAX_DEPTH]);
    expect(failure('{"a":'.repeat(10000) + '1' + '}'.repeat(10000))).toEqual(['Nested too deeply', 5 * PY_JSON_MAX_DEPTH]);
    expect(failure('['.repeat(100000))).toEqual(['Nested too deeply', PY_JSON_MAX_DEPTH]);
  });

  test('a long text cut off inside a string says where the string began', () => {
    const text = `{"script": "${'word '.repeat(200000)}`;
    expect(failure(text)).toEqual(['Unterminated string', 11]);
  });
});
