import { describe, expect, test } from 'vitest';
import type { MediaRef } from '../../model/document/project';
import { ProviderError } from '../../model/providers/errors';
import { defaultDraft, ReferenceImageError, type ImagesDraft } from '../../model/studio/images';
import type { ImportedFile, MadeWriter } from '../project/projectHost';
import type { PictureRequest, PictureResult } from '../providers/media/pictures';
import type { ImageService } from './images';
import { makeBatch, prepareReference, runFailure, type EncodeReference, type PictureProject } from './imagesBatch';

const PNG_END = [0, 0, 0, 0, 73, 69, 78, 68, 0xae, 0x42, 0x60, 0x82];
const pngOf = (w: number, h: number) =>
  new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, w >> 8, w & 255, 0, 0, h >> 8, h & 255, 8, 2, 0, 0, 0, ...PNG_END]);
const PICTURE = pngOf(16, 16);
const HTML = new TextEncoder().encode('<!doctype html><p>Sign in to the network</p>');

/** A project that keeps what is written to it, with picture files of its own to read. */
function projectWith(files: Record<string, Uint8Array> = {}) {
  const kept: string[] = [];
  const discarded: string[] = [];
  const media: MediaRef[] = Object.keys(files).map((path, i) => ({ id: `ref-${i}`, path, kind: 'image', durationSeconds: null }));
  const project: PictureProject = {
    project: { media },
    media: {
      size: async (path) => files[path].length,
      read: async (path, start, end) => files[path].slice(start, end),
    },
    host: {
      media: {
        async beginMade(name: string): Promise<MadeWriter> {
          return {
            async write() {},
            async finish() {
              kept.push(name);
              return { path: `media/${name}` } as ImportedFile;
            },
            async discard() {
              discarded.push(name);
            },
          } as unknown as MadeWriter;
        },
      },
    },
    async addImported(files) {
      return files.map((f) => {
        const item: MediaRef = { id: `m${media.length}`, path: f.path!, kind: 'image', durationSeconds: null };
        media.push(item);
        return { kind: 'added', name: f.path!, media: item };
      }) as never;
    },
  };
  return { project, kept, discarded, media };
}

type Answer = (request: PictureRequest) => Promise<Partial<PictureResult>>;

function serviceOf(answer: Answer, limit = 0): ImageService & { asked: PictureRequest[] } {
  const asked: PictureRequest[] = [];
  return {
    asked,
    accounts: async () => [],
    referenceLimit: () => limit,
    cost: () => '',
    generate: async (_provider, request) => {
      asked.push(request);
      const result = await answer(request);
      return { images: [], provider: 'gemini', model: 'gemini-3.1-flash-image', usage: {}, usd: 0, ...result };
    },
    readState: async () => null,
    writeState: async () => null,
  };
}

const draftOf = (fields: Partial<ImagesDraft> = {}): ImagesDraft => ({ ...defaultDraft(), account: 'gemini', ...fields });
const pictures = (n: number) => ({ images: Array.from({ length: n }, () => ({ data: PICTURE, mimeType: 'image/png' })) });
const run = (service: ImageService, project: PictureProject, prompts: string[], fields: Partial<ImagesDraft> = {}, signal = new AbortController().signal, encode?: EncodeReference) =>
  makeBatch({ service, project, draft: draftOf(fields), prompts, each: fields.each ?? 1, title: 'Google Gemini', signal, encode, now: () => 42 });

