// @vitest-environment happy-dom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PageLogger } from '../services/logging/logger';
import { setRedactedNames } from '../services/logging/redaction';
import { LoggerContext, useLogShown } from './logging';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Shows({ message }: { message: string | null }) {
  useLogShown(message);
  return <p>{message}</p>;
}

describe('useLogShown', () => {
  let host: HTMLDivElement;
  let root: Root;
  beforeEach(() => {
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    setRedactedNames([]);
  });

  it("logs each new shown message once through the supplied logger, with the project's names hidden", () => {
    const log = vi.fn<PageLogger['log']>(() => Promise.resolve());
    const logger: PageLogger = { log, save: () => Promise.resolve(null) };
    const show = (message: string | null) =>
      act(() =>
        root.render(
          <LoggerContext.Provider value={logger}>
            <Shows message={message} />
          </LoggerContext.Provider>,
        ),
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
