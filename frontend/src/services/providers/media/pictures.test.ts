import { describe, expect, it } from 'vitest';
import { ProviderError } from '../../../model/providers/errors';
import { FakeClock } from '../testing';
import { bflSize, BflPictures, FalPictures, ReplicatePictures } from './pictureJobs';
import { CloudflarePictures, GeminiPictures, geminiSizeClass, nearestAspect, OpenAiPictures } from './pictures';
import { bytes, JPEG, json, mediaSetup, PNG, png64 } from './testSetup';

const failure = async (promise: Promise<unknown>) => {
  const error = await promise.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(ProviderError);
  return error as ProviderError;
};

describe('picture sizes', () => {
  it.each([
    [1920, 1080, 1920, 1072],
    [4000, 3000, 2304, 1728],
    [30, 30, 64, 64],
  ])('Black Forest Labs sends %i × %i as %i × %i', (width, height, w, h) => {
    expect(bflSize({ width, height })).toEqual({ width: w, height: h });
  });

  it.each([
    [1920, 1080, '2K', '16:9'],
    [600, 600, '1K', '1:1'],
    [400, 300, '512', '4:3'],
    [5000, 1000, '4K', '4:1'],
  ])('Gemini sizes %i × %i in class %s at %s', (width, height, name, ratio) => {
    expect(geminiSizeClass({ width, height }).name).toBe(name);
    expect(nearestAspect({ width, height }, ['1:1', '4:1', '4:3', '16:9'])).toBe(ratio);
  });

  it('takes 1:1 from an empty list', () => {
    expect(nearestAspect({ width: 16, height: 9 }, [])).toBe('1:1');
  });
});

describe('Gemini pictures', () => {
  it('asks once per picture with the size class, ratio and references, and prices by class', async () => {
    const reply = json({ candidates: [{ content: { parts: [{ inlineData: { mimeType: 'image/png', data: png64() } }] }, finishReason: 'STOP' }] });
    const { context, sent } = mediaSetup([reply, reply]);
    const result = await new GeminiPictures(context).generate({
      prompt: 'a red fox', size: { width: 1920, height: 1080 }, count: 2, seed: 7, refs: [{ data: JPEG, mimeType: 'image/jpeg' }],
    });
    expect(sent).toHaveLength(2);
    expect(sent[0].url).toBe('https://generativelanguage.googleapis.com/v1beta/models/gemini-3.1-flash-image:generateContent');
    expect(sent[0].headers['x-goog-api-key']).toBe('DURIRAKEY.gemini.DURIRAKEY');
    expect(JSON.parse(sent[0].body)).toEqual({
      contents: [{ role: 'user', parts: [{ inlineData: { mimeType: 'image/jpeg', data: btoa(String.fromCharCode(...JPEG)) } }, { text: 'a red fox' }] }],
      generationConfig: { responseModalities: ['IMAGE'], imageConfig: { aspectRatio: '16:9', imageSize: '2K' }, seed: 7 },
    });
    expect(result.images.map((i) => [i.mimeType, [...i.data]])).toEqual([
      ['image/png', [...PNG]],
      ['image/png', [...PNG]],
    ]);
    expect(result.usd).toBeCloseTo(0.202, 9);
    expect(result.usage.megapixels).toBeCloseTo((2 * 2048 * 2048) / 1e6, 9);
  });

  it('fails a refusal and a reply without a picture with the model and reason', async () => {
    const { context } = mediaSetup([
      json({ candidates: [{ content: { parts: [] }, finishReason: 'IMAGE_SAFETY' }] }),
      json({ candidates: [{ content: { parts: [{ text: 'no' }] } }] }),
    ]);
    const gemini = new GeminiPictures(context);
    const ask = { prompt: 'x', size: { width: 512, height: 512 } };
    const refused = await failure(gemini.generate(ask));
    expect([refused.kind, refused.message]).toEqual(['refused', 'gemini: gemini-3.1-flash-image declined to draw this prompt (IMAGE_SAFETY)']);
    const empty = await failure(gemini.generate(ask));
    expect([empty.kind, empty.message]).toEqual(['malformed', 'gemini: gemini-3.1-flash-image returned no image (no finish reason)']);
  });

  it('a quota answer is rate-limited with the wait Google names, and cools Gemini off for it', async () => {
    const quota = json(
      {
        error: {
          code: 429, status: 'RESOURCE_EXHAUSTED', message: 'You exceeded your current quota.',
          details: [{ '@type': 'type.googleapis.com/google.rpc.RetryInfo', retryDelay: '37s' }],
        },
      },
      429,
    );
    const { context, clock } = mediaSetup([quota]);
    const error = await failure(new GeminiPictures(context).generate({ prompt: 'x', size: { width: 512, height: 512 } }));
    expect([error.kind, error.retryAfterMs]).toEqual(['rate-limited', 37000]);
    const descriptor = new GeminiPictures(context).descriptor;
    const started = clock.now();
    const release = await context.limiter.acquire('gemini', descriptor.ceilings, 'image', {});
    release();
    expect(clock.now() - started).toBe(37000);
  });

  it('refuses references to a model that takes none, before any call', async () => {
    const { context, sent } = mediaSetup([]);
    const error = await failure(
      new GeminiPictures(context).generate({ prompt: 'x', size: { width: 1, height: 1 }, model: 'gemini-nano-banana-2.1', refs: [{ data: PNG, mimeType: 'image/png' }] }),
    );
    expect(error.message).toBe('gemini: gemini-nano-banana-2.1 takes no reference images');
    expect(sent).toHaveLength(0);
  });
});

