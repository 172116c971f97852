import { describe, expect, it } from 'vitest';
import { ProviderError } from '../../model/providers/errors';
import { providerDescriptor } from '../../model/providers/catalogue';
import type { StockAdapter, StockClip } from '../../services/providers/media/stock';
import { searchAll } from './StockPanel';

const clip = (provider: StockClip['provider'], n: number, duration = 8): StockClip => ({
  provider, clipId: String(n), previewUrl: '', thumbUrl: '', hdUrl: '', duration, width: 1920, height: 1080, tags: [], attribution: {},
});
const adapter = (id: 'pexels' | 'pixabay', answer: () => Promise<StockClip[]>, asked: unknown[] = []): StockAdapter =>
  ({ descriptor: providerDescriptor(id), search: (request: unknown) => (asked.push(request), answer()) }) as unknown as StockAdapter;

describe('searching every stock library', () => {
  it('asks each at once in the shape for 40 clips of 3 s or more, and keeps at most 40 of each', async () => {
    const asked: unknown[] = [];
    const many = Array.from({ length: 10000 }, (_, i) => clip('pexels', i));
    const found = await searchAll([adapter('pexels', async () => many, asked), adapter('pixabay', async () => [clip('pixabay', 1)], asked)], 'sea', 'portrait', new AbortController().signal);
    expect(asked).toEqual([expect.objectContaining({ query: 'sea', orientation: 'portrait', minDuration: 3, perPage: 40 }), expect.objectContaining({ perPage: 40 })]);
    expect(found.state === 'done' && found.clips.length).toBe(41);
  });

  it('names a failed library above the others, and fails only when all failed', async () => {
    const refused = () => Promise.reject(new ProviderError('pixabay', 'auth', 'pixabay: the key was refused (HTTP 401)'));
    const some = await searchAll([adapter('pexels', async () => [clip('pexels', 1)]), adapter('pixabay', refused)], 'sea', 'landscape', new AbortController().signal);
    expect(some).toEqual({ state: 'done', clips: [clip('pexels', 1)], problems: ['Pixabay: the key was refused (HTTP 401)'] });
    const none = await searchAll([adapter('pexels', () => Promise.reject(new Error('not JSON'))), adapter('pixabay', refused)], 'sea', 'landscape', new AbortController().signal);
    expect(none).toEqual({ state: 'failed', message: 'The search did not answer: Pexels: not JSON Pixabay: the key was refused (HTTP 401)' });
  });
});
