// The picture adapters whose work is a job that is polled: Black Forest Labs, Replicate and fal.

import { providerDescriptor, type Capability } from '../../../model/providers/catalogue';
import { ProviderError, type ProviderErrorKind } from '../../../model/providers/errors';
import { BFL_PRICES, FAL_PRICES, REPLICATE_PRICES } from '../../../model/providers/mediaPrices';
import { lookUpPrice, type PriceAnswer, type Usage } from '../../../model/providers/pricing';
import { base64 } from '../adapters/common';
import type { ProviderContext } from '../context';
import { checkProviderAddress, pollJob } from '../http';
import {
  checkReferences, downloadPicture, megapixelsOf, mergePictures, nearestAspect, pictureCount, recordPictures,
  type PictureAdapter, type PictureRequest, type PictureResult, type PictureSize,
} from './pictures';

const FAST_POLL = { firstDelayMs: 500, maxDelayMs: 3000 };

abstract class JobPictures implements PictureAdapter {
  abstract readonly descriptor: ReturnType<typeof providerDescriptor>;
  protected abstract readonly table: typeof BFL_PRICES;
  abstract defaultModel(capability?: Capability): string;
  abstract generate(request: PictureRequest): Promise<PictureResult>;

  constructor(protected readonly context: ProviderContext) {}

  price(_capability: Capability, model: string, usage: Usage): PriceAnswer {
    return lookUpPrice(this.table, model, usage, this.context.clock.now());
  }

  referenceLimit(): number {
    return 0;
  }

  protected post<T>(url: string, headers: Record<string, string>, body: unknown, request: PictureRequest, images: number): Promise<T> {
    return this.context.call(this.descriptor, 'image', { images }, request.signal, () =>
      this.context.http.json<T>(this.descriptor.id, {
        url,
        method: 'POST',
        headers: { 'content-type': 'application/json', ...headers },
        body: JSON.stringify(body),
        signal: request.signal,
      }),
    );
  }

  protected get<T>(url: string, headers: Record<string, string>, signal?: AbortSignal): Promise<T> {
    return this.context.http.json<T>(this.descriptor.id, { url, method: 'GET', headers, signal });
  }

  protected ended(kind: ProviderErrorKind, message: string) {
    return this.context.error(this.descriptor.id, kind, message);
  }
}

/** Scaled to at most 4 megapixels, each side down to a multiple of 16 and at least 64. */
export function bflSize(size: PictureSize): PictureSize {
  const scale = Math.min(1, Math.sqrt(4000000 / (size.width * size.height)));
  const side = (value: number) => Math.max(64, Math.floor((value * scale) / 16) * 16);
  return { width: side(size.width), height: side(size.height) };
}

const BFL_REFUSED = ['Request Moderated', 'Content Moderated'];
const BFL_UNAVAILABLE = ['Error', 'No Card Generated'];

export class BflPictures extends JobPictures {
  readonly descriptor = providerDescriptor('bfl');
  protected readonly table = BFL_PRICES;

  defaultModel(): string {
    return 'flux-2-klein-4b';
  }

  override referenceLimit(): number {
    return 4;
  }

