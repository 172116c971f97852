import { afterEach, describe, expect, it } from 'vitest';
import { describeValue, ErrorFold, rejectionLine, uncaughtLine, type Timers } from './errorCapture';
import { logShown, redactingLogger, type PageLogger } from './logger';
import { createProblemLog } from './problemLog';
import { mediaDisplayName, namesToRedact, redactNames, setRedactedNames } from './redaction';

function recorder() {
  const lines: [string, string][] = [];
  const logger: PageLogger = {
    log: async (level, message) => {
      lines.push([level, message]);
    },
    save: async () => null,
  };
  return { lines, logger };
}

afterEach(() => setRedactedNames([]));

describe('mediaDisplayName', () => {
  it.each([
    ['media/Beach day-0123456789ab.mp4', 'Beach day.mp4'],
    ['media/take-0123456789ab', 'take'],
    ['media/take-0123456789AB.wav', 'take-0123456789AB.wav'],
    ['media/short-01234.wav', 'short-01234.wav'],
    ['plain.mov', 'plain.mov'],
  ])('%s shows as %s', (path, name) => {
    expect(mediaDisplayName(path)).toBe(name);
  });
});

describe('redaction', () => {
  it.each<[string, string[], string, string]>([
    ['a two-letter project stays visible', ['Go'], 'opened Go today', 'opened Go today'],
    ['case is ignored', ['Holiday'], 'HOLIDAY and holiday', '[name] and [name]'],
    ['regular-expression characters are literal', ['C++ (draft)'], 'saved C++ (draft) and C (draft)', 'saved [name] and C (draft)'],
    ['the longer name goes first', ['Trip', 'Trip to Rome'], 'in Trip to Rome', 'in [name]'],
    ['a later short name is replaced inside "[name]" too', ['Summer clip', 'nam'], 'Summer clip', '[[name]e]'],
    ['blank padding is trimmed', ['  Walk  '], 'a Walk', 'a [name]'],
  ])('%s', (_case, names, text, redacted) => {
    setRedactedNames(names);
    expect(redactNames(text)).toBe(redacted);
  });

  it('hides a hashed media file by its full name and its shown name, with and without extension', () => {
    const names = namesToRedact({ projectName: 'Trip', documentName: '', mediaPaths: ['media/Beach-0123456789ab.MP4'] });
    expect(names).toEqual(['Trip', '', 'Beach-0123456789ab.MP4', 'Beach-0123456789ab', 'Beach.MP4', 'Beach']);
    setRedactedNames(names);
    expect(redactNames('decoded beach-0123456789ab.mp4, then beach.mp4, then Beach')).toBe(
      'decoded [name], then [name], then [name]',
    );
  });

  it('a name whose only dot is its first character keeps it', () => {
    expect(namesToRedact({ projectName: 'p', documentName: 'q', mediaPaths: ['media/.hidden'] })).toEqual([
      'p',
      'q',
      '.hidden',
      '.hidden',
    ]);
  });

  it('the redacting logger redacts with the list at the time of the line', async () => {
    const { lines, logger } = recorder();
    const redacting = redactingLogger(logger);
    await redacting.log('warn', 'Rome');
    setRedactedNames(['Rome']);
    await redacting.log('warn', 'Rome');
    expect(lines).toEqual([
      ['warn', 'Rome'],
      ['warn', '[name]'],
    ]);
  });
});

describe('logShown', () => {
  it('logs a non-empty message as "shown: " at warn', () => {
    const { lines, logger } = recorder();
    logShown(logger, '');
    logShown(logger, null);
    logShown(logger, 'Could not save.');
    expect(lines).toEqual([['warn', 'shown: Could not save.']]);
  });
});

