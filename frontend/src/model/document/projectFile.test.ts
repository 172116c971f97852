import { readFileSync } from 'node:fs';
import { describe, expect, test } from 'vitest';
import { canonicalJson, cacheKeyOf, fnv1a64 } from './contentKey';
import { MIGRATIONS, ProjectFileError, colourWithAlpha, migrateProject, upgradeTextStyle } from './migrations';
import { loadProject, projectFileText, serialiseProject } from './projectFile';
import { newProject } from './project';
import { ProjectError } from './validate';
import { sampleProject } from './fixtures/sampleProject';

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Loose = any;

const fixture = (name: string) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), 'utf8');

/** FNV-1a 64 over UTF-16 code units, written the slow and obvious way. */
function referenceFnv(text: string): string {
  let h = 0xcbf29ce484222325n;
  for (let i = 0; i < text.length; i += 1) h = ((h ^ BigInt(text.charCodeAt(i))) * 0x100000001b3n) % 2n ** 64n;
  return h.toString(16).padStart(16, '0');
}

describe('content keys', () => {
  test('canonical JSON sorts keys by code units at every depth and writes no blanks', () => {
    expect(canonicalJson({ b: 1, a: [true, null, 'x'] })).toBe('{"a":[true,null,"x"],"b":1}');
    expect(canonicalJson({ b: { z: 1, Z: 2, 10: 3, 9: 4 } })).toBe('{"b":{"10":3,"9":4,"Z":2,"z":1}}');
    expect(canonicalJson({ '\u{1F600}': 1, '\uFF61': 2 })).toBe('{"\u{1F600}":1,"\uFF61":2}');
    expect(canonicalJson([-0, 1e-7, 1e21, 0.1, 'a"\\\n\u0001'])).toBe('[0,1e-7,1e+21,0.1,"a\\"\\\\\\n\\u0001"]');
  });

  test.each([NaN, Infinity, -Infinity])('canonical JSON refuses %s', (value) => {
    expect(() => canonicalJson({ a: [value] })).toThrow(new RangeError(`JSON has no ${value}`));
  });

  test('fnv1a64 over UTF-16 code units', () => {
    expect(fnv1a64('')).toBe('cbf29ce484222325');
    expect(fnv1a64('a')).toBe('af63dc4c8601ec8c');
    for (const text of ['foobar', 'Ünïcödé ☀ \u{1F600}', '\uffff\u0100\u00ff', 'x'.repeat(1000)]) {
      expect(fnv1a64(text)).toBe(referenceFnv(text));
    }
  });

  test('cache keys name a scene by its content, not its key order', () => {
    const a = cacheKeyOf({ studio: 'story', payload: { shots: [1, 2], title: 'x' } });
    const b = cacheKeyOf({ studio: 'story', payload: { title: 'x', shots: [1, 2] } });
    expect(a).toMatch(/^fnv1a64:[0-9a-f]{16}$/);
    expect(a).toBe(b);
    expect(a).not.toBe(cacheKeyOf({ studio: 'story', payload: { title: 'x', shots: [2, 1] } }));
    expect(a).toBe(`fnv1a64:${fnv1a64('{"payload":{"shots":[1,2],"title":"x"},"studio":"story"}')}`);
  });
});

describe('canonical text', () => {
  test('two-blank indentation, sorted keys, number and text forms, final line feed', () => {
    const text = serialiseProject({
      b: [], a: {}, Z: [1, { y: -0, x: 1.5 }], 2: 0.000001, 10: 1e-7, c: 'é/\t\u001f\ud800', d: 123456789012345680000, e: 1e21,
    });
    expect(text).toBe([
      '{',
      '  "10": 1e-7,',
      '  "2": 0.000001,',
      '  "Z": [',
      '    1,',
      '    {',
      '      "x": 1.5,',
      '      "y": 0',
      '    }',
      '  ],',
      '  "a": {},',
      '  "b": [],',
      '  "c": "é/\\t\\u001f\\ud800",',
      '  "d": 123456789012345680000,',
      '  "e": 1e+21',
      '}',
      '',
    ].join('\n'));
  });

  test('a document written canonically reads back and writes the same bytes', () => {
    const text = serialiseProject(sampleProject());
    expect(serialiseProject(loadProject(text))).toBe(text);
    expect(text.indexOf('"durationSeconds"')).toBeLessThan(text.indexOf('"id": "m-video"'));
  });

  test('saving refuses an invalid document before any text is made', () => {
    const doc: Loose = newProject('p');
    expect(projectFileText(doc)).toBe(serialiseProject(doc));
    const bad = { ...doc, sequences: [] };
    expect(() => projectFileText(bad)).toThrow(ProjectError);
    expect(() => projectFileText(bad)).toThrow(
      'Refusing to save an invalid project:\n- sequences: should hold at least one sequence',
    );
  });
});

