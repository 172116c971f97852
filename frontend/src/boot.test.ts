// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { findRoot, wantsSpike } from './boot';

describe('boot', () => {
  it('fails with its sentence when the page has no root', () => {
    document.body.innerHTML = '';
    expect(() => findRoot(document)).toThrow('index.html has no #root element');
    document.body.innerHTML = '<div id="root"></div>';
    expect(findRoot(document).id).toBe('root');
  });

  it.each([
    ['http://127.0.0.1/', false, false],
    ['http://127.0.0.1/?spike', false, true],
    ['http://127.0.0.1/?spike=1&x=2', false, true],
    ['http://127.0.0.1/?spiked=1', false, false],
    ['http://127.0.0.1/', true, true],
  ])('%s with the harness global %s starts the harness: %s', (href, global, spike) => {
    const win = { location: new URL(href), ...(global ? { __DURIRA_SPIKE__: { spike: 1 } } : {}) } as unknown as Window;
    expect(wantsSpike(win)).toBe(spike);
  });
});
