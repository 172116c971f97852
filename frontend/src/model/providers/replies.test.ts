import { describe, expect, it } from 'vitest';
import { outputCap, parseServerEvents, pullJson, strictSchema } from './replies';

describe('output caps', () => {
  it.each([
    ['a thinking model at high that can stream', { answerTokens: 3000, thinks: true, effort: 'high', canStream: true }, 19000, true],
    ['the same without streaming', { answerTokens: 3000, thinks: true, effort: 'high', canStream: false }, 16000, false],
    ['at low', { answerTokens: 3000, thinks: true, effort: 'low', canStream: true }, 5048, false],
    ['with no effort', { answerTokens: 10000, thinks: true, canStream: false }, 15000, false],
    ['at medium', { answerTokens: 9000, thinks: true, effort: 'medium', canStream: true }, 18000, true],
    ['at max, past the streaming cap', { answerTokens: 40000, thinks: true, effort: 'max', canStream: true }, 64000, true],
    ['a model that does not think', { answerTokens: 3000, thinks: false, effort: 'max', canStream: true }, 3000, false],
    ['the model maximum', { answerTokens: 3000, thinks: true, effort: 'high', canStream: true, modelMax: 8192 }, 8192, true],
    ['at least one', { answerTokens: 0, thinks: false, canStream: false }, 1, false],
  ] as const)('%s', (_name, ask, maxTokens, stream) => {
    expect(outputCap(ask)).toEqual({ maxTokens, stream });
  });
});

describe('pulling JSON out of a reply', () => {
  const object = { shape: 'object' as const };
  const array = { shape: 'array' as const };
  it.each([
    ['a json code fence', '```json\n{"a":1}\n```', object, { value: { a: 1 }, salvaged: false }],
    ['a bare fence', '```\n[1,2]\n```', array, { value: [1, 2], salvaged: false }],
    ['chatter around the object', 'Sure! Here it is: {"a":{"b":2}} Hope that helps.', object, { value: { a: { b: 2 } }, salvaged: false }],
    ['an empty reply', '   ', object, null],
    ['a list where an object is wanted', '[1,2]', object, null],
    ['prose only', 'I cannot do that.', object, null],
    [
      'a list cut off in its fourth object',
      '[{"n":1},{"n":2,"s":"a } in text"},{"n":3},{"n":4,"t":"cut',
      array,
      { value: [{ n: 1 }, { n: 2, s: 'a } in text' }, { n: 3 }], salvaged: true },
    ],
    [
      'a scenes list cut off',
      '{"title":"x","scenes":[{"i":1},{"i":2,"q":"\\"}"},{"i":3,"x":[1,',
      { shape: 'object' as const, salvageKey: 'scenes' },
      { value: { scenes: [{ i: 1 }, { i: 2, q: '"}' }], _truncated: true }, salvaged: true },
    ],
    ['an object cut off without a salvage key', '{"scenes":[{"i":1},{"i":', object, null],
  ])('%s', (_name, reply, options, expected) => {
    expect(pullJson(reply, options)).toEqual(expected);
  });

  it('keeps only items that pass the item check, and stops at the end of the list', () => {
    const reply = '[{"ok":true,"n":1},{"ok":false},{"ok":true,"n":2}] trailing {"ok":true,"n":3}';
    const pulled = pullJson(reply.replace(']', ''), { shape: 'array', salvageItem: (item) => (item as { ok: boolean }).ok });
    expect(pulled).toEqual({ value: [{ ok: true, n: 1 }, { ok: true, n: 2 }, { ok: true, n: 3 }], salvaged: true });
    const stopped = pullJson('{"scenes":[{"a":1}],"more":[{"b":2}], oops', { shape: 'object', salvageKey: 'scenes' });
    expect(stopped).toEqual({ value: { scenes: [{ a: 1 }], _truncated: true }, salvaged: true });
  });
});

describe('strict schemas', () => {
  it('drops the range keywords at every level and closes every object', () => {
    const schema = {
      type: 'object',
      properties: {
        scenes: { type: 'array', minItems: 1, maxItems: 9, items: { type: 'object', properties: { n: { type: 'integer', minimum: 0 } } } },
        title: { anyOf: [{ type: 'string', maxLength: 80 }, { type: 'null' }] },
      },
      $defs: { shot: { type: ['object', 'null'], properties: {}, additionalProperties: false } },
    };
    expect(strictSchema(schema)).toEqual({
      type: 'object',
      properties: {
        scenes: { type: 'array', items: { type: 'object', properties: { n: { type: 'integer' } }, additionalProperties: false } },
        title: { anyOf: [{ type: 'string' }, { type: 'null' }] },
      },
      $defs: { shot: { type: ['object', 'null'], properties: {}, additionalProperties: false } },
      additionalProperties: false,
    });
  });

  it.each([
    ['additional properties by a schema', { type: 'object', properties: {}, additionalProperties: { type: 'string' } }],
    ['additional properties true, nested', { type: 'array', items: { type: 'object', properties: {}, additionalProperties: true } }],
    ['an object without properties', { type: 'object' }],
  ])('cannot convert %s', (_name, schema) => {
    expect(strictSchema(schema)).toBeNull();
  });
});

describe('server-sent events', () => {
  it('reads events, comments, several data lines and CRLF', () => {
    const text = ': ping\r\nevent: message_start\r\ndata: {"a":1}\r\n\r\ndata:one\ndata: two\n\nevent: empty\n\nid\ndata\n\n';
    expect(parseServerEvents(text)).toEqual([
      { event: 'message_start', data: '{"a":1}' },
      { event: 'message', data: 'one\ntwo' },
      { event: 'message', data: '' },
    ]);
  });
});