describe('loading', () => {
  const refusals: [string, string, string][] = [
    ['empty text', '', 'project.json is not valid JSON: Unexpected end of JSON input'],
    ['a list', '[]', 'This is not a Durira project: project.json does not hold an object.'],
    ['null', 'null', 'This is not a Durira project: project.json does not hold an object.'],
    ['no format', '{"id":"x"}', 'This is not a Durira project: project.json has no schemaVersion.'],
    ['a text format', '{"schemaVersion":"7"}', 'project.json has an unreadable schemaVersion ("7").'],
    ['a fractional format', '{"schemaVersion":6.5}', 'project.json has an unreadable schemaVersion (6.5).'],
    ['a negative format', '{"schemaVersion":-1}', 'project.json has an unreadable schemaVersion (-1).'],
    ['a newer format', '{"schemaVersion":8}',
      'This project was saved by a newer Durira (project format 8); this version reads up to format 7. Update Durira to open it.'],
    ['format 0', '{"schemaVersion":0}',
      'This project uses project format 0, which this version of Durira cannot upgrade (no step from format 0 to 1).'],
    ['a damaged document', '{"schemaVersion":7,"id":"","name":"","media":[],"sequences":[]}',
      'project.json is damaged:\n- id: should be a non-empty string\n- sequences: should hold at least one sequence'],
  ];

  test.each(refusals)('refuses %s', (_name, text, message) => {
    let caught: unknown;
    try {
      loadProject(text);
    } catch (error) {
      caught = error;
    }
    expect(caught).toBeInstanceOf(ProjectFileError);
    expect((caught as Error).name).toBe('ProjectFileError');
    expect((caught as Error).message).toBe(message);
  });

  test('a newer format runs no step, and a step that lands on the wrong format is caught', () => {
    let ran = false;
    const spy = { ...MIGRATIONS, 7: () => { ran = true; return { schemaVersion: 8 }; } };
    expect(() => migrateProject({ schemaVersion: 8 }, spy)).toThrow('project format 8');
    expect(ran).toBe(false);
    expect(() => migrateProject({ schemaVersion: 5 }, { ...MIGRATIONS, 5: (d) => ({ ...d, schemaVersion: 5 }) }))
      .toThrow(new ProjectFileError('The upgrade from project format 5 did not produce format 6.'));
    const { 3: _gone, ...gap } = MIGRATIONS;
    expect(() => migrateProject({ schemaVersion: 2 }, gap)).toThrow(
      'This project uses project format 2, which this version of Durira cannot upgrade (no step from format 3 to 4).',
    );
  });

  test('a format-7 document comes back from migration unchanged', () => {
    const doc = sampleProject();
    expect(migrateProject(doc)).toBe(doc);
  });

  test.each([1, 2, 3, 4, 5, 6])('a format-%i document upgrades to the expected text, and saving is stable', (format) => {
    const golden = fixture(`format-${format - ((format + 1) % 2)}.upgraded.json`);
    const document = loadProject(fixture(`format-${format}.json`));
    expect(document.schemaVersion).toBe(7);
    const saved = projectFileText(document);
    expect(saved).toBe(golden);
    expect(serialiseProject(loadProject(saved))).toBe(saved);
  });
});