describe('Black Forest Labs', () => {
  it('submits every picture at once, polls each job and downloads its sample', async () => {
    const { context, sent, clock } = mediaSetup([
      json({ id: 'a', polling_url: 'https://api.eu.bfl.ai/v1/get_result?id=a' }),
      json({ id: 'b', polling_url: 'https://api.eu.bfl.ai/v1/get_result?id=b' }),
      json({ status: 'Pending' }),
      json({ status: 'Pending' }),
      json({ status: 'Ready', result: { sample: 'https://delivery-eu1.bfl.ai/a.png' } }),
      json({ status: 'Ready', result: { sample: 'https://delivery-eu1.bfl.ai/b.png' } }),
      bytes(PNG, 'image/png; charset=binary'),
      bytes(JPEG),
    ]);
    const result = await new BflPictures(context).generate({
      prompt: 'a lighthouse', size: { width: 1920, height: 1080 }, count: 2, seed: 10, refs: [{ data: PNG, mimeType: 'image/png' }, { data: JPEG, mimeType: 'image/jpeg' }],
    });
    expect(sent[0].url).toBe('https://api.bfl.ai/v1/flux-2-klein-4b');
    expect(sent[0].headers['x-key']).toBe('DURIRAKEY.bfl.DURIRAKEY');
    const bodies = sent.slice(0, 2).map((s) => JSON.parse(s.body));
    expect(bodies.map((b) => [b.width, b.height, b.seed, b.output_format])).toEqual([
      [1920, 1072, 10, 'png'],
      [1920, 1072, 11, 'png'],
    ]);
    expect(Object.keys(bodies[0])).toEqual(['prompt', 'width', 'height', 'output_format', 'seed', 'input_image', 'input_image_2']);
    expect(sent[2].headers['x-key']).toBe('DURIRAKEY.bfl.DURIRAKEY');
    expect(result.images.map((i) => [i.mimeType, i.seed])).toEqual([
      ['image/png', 10],
      ['image/jpeg', 11],
    ]);
    expect(clock.sleeps[0]).toBe(500);
    // 1920 × 1072 is 2.06 megapixels: the first megapixel and two further ones, twice.
    expect(result.usd).toBeCloseTo(2 * (0.014 + 2 * 0.001), 9);
  });

  it.each([
    ['Content Moderated', 'refused'],
    ['Error', 'unavailable'],
    ['Task not found', 'malformed'],
  ])('a task that ends "%s" fails as %s', async (status, kind) => {
    const { context } = mediaSetup([json({ polling_url: 'https://api.bfl.ai/v1/get_result?id=a' }), json({ status })]);
    const error = await failure(new BflPictures(context).generate({ prompt: 'x', size: { width: 512, height: 512 } }));
    expect([error.kind, error.message]).toEqual([kind, `bfl: the task ended "${status}"`]);
  });

  it('does not follow a polling address outside its domain, and refuses a fifth reference', async () => {
    const { context, sent } = mediaSetup([json({ polling_url: 'https://bfl.ai.example.com/poll' })]);
    const bfl = new BflPictures(context);
    const error = await failure(bfl.generate({ prompt: 'x', size: { width: 512, height: 512 } }));
    expect(error.message).toMatch(/unexpected address \(https:\/\/bfl\.ai\.example\.com\); not following it/);
    expect(sent).toHaveLength(1);
    const refs = Array.from({ length: 5 }, () => ({ data: PNG, mimeType: 'image/png' }));
    const many = await failure(bfl.generate({ prompt: 'x', size: { width: 512, height: 512 }, refs }));
    expect(many.message).toBe('bfl: flux-2-klein-4b takes at most 4 reference images; this request has 5');
    expect(sent).toHaveLength(1);
  });
});