describe('describeValue', () => {
  it('writes an error with at most six trimmed stack lines', () => {
    const error = new TypeError('x is not a function');
    error.stack = ['TypeError: x is not a function', ...Array.from({ length: 20 }, (_, i) => `   at f${i} (a.js:${i}:1)`)].join('\n');
    const text = describeValue(error);
    expect(text).toBe('TypeError: x is not a function | at f0 (a.js:0:1) | at f1 (a.js:1:1) | at f2 (a.js:2:1) | at f3 (a.js:3:1) | at f4 (a.js:4:1) | at f5 (a.js:5:1)');
  });

  it.each([
    ['a text', 'plain words', 'plain words'],
    ['a record', { a: 1 }, '{"a":1}'],
    ['undefined', undefined, 'undefined'],
    ['a symbol', Symbol('s'), 'Symbol(s)'],
  ])('writes %s', (_case, value, text) => {
    expect(describeValue(value)).toBe(text);
  });

  it('falls back when nothing can write the value', () => {
    const hostile = Object.create(null) as Record<string, unknown>;
    hostile.toJSON = () => {
      throw new Error('no');
    };
    expect(describeValue(hostile)).toBe('a value that cannot be written out');
  });

  it('writes uncaught errors with their place and rejections with their reason', () => {
    expect(uncaughtLine({ error: 'boom', message: 'Uncaught boom', filename: 'http://x/a.js', lineno: 3, colno: 9 })).toBe(
      'uncaught boom (http://x/a.js:3:9)',
    );
    expect(uncaughtLine({ error: null, message: 'Script error.', filename: '', lineno: 0, colno: 0 })).toBe(
      'uncaught Script error.',
    );
    expect(rejectionLine(42)).toBe('unhandled rejection 42');
  });
});

class ManualTimers implements Timers {
  private pending = new Map<number, () => void>();
  private next = 1;
  set(run: () => void) {
    const id = this.next++;
    this.pending.set(id, run);
    return id;
  }
  clear(handle: unknown) {
    this.pending.delete(handle as number);
  }
  fire() {
    const runs = [...this.pending.values()];
    this.pending.clear();
    runs.forEach((run) => run());
  }
}

describe('ErrorFold', () => {
  it.each<[string, (fold: ErrorFold, timers: ManualTimers) => void, string[]]>([
    [
      'five repeats within 10 s give one line and a count of 4 times',
      (fold, timers) => {
        for (let i = 0; i < 5; i++) fold.push('uncaught boom');
        timers.fire();
      },
      ['uncaught boom', 'the error before came 4 more times in 10 s'],
    ],
    [
      'two give a count of 1 time',
      (fold, timers) => {
        fold.push('uncaught boom');
        fold.push('uncaught boom');
        timers.fire();
      },
      ['uncaught boom', 'the error before came 1 more time in 10 s'],
    ],
    [
      'a different message ends the fold before it is logged',
      (fold) => {
        fold.push('a');
        fold.push('a');
        fold.push('b');
      },
      ['a', 'the error before came 1 more time in 10 s', 'b'],
    ],
    [
      'a single message has no fold line',
      (fold, timers) => {
        fold.push('a');
        timers.fire();
        fold.push('b');
      },
      ['a', 'b'],
    ],
    [
      'the same message after the fold time starts a new run',
      (fold, timers) => {
        fold.push('a');
        timers.fire();
        fold.push('a');
      },
      ['a', 'a'],
    ],
  ])('%s', (_case, run, expected) => {
    const lines: string[] = [];
    const timers = new ManualTimers();
    run(new ErrorFold((line) => lines.push(line), timers), timers);
    expect(lines).toEqual(expected);
  });
});

describe('ProblemLog', () => {
  it('logs each failed export once by its key', () => {
    const { lines, logger } = recorder();
    const problems = createProblemLog(logger);
    const failed = { key: 'a', state: 'failed' as const, error: 'the disk is full' };
    problems.exportJobs([failed]);
    problems.exportJobs([failed, { key: 'b', state: 'running', error: null }]);
    problems.exportJobs([failed, { key: 'b', state: 'failed', error: null }]);
    expect(lines).toEqual([
      ['warn', 'an export failed: the disk is full'],
      ['warn', 'an export failed: no reason was given'],
    ]);
  });

  it('logs the refused entries of an import and keeps the names in step with the project', () => {
    const { lines, logger } = recorder();
    const problems = createProblemLog(logger);
    problems.importResult([
      { kind: 'added' }, { kind: 'refused', reason: 'the file is empty' },
      { kind: 'refused', reason: 'it could not be copied in', detail: 'could not read a.mp4: No such file or directory (os error 2)' },
    ]);
    problems.project({ projectName: 'Lisbon', documentName: 'Lisbon trip', mediaPaths: [] });
    expect(redactNames('Lisbon trip in Lisbon')).toBe('[name] in [name]');
    problems.project(null);
    expect(redactNames('Lisbon')).toBe('Lisbon');
    expect(lines).toEqual([
      ['warn', 'a file was not brought in: the file is empty'],
      ['warn', 'a file was not brought in: it could not be copied in (could not read a.mp4: No such file or directory (os error 2))'],
    ]);
  });
});