describe('migration steps', () => {
  const clip = (fields: object) => ({ schemaVersion: 0, sequences: [{ tracks: [{ clips: [fields] }] }] });
  const firstClip = (doc: unknown) => (doc as Loose).sequences[0].tracks[0].clips[0];
  const lane = (frame: number, value: number[]) => [{ frame, value, easing: { type: 'linear' } }];

  const steps: [number, object, object][] = [
    [1, { kind: 'caption' }, { kind: 'caption', size: 'md', placement: 'bottom' }],
    [1, { kind: 'caption', size: 'xl' }, { kind: 'caption', size: 'xl', placement: 'bottom' }],
    [1, { kind: 'text' }, { kind: 'text' }],
    [2, { keyframes: { opacity: lane(0, [0.5]), scale: lane(3, [2, 2]) }, values: { rotation: [9] } },
      { keyframes: { scale: lane(3, [2, 2]) }, values: { opacity: [0.5] } }],
    [2, { keyframes: null }, { keyframes: null, values: {} }],
    [3, { kind: 'media', enabled: false, transitionIn: { type: 'wipe', duration: 3 }, transitionOut: 'odd' }, {
      kind: 'media', enabled: false, name: null, label: null, flipX: false, flipY: false, blend: 'normal',
      animations: { in: null, out: null, loop: null }, transitionIn: { type: 'wipe', duration: 3, params: {} }, transitionOut: 'odd',
    }],
    [4, { kind: 'media' }, { kind: 'media', curve: null, keepPitch: false }],
    [4, { kind: 'media', keepPitch: true }, { kind: 'media', curve: null, keepPitch: true }],
    [4, { kind: 'shape' }, { kind: 'shape' }],
  ];

  test.each(steps)('step %i → next changes the clip as its row says', (from, before, after) => {
    const input = clip(before);
    const output = MIGRATIONS[from]({ ...input, schemaVersion: from }) as Loose;
    expect(output.schemaVersion).toBe(from + 1);
    expect(firstClip(output)).toEqual(after);
    expect(firstClip(input)).toEqual(before);
  });

  test('sequence defaults of steps 3 and 5, and records of another shape pass unchanged', () => {
    const doc = { schemaVersion: 3, sequences: [{ tracks: 'none' }, 7, { background: { kind: 'blur', amount: 1 }, tracks: [{ clips: [null] }] }] };
    const four = MIGRATIONS[3](doc) as Loose;
    expect(four.sequences).toEqual([
      { tracks: 'none', background: { kind: 'colour', colour: '#000000' } }, 7,
      { background: { kind: 'blur', amount: 1 }, tracks: [{ clips: [null] }] },
    ]);
    const six = MIGRATIONS[5]({ ...four, schemaVersion: 5 }) as Loose;
    expect(six.sequences[0].compound).toBe(false);
    expect(MIGRATIONS[6]({ schemaVersion: 6, x: 1 })).toEqual({ schemaVersion: 7, x: 1 });
  });

  test('step 3 replaces caption styles and converts old text styles', () => {
    const doc = MIGRATIONS[3]({
      schemaVersion: 3,
      sequences: [{ tracks: [{ clips: [
        { kind: 'caption', style: { colour: 'yellow' } },
        { kind: 'text', style: { preset: 'plain', font: 'Inter', size: 64, align: 'center' } },
        { kind: 'text', style: 'broken' },
      ] }] }],
    }) as Loose;
    const [caption, text, broken] = doc.sequences[0].tracks[0].clips;
    expect(Object.values(caption.style)).toEqual(new Array(12).fill(null));
    expect(text.style).toEqual({
      preset: 'plain', font: 'Inter', size: 64, align: 'center', weight: 700, italic: false, underline: false, case: 'none',
      letterSpacing: 0, lineHeight: null, fill: { kind: 'solid', colour: '#ffffff' }, strokes: [{ colour: '#000000', width: 0.03 }],
      shadows: [], glow: null, background: null,
    });
    expect(broken.style).toBe('broken');
  });

  const styles: [string, object][] = [
    ['title', { strokes: [], shadows: [{ colour: '#00000080', x: 0, y: 0.03, blur: 0.08 }], case: 'none', weight: 800 }],
    ['shadow', { shadows: [{ colour: '#000000d9', x: 0.0495, y: 0.0495, blur: 0.02 }], case: 'upper', lineHeight: 1.1 }],
    ['neon', { strokes: [{ colour: '#22d3ee', width: 0.015 }], shadows: [{ colour: '#22d3ee', x: 0, y: 0, blur: 0.28 }], fill: { kind: 'solid', colour: '#f2fdff' } }],
    ['highlight', { background: { colour: '#ffc53d', shape: 'box', padX: 0.32, padY: 0.14, radius: 0.06 }, strokes: [] }],
    ['comic', { strokes: [{ colour: '#000000', width: 0.05 }], shadows: [{ colour: '#000000', x: 0.0495, y: 0.0495, blur: 0 }], letterSpacing: 0.04 }],
    ['handwritten', { shadows: [{ colour: '#0000008c', x: 0, y: 0.025, blur: 0.05 }] }],
    ['unknown-name', { preset: 'unknown-name', weight: 700, strokes: [{ colour: '#000000', width: 0.03 }] }],
  ];

  test.each(styles)('an old "%s" style', (preset, expected) => {
    expect(upgradeTextStyle({ preset, font: 'Inter', size: 50, align: 'center' })).toMatchObject(expected);
  });

  test.each([[1, '#123456'], [0.5, '#12345680'], [0, '#12345600'], [2, '#123456'], [-1, '#12345600'], [0.998, '#123456fe']])(
    'alpha %s gives %s', (alpha, colour) => expect(colourWithAlpha('#123456', alpha)).toBe(colour),
  );
});