describe('Replicate', () => {
  it('asks for at most 4 pictures in one prediction and polls it to the end', async () => {
    const { context, sent } = mediaSetup([
      json({ status: 'starting', urls: { get: 'https://api.replicate.com/v1/predictions/p1' } }),
      json({ status: 'processing' }),
      json({ status: 'succeeded', output: ['https://replicate.delivery/x/0.png', 'https://replicate.delivery/x/1.png'] }),
      bytes(PNG, 'image/png'),
      bytes(PNG, 'image/png'),
    ]);
    const result = await new ReplicatePictures(context).generate({ prompt: 'a cat', size: { width: 1080, height: 1920 }, count: 6, seed: 3 });
    expect(sent[0].url).toBe('https://api.replicate.com/v1/models/black-forest-labs/flux-schnell/predictions');
    expect(sent[0].headers).toMatchObject({ authorization: 'Bearer DURIRAKEY.replicate.DURIRAKEY', prefer: 'wait=60', 'content-type': 'application/json' });
    expect(JSON.parse(sent[0].body)).toEqual({
      input: { prompt: 'a cat', aspect_ratio: '9:16', num_outputs: 4, num_inference_steps: 4, output_format: 'png', megapixels: '1', seed: 3 },
    });
    expect(sent[1].url).toBe('https://api.replicate.com/v1/predictions/p1');
    expect(result.images).toHaveLength(2);
    expect(result.usd).toBeCloseTo(0.006, 9);
  });

  it.each([
    [{ status: 'failed', error: 'NSFW content detected' }, 'refused', 'replicate: the prediction failed: NSFW content detected'],
    [{ status: 'canceled' }, 'cancelled', 'replicate: the prediction canceled: canceled'],
    [{ status: 'failed', error: 'CUDA out of memory' }, 'unavailable', 'replicate: the prediction failed: CUDA out of memory'],
    [{ status: 'succeeded', output: [] }, 'malformed', 'replicate: the prediction succeeded with no output'],
    [{ status: 'starting' }, 'malformed', 'replicate: the prediction had no urls.get'],
  ])('a prediction %j fails as %s', async (prediction, kind, message) => {
    const { context } = mediaSetup([json(prediction)]);
    const error = await failure(new ReplicatePictures(context).generate({ prompt: 'x', size: { width: 1, height: 1 } }));
    expect([error.kind, error.message]).toEqual([kind, message]);
  });

  it('refuses two reference pictures before any call', async () => {
    const { context, sent } = mediaSetup([]);
    const refs = [PNG, PNG].map((data) => ({ data, mimeType: 'image/png' }));
    const error = await failure(new ReplicatePictures(context).generate({ prompt: 'x', size: { width: 1, height: 1 }, refs }));
    expect([error.kind, error.message]).toEqual(['bad-request', 'replicate: black-forest-labs/flux-schnell takes no reference images']);
    expect(sent).toHaveLength(0);
  });
});

describe('fal', () => {
  it('queues one job, polls its status with the queue position, and downloads the result', async () => {
    const { context, sent } = mediaSetup([
      json({ request_id: 'r', status_url: 'https://queue.fal.run/fal-ai/flux/requests/r/status', response_url: 'https://queue.fal.run/fal-ai/flux/requests/r' }),
      json({ status: 'IN_QUEUE', queue_position: 2 }),
      json({ status: 'COMPLETED' }),
      json({ images: [{ url: 'https://v3.fal.media/files/a.png' }, { url: 'https://v3.fal.media/files/b.png' }], seed: 99, has_nsfw_concepts: [false, false] }),
      bytes(PNG),
      bytes(PNG),
    ]);
    const result = await new FalPictures(context).generate({ prompt: 'a boat', size: { width: 1000, height: 500 }, count: 2 });
    expect(sent[0].url).toBe('https://queue.fal.run/fal-ai/flux/schnell');
    expect(sent[0].headers.authorization).toBe('Key DURIRAKEY.fal.DURIRAKEY');
    expect(JSON.parse(sent[0].body)).toEqual({
      prompt: 'a boat', image_size: { width: 1000, height: 500 }, num_inference_steps: 4, num_images: 2, enable_safety_checker: true, output_format: 'png',
    });
    expect(result.images.map((i) => [i.mimeType, i.seed])).toEqual([
      ['image/png', 99],
      ['image/png', 99],
    ]);
    expect(result.usd).toBeCloseTo(0.003 * 0.5 * 2, 9);
  });

  it('fails when the safety checker blanked every picture, or the queue names no status address', async () => {
    const queued = json({ status_url: 'https://queue.fal.run/s', response_url: 'https://queue.fal.run/r' });
    const { context } = mediaSetup([queued, json({ status: 'COMPLETED' }), json({ images: [{ url: 'https://fal.media/a' }], has_nsfw_concepts: [true] }), json({})]);
    const fal = new FalPictures(context);
    const ask = { prompt: 'x', size: { width: 512, height: 512 } };
    expect((await failure(fal.generate(ask))).message).toBe('fal: the safety checker blanked every image');
    expect((await failure(fal.generate(ask))).message).toBe('fal: the queue answer had no status_url');
  });
});