  async generate(request: PictureRequest): Promise<PictureResult> {
    const model = request.model ?? this.defaultModel();
    checkReferences(this.context, 'bfl', model, 4, request.refs);
    const key = await this.context.key(this.descriptor);
    const size = bflSize(request.size);
    const refs = request.refs ?? [];
    const jobs = Array.from({ length: pictureCount(request) }, async (_, index) => {
      const body: Record<string, unknown> = { prompt: request.prompt, width: size.width, height: size.height, output_format: 'png' };
      const seed = request.seed === undefined ? undefined : request.seed + index;
      if (seed !== undefined) body.seed = seed;
      refs.forEach((ref, at) => (body[at === 0 ? 'input_image' : `input_image_${at + 1}`] = base64(ref.data)));
      const submitted = await this.post<{ polling_url?: unknown }>(`https://api.bfl.ai/v1/${model}`, { 'x-key': key }, body, request, 1);
      if (typeof submitted.polling_url !== 'string') throw this.ended('malformed', 'the submit answer had no polling_url');
      const pollUrl = checkProviderAddress(this.context, this.descriptor, submitted.polling_url, ['bfl.ai']);
      // A task that ended badly ends the polling with its error, so that the poller does not retry it.
      const ending = await pollJob<string | ProviderError>(
        this.context,
        this.descriptor,
        async () => {
          const state = await this.get<{ status?: string; result?: { sample?: unknown } }>(pollUrl, { 'x-key': key }, request.signal);
          const status = state.status ?? '';
          if (status === 'Ready') {
            const sample = state.result?.sample;
            return { done: true, value: typeof sample === 'string' ? sample : this.ended('malformed', 'Ready without a sample URL') };
          }
          const ended = `the task ended "${status}"`;
          if (BFL_REFUSED.includes(status)) return { done: true, value: this.ended('refused', ended) };
          if (BFL_UNAVAILABLE.includes(status)) return { done: true, value: this.ended('unavailable', ended) };
          if (status === 'Task not found') return { done: true, value: this.ended('malformed', ended) };
          return { done: false, status };
        },
        { ...FAST_POLL, signal: request.signal },
      );
      if (ending instanceof ProviderError) throw ending;
      const sample = ending;
      const picture = await downloadPicture(this.context, this.descriptor, sample, request.signal);
      const usage: Usage = { requests: 1, images: 1, megapixels: megapixelsOf(size) };
      return recordPictures(this.context, this, request, model, [seed === undefined ? picture : { ...picture, seed }], usage, { images: 1 });
    });
    return mergePictures(await Promise.all(jobs), 'bfl', model);
  }
}

const REPLICATE_RATIOS = ['1:1', '16:9', '21:9', '3:2', '2:3', '4:5', '5:4', '3:4', '4:3', '9:16', '9:21'];
const FINAL = ['succeeded', 'failed', 'canceled', 'aborted'];

interface Prediction {
  status?: string;
  error?: unknown;
  output?: unknown;
  urls?: { get?: unknown };
}

export class ReplicatePictures extends JobPictures {
  readonly descriptor = providerDescriptor('replicate');
  protected readonly table = REPLICATE_PRICES;

  defaultModel(): string {
    return 'black-forest-labs/flux-schnell';
  }

  async generate(request: PictureRequest): Promise<PictureResult> {
    const model = request.model ?? this.defaultModel();
    checkReferences(this.context, 'replicate', model, 0, request.refs);
    const key = await this.context.key(this.descriptor);
    const pictures = Math.min(4, pictureCount(request));
    const input: Record<string, unknown> = {
      prompt: request.prompt,
      aspect_ratio: nearestAspect(request.size, REPLICATE_RATIOS),
      num_outputs: pictures,
      num_inference_steps: 4,
      output_format: 'png',
      megapixels: '1',
    };
    if (request.seed !== undefined) input.seed = request.seed;
    const auth = { authorization: `Bearer ${key}` };
    let prediction = await this.post<Prediction>(
      `https://api.replicate.com/v1/models/${model}/predictions`,
      { ...auth, prefer: 'wait=60' },
      { input },
      request,
      pictures,
    );
    if (!FINAL.includes(prediction.status ?? '')) {
      if (typeof prediction.urls?.get !== 'string') throw this.ended('malformed', 'the prediction had no urls.get');
      const pollUrl = checkProviderAddress(this.context, this.descriptor, prediction.urls.get, ['api.replicate.com']);
      prediction = await pollJob<Prediction>(
        this.context,
        this.descriptor,
        async () => {
          const state = await this.get<Prediction>(pollUrl, auth, request.signal);
          return FINAL.includes(state.status ?? '') ? { done: true, value: state } : { done: false, status: state.status };
        },
        { signal: request.signal },
      );
    }
    const status = prediction.status ?? '';
    if (status !== 'succeeded') {
      const error = typeof prediction.error === 'string' && prediction.error !== '' ? prediction.error : status;
      const kind: ProviderErrorKind = status === 'canceled' ? 'cancelled' : /nsfw/i.test(error) ? 'refused' : 'unavailable';
      throw this.ended(kind, `the prediction ${status}: ${error}`);
    }
    const output = typeof prediction.output === 'string' ? [prediction.output] : Array.isArray(prediction.output) ? prediction.output : [];
    const addresses = output.filter((item): item is string => typeof item === 'string');
    if (addresses.length === 0) throw this.ended('malformed', 'the prediction succeeded with no output');
    const images = [];
    for (const address of addresses) images.push(await downloadPicture(this.context, this.descriptor, address, request.signal));
    const usage: Usage = { requests: 1, images: images.length, megapixels: images.length };
    return recordPictures(this.context, this, request, model, images, usage, { images: pictures });
  }
}

