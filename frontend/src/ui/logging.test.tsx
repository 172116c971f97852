// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PageLogger } from '../services/logging/logger';
import { setRedactedNames } from '../services/logging/redaction';
import { LoggerContext, useLogShown } from './logging';
import { rootForEachTest } from './testRoot';

function Shows({ message }: { message: string | null }) {
  useLogShown(message);
  return <p>{message}</p>;
}

describe('useLogShown', () => {
  const { render } = rootForEachTest();
  afterEach(() => setRedactedNames([]));

  it("logs each new shown message once through the supplied logger, with the project's names hidden", () => {
    const log = vi.fn<PageLogger['log']>(() => Promise.resolve());
    const logger: PageLogger = { log, save: () => Promise.resolve(null) };
    const show = (message: string | null) =>
      render(
        <LoggerContext.Provider value={logger}>
          <Shows message={message} />
        </LoggerContext.Provider>,
      );
    setRedactedNames(['My video']);
    show(null);
    show('My video could not be opened');
    show('My video could not be opened');
    show('');
    show('The notices could not be loaded');
    expect(log.mock.calls).toEqual([
      ['warn', 'shown: [name] could not be opened'],
      ['warn', 'shown: The notices could not be loaded'],
    ]);
  });
});