describe('Cloudflare Workers AI', () => {
  const account = '0123456789abcdef0123456789abcdef';

  it('runs the model on the account with 4 steps and counts its neurons', async () => {
    const { context, sent } = mediaSetup([json({ result: { image: png64() }, success: true })]);
    const result = await new CloudflarePictures(context, account).generate({ prompt: 'a hill', size: { width: 1920, height: 1080 } });
    expect(sent[0].url).toBe(`https://api.cloudflare.com/client/v4/accounts/${account}/ai/run/@cf/black-forest-labs/flux-1-schnell`);
    expect(sent[0].headers.authorization).toBe('Bearer DURIRAKEY.cloudflare.DURIRAKEY');
    expect(JSON.parse(sent[0].body)).toEqual({ prompt: 'a hill', steps: 4 });
    expect(result.images[0].mimeType).toBe('image/png');
    expect(result.usage.neurons).toBeCloseTo(57.6, 9);
    expect(result.usd).toBeCloseTo((57.6 / 1000) * 0.011, 12);
  });

  it('reads the used-up free allowance as a wait until midnight UTC, and the paid-plan code as billing', async () => {
    const clock = new FakeClock(Date.parse('2026-12-16T18:00:00Z'));
    const { context } = mediaSetup(
      [
        json({ success: false, errors: [{ code: 3036, message: 'daily free allocation exceeded' }] }, 429),
        json({ success: false, errors: [{ code: 5035, message: 'upgrade' }] }, 400),
      ],
      clock,
    );
    const cloudflare = new CloudflarePictures(context, account);
    const ask = { prompt: 'x', size: { width: 512, height: 512 } };
    const used = await failure(cloudflare.generate(ask));
    expect([used.kind, used.message, used.retryAfterMs]).toEqual(['rate-limited', 'cloudflare: the free 10,000 neurons for today are used up', 6 * 3600000]);
    clock.time += 7 * 3600000;
    const paid = await failure(cloudflare.generate(ask));
    expect([paid.kind, paid.message]).toEqual(['billing', 'cloudflare: this needs the Workers Paid plan']);
  });
});

describe('OpenAI pictures', () => {
  it('sends the nearest listed size and prices oblong pictures', async () => {
    const { context, sent } = mediaSetup([json({ data: [{ b64_json: png64() }] })]);
    const result = await new OpenAiPictures(context).generate({ prompt: 'a map', size: { width: 1920, height: 1080 } });
    expect(sent[0].url).toBe('https://api.openai.com/v1/images/generations');
    expect(JSON.parse(sent[0].body)).toEqual({ model: 'gpt-image-2', prompt: 'a map', n: 1, size: '1536x1024', quality: 'medium', output_format: 'png' });
    expect(result.usd).toBeCloseTo(0.041, 9);
  });

  it('fails an empty answer, and a provider without pictures before any call', async () => {
    const { context, sent } = mediaSetup([json({ data: [{ b64_json: '' }] })]);
    expect((await failure(new OpenAiPictures(context).generate({ prompt: 'x', size: { width: 1, height: 1 } }))).message).toBe(
      'openai: gpt-image-2 returned no picture',
    );
    expect((await failure(new OpenAiPictures(context, 'groq').generate({ prompt: 'x', size: { width: 1, height: 1 } }))).message).toBe(
      'groq: Groq does not make pictures here',
    );
    expect(sent).toHaveLength(1);
  });
});