interface FalQueued {
  status_url?: unknown;
  response_url?: unknown;
}

export class FalPictures extends JobPictures {
  readonly descriptor = providerDescriptor('fal');
  protected readonly table = FAL_PRICES;

  defaultModel(): string {
    return 'fal-ai/flux/schnell';
  }

  async generate(request: PictureRequest): Promise<PictureResult> {
    const model = request.model ?? this.defaultModel();
    checkReferences(this.context, 'fal', model, 0, request.refs);
    const key = await this.context.key(this.descriptor);
    const count = pictureCount(request);
    const auth = { authorization: `Key ${key}` };
    const body: Record<string, unknown> = {
      prompt: request.prompt,
      image_size: { width: request.size.width, height: request.size.height },
      num_inference_steps: 4,
      num_images: count,
      enable_safety_checker: true,
      output_format: 'png',
    };
    if (request.seed !== undefined) body.seed = request.seed;
    const queued = await this.post<FalQueued>(`https://queue.fal.run/${model}`, auth, body, request, count);
    if (typeof queued.status_url !== 'string' || typeof queued.response_url !== 'string') {
      throw this.ended('malformed', 'the queue answer had no status_url');
    }
    const statusUrl = checkProviderAddress(this.context, this.descriptor, queued.status_url, ['fal.run']);
    const responseUrl = checkProviderAddress(this.context, this.descriptor, queued.response_url, ['fal.run']);
    await pollJob<true>(
      this.context,
      this.descriptor,
      async () => {
        const state = await this.get<{ status?: string; queue_position?: unknown }>(statusUrl, auth, request.signal);
        if (state.status === 'COMPLETED') return { done: true, value: true };
        const position = typeof state.queue_position === 'number' ? `, position ${state.queue_position}` : '';
        return { done: false, status: `${state.status ?? ''}${position}` };
      },
      { ...FAST_POLL, signal: request.signal },
    );
    const result = await this.get<{ images?: { url?: unknown }[]; seed?: unknown; has_nsfw_concepts?: unknown }>(responseUrl, auth, request.signal);
    const nsfw = result.has_nsfw_concepts;
    if (Array.isArray(nsfw) && nsfw.length > 0 && nsfw.every((flag) => flag === true)) {
      throw this.ended('refused', 'the safety checker blanked every image');
    }
    const addresses = (Array.isArray(result.images) ? result.images : []).map((image) => image?.url).filter((url): url is string => typeof url === 'string');
    if (addresses.length === 0) throw this.ended('malformed', 'the result had no images');
    const seed = typeof result.seed === 'number' ? result.seed : undefined;
    const images = [];
    for (const address of addresses) {
      const picture = await downloadPicture(this.context, this.descriptor, address, request.signal);
      images.push(seed === undefined ? picture : { ...picture, seed });
    }
    const usage: Usage = { requests: 1, images: images.length, megapixels: megapixelsOf(request.size) * images.length };
    return recordPictures(this.context, this, request, model, images, usage, { images: count });
  }
}