describe('a batch', () => {
  test('each prompt is made in turn at the draft’s size, each picture kept and named, with progress', async () => {
    const { project, kept } = projectWith();
    const service = serviceOf(async (r) => ({ images: pictures(r.count!).images.map((p, i) => ({ ...p, seed: i + 7 })) }));
    const seen: string[] = [];
    const batch = await makeBatch({
      service, project, draft: draftOf({ aspect: '9:16', size: 'large', each: 2 }), prompts: ['a red fox', 'a blue bird over the sea'], each: 2,
      title: 'Google Gemini', signal: new AbortController().signal, now: () => 42, onProgress: (k, p) => seen.push(`${k}/${p}`),
    });
    expect(service.asked.map((r) => [r.prompt, r.size, r.count, r.stage, 'refs' in r])).toEqual([
      ['a red fox', { width: 1088, height: 1920 }, 2, 'images', false],
      ['a blue bird over the sea', { width: 1088, height: 1920 }, 2, 'images', false],
    ]);
    expect(kept).toEqual(['Picture 1 - a red fox.png', 'Picture 2 - a red fox.png', 'Picture 3 - a blue bird over the sea.png', 'Picture 4 - a blue bird over the sea.png']);
    expect(seen).toEqual(['0/4', '1/4', '2/4', '3/4', '4/4']);
    expect(batch).toEqual({
      at: 42, account: 'gemini', model: 'gemini-3.1-flash-image', aspect: '9:16', size: 'large', refused: [], ended: null,
      pictures: [
        { prompt: 'a red fox', mediaId: 'm0', seed: 7 }, { prompt: 'a red fox', mediaId: 'm1', seed: 8 },
        { prompt: 'a blue bird over the sea', mediaId: 'm2', seed: 7 }, { prompt: 'a blue bird over the sea', mediaId: 'm3', seed: 8 },
      ],
    });
  });

  test.each([
    ['refused', 'Google Gemini refused the words it was given. Change them, or use another account.'],
    ['bad-request', 'Google Gemini could not take the request: too many words.'],
  ] as const)('a %s prompt is recorded and the next one is made', async (kind, why) => {
    const { project } = projectWith();
    const service = serviceOf(async (r) => {
      if (r.prompt === 'bad one') throw new ProviderError('gemini', kind, 'gemini: too many words');
      return pictures(1);
    });
    const batch = await run(service, project, ['bad one', 'good one']);
    expect(batch.refused).toEqual([{ prompt: 'bad one', why }]);
    expect(batch.pictures.map((p) => p.prompt)).toEqual(['good one']);
    expect(batch.ended).toBeNull();
  });

  test.each([
    ['an unwell service', async () => Promise.reject(new ProviderError('gemini', 'unavailable', 'gemini: 503')), 'Google Gemini is not answering properly just now. Try again in a little while.'],
    ['an HTML answer', async () => Promise.reject(new ProviderError('gemini', 'malformed', 'gemini: the answer was not JSON')), "Google Gemini's answer could not be read (the answer was not JSON). Try again."],
    ['a picture that is HTML', async () => ({ images: [{ data: HTML, mimeType: 'image/png' }] }), 'Google Gemini failed: a picture could not be kept in the project.'],
    ['a picture cut short', async () => ({ images: [{ data: PICTURE.slice(0, 30), mimeType: 'image/png' }] }), 'Google Gemini failed: a picture could not be kept in the project.'],
  ])('%s ends the batch; what came before is kept and nothing is half-kept', async (_what, failing, ended) => {
    const { project, kept } = projectWith();
    let calls = 0;
    const service = serviceOf(async () => (++calls === 1 ? pictures(1) : failing()));
    const batch = await run(service, project, ['first', 'second', 'third']);
    expect(batch.ended).toBe(ended);
    expect(batch.pictures.map((p) => p.prompt)).toEqual(['first']);
    expect(kept).toEqual(['Picture 1 - first.png']);
    expect(calls).toBe(2);
  });

  test('a picture the import refuses fails its prompt', async () => {
    const { project } = projectWith();
    project.addImported = async () => [];
    const batch = await run(serviceOf(async () => pictures(1)), project, ['a fox']);
    expect(batch.ended).toBe('Google Gemini failed: a picture could not be kept in the project.');
  });

  test('a stop before the first prompt records nothing; one during the batch keeps what was made', async () => {
    const { project } = projectWith();
    const early = new AbortController();
    early.abort();
    const thrown = await run(serviceOf(async () => pictures(1)), project, ['a fox'], {}, early.signal).catch((e: unknown) => e);
    expect(thrown).toBeInstanceOf(DOMException);
    expect((thrown as DOMException).message).toBe('The step was stopped.');
    expect(runFailure(thrown)).toBeNull();

    const late = new AbortController();
    const service = serviceOf(async (r) => {
      if (r.prompt === 'second') {
        late.abort();
        throw new ProviderError('gemini', 'cancelled', 'gemini: cancelled');
      }
      return pictures(1);
    });
    const batch = await run(service, project, ['first', 'second', 'third'], {}, late.signal);
    expect([batch.ended, batch.pictures.length, service.asked.length]).toEqual(['Stopped.', 1, 2]);
  });

  test.each([
    [0, 1, "Google Gemini's model takes no reference pictures: take them out, or use another account"],
    [2, 3, "Google Gemini's model takes at most 2 reference pictures"],
  ])('with a limit of %i, %i references are refused before any call', async (limit, count, message) => {
    const { project } = projectWith();
    const service = serviceOf(async () => pictures(1), limit);
    await expect(run(service, project, ['a fox'], { refs: Array.from({ length: count }, (_, i) => `ref-${i}`) })).rejects.toThrow(message);
    expect(service.asked).toEqual([]);
  });

  test.each([
    [['ab'], 'Write at least one prompt of 3 or more characters.'],
    [Array(21).fill('a fox'), 'A batch takes up to 20 prompts; this one has 21.'],
  ])('prompts %j are refused before any call', async (prompts, message) => {
    const service = serviceOf(async () => pictures(1));
    await expect(run(service, projectWith().project, prompts)).rejects.toThrow(message);
    expect(service.asked).toEqual([]);
  });

  test('without an account nothing is asked', async () => {
    await expect(run(serviceOf(async () => pictures(1)), projectWith().project, ['a fox'], { account: null })).rejects.toThrow('choose an account to make the pictures on');
  });

  test('references are prepared in order and sent with every prompt', async () => {
    const { project } = projectWith({ 'media/a.png': pngOf(4000, 3000), 'media/b.png': pngOf(300, 200) });
    const targets: unknown[] = [];
    const encode: EncodeReference = async (bytes, target) => {
      targets.push(target);
      return { data: bytes.slice(0, 2), mimeType: 'image/jpeg', ...target };
    };
    const service = serviceOf(async () => pictures(1), 14);
    await run(service, project, ['one', 'two'], { refs: ['ref-1', 'ref-0'] }, undefined, encode);
    expect(targets).toEqual([
      { width: 300, height: 200, sourceWidth: 300, sourceHeight: 200 },
      { width: 1182, height: 887, sourceWidth: 4000, sourceHeight: 3000 },
    ]);
    expect(service.asked.map((r) => r.refs?.map((ref) => ref.mimeType))).toEqual([['image/jpeg', 'image/jpeg'], ['image/jpeg', 'image/jpeg']]);
  });
});

