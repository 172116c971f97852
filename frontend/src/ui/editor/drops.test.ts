import { describe, expect, it } from 'vitest';
import { dropHandlerFor, dropTypes, registerDrop, type DropHandler } from './drops';

describe('the drop registry', () => {
  it('finds the handler of a type the drag carries, and forgets it when its panel lets go', () => {
    const text: DropHandler = () => {};
    const sticker: DropHandler = () => {};
    const stopText = registerDrop('application/x-test-text', text);
    const stopSticker = registerDrop('application/x-test-sticker', sticker);
    expect(dropTypes()).toEqual(['application/x-test-text', 'application/x-test-sticker']);
    expect(dropHandlerFor(['text/plain', 'application/x-test-sticker'])).toEqual({ type: 'application/x-test-sticker', handler: sticker });
    expect(dropHandlerFor(['text/plain'])).toBeNull();
    stopText();
    expect(dropHandlerFor(['application/x-test-text'])).toBeNull();
    stopSticker();
    expect(dropTypes()).toEqual([]);
  });

  it('keeps the later handler when an earlier registration of the same type is let go', () => {
    const first: DropHandler = () => {};
    const second: DropHandler = () => {};
    const stopFirst = registerDrop('application/x-test-media', first);
    const stopSecond = registerDrop('application/x-test-media', second);
    stopFirst();
    expect(dropHandlerFor(['application/x-test-media'])?.handler).toBe(second);
    stopSecond();
    expect(dropTypes()).toEqual([]);
  });
});