describe('a reference picture', () => {
  const encode: EncodeReference = async (_bytes, target) => ({ data: new Uint8Array(1), mimeType: 'image/jpeg', ...target });
  test.each([
    ['a removed picture', {}, 'ref-9', 'a reference picture is no longer in the project', 'A reference picture is no longer in the project.'],
    ['one of 100 × 900', { 'media/tall.png': pngOf(100, 900) }, 'ref-0', 'That picture is too small (100×900). Use one at least 128 pixels on its short side.', null],
    ['one of 30,000 × 30,000', { 'media/huge.png': pngOf(30000, 30000) }, 'ref-0', 'That picture is too large (30000×30000). Keep it under 50 megapixels.', null],
    ['a file that is no picture', { 'media/page.png': HTML }, 'ref-0', 'That file is not a picture Durira can read.', null],
    ['a file over 32 MiB', { 'media/big.png': new Uint8Array(33554433) }, 'ref-0', "a reference picture's file is over 32 MB: use a smaller one", "A reference picture's file is over 32 MB: use a smaller one."],
  ])('%s is refused with its sentence', async (_what, files, id, message, shown) => {
    const thrown = await prepareReference(projectWith(files).project, id, encode).catch((e: unknown) => e);
    expect(thrown).toBeInstanceOf(ReferenceImageError);
    expect((thrown as Error).message).toBe(message);
    expect(runFailure(thrown)).toBe(shown ?? message);
  });
});
