// The picture adapters' shared shape and operations (reference check, nearest aspect, downloads, merging),
// and the adapters that answer with the picture in one call: Gemini, Cloudflare Workers AI and OpenAI.

import { providerDescriptor, type Capability, type ProviderDescriptor } from '../../../model/providers/catalogue';
import type { Amounts } from '../../../model/providers/ceilings';
import { ProviderError } from '../../../model/providers/errors';
import {
  CLOUDFLARE_PRICES, cloudflareNeurons, GEMINI_PICTURE_DEFAULT, openAiPicturePrice,
} from '../../../model/providers/mediaPrices';
import { lookUpPrice, type PriceAnswer, type Usage } from '../../../model/providers/pricing';
import { base64 } from '../adapters/common';
import { GeminiAdapter } from '../adapters/gemini';
import { PROFILES } from '../adapters/openaiCompatible';
import type { ProviderContext, UsageMeter } from '../context';
import { checkProviderAddress, JSON_CAP } from '../http';
import { addUsage } from '../jsonCall';

export interface PictureSize {
  width: number;
  height: number;
}

export interface ReferencePicture {
  data: Uint8Array;
  mimeType: string;
}

export interface PictureRequest {
  prompt: string;
  size: PictureSize;
  count?: number;
  seed?: number;
  refs?: ReferencePicture[];
  model?: string;
  signal?: AbortSignal;
  stage?: string;
  meter?: UsageMeter;
}

export interface Picture {
  data: Uint8Array;
  mimeType: string;
  seed?: number;
}

export interface PictureResult {
  images: Picture[];
  provider: string;
  model: string;
  usage: Usage;
  usd: number;
}

export interface PictureAdapter {
  readonly descriptor: ProviderDescriptor;
  defaultModel(capability: Capability): string;
  price(capability: Capability, model: string, usage: Usage): PriceAnswer;
  referenceLimit(model: string): number;
  generate(request: PictureRequest): Promise<PictureResult>;
}

export const megapixelsOf = (size: PictureSize) => (size.width * size.height) / 1000000;

export function checkReferences(context: ProviderContext, provider: string, model: string, limit: number, refs: readonly unknown[] = []): void {
  if (refs.length <= limit) return;
  const text = limit === 0 ? `${model} takes no reference images` : `${model} takes at most ${limit} reference images; this request has ${refs.length}`;
  throw context.error(provider, 'bad-request', text);
}

/** The ratio "a:b" of the list nearest to width/height by logarithm; the first of equals wins. */
export function nearestAspect(size: PictureSize, ratios: readonly string[]): string {
  const wanted = Math.log(size.width / size.height);
  let best = '1:1';
  let distance = Infinity;
  for (const ratio of ratios) {
    const [a, b] = ratio.split(':').map(Number);
    const d = Math.abs(Math.log(a / b) - wanted);
    if (d < distance) [best, distance] = [ratio, d];
  }
  return best;
}

export function sniffImageType(bytes: Uint8Array): string {
  if (bytes[0] === 137 && bytes[1] === 80) return 'image/png';
  if (bytes[0] === 255 && bytes[1] === 216) return 'image/jpeg';
  return 'image/webp';
}

export function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Downloads a picture from an address a provider gave. */
export async function downloadPicture(
  context: ProviderContext,
  descriptor: ProviderDescriptor,
  address: string,
  signal?: AbortSignal,
  headers: Record<string, string> = {},
): Promise<Omit<Picture, 'seed'>> {
  const url = checkProviderAddress(context, descriptor, address);
  const answer = await context.http.send(descriptor.id, { url, method: 'GET', headers, signal });
  if (answer.bytes.length === 0) throw context.error(descriptor.id, 'malformed', 'the image download was empty');
  const type = answer.headers.get('content-type')?.split(';')[0].trim();
  return { data: answer.bytes, mimeType: type || sniffImageType(answer.bytes) };
}

/** Records one call's pictures and gives its share of the result. */
export function recordPictures(
  context: ProviderContext,
  adapter: PictureAdapter,
  request: PictureRequest,
  model: string,
  images: Picture[],
  usage: Usage,
  counted: Amounts,
): PictureResult {
  const record = context.record(adapter, 'image', model, usage, { stage: request.stage, meter: request.meter, counted });
  return { images, provider: adapter.descriptor.id, model, usage, usd: record.usd };
}

export function mergePictures(parts: readonly PictureResult[], provider: string, model: string): PictureResult {
  return {
    images: parts.flatMap((p) => p.images),
    provider,
    model,
    usage: parts.reduce((total, p) => addUsage(total, p.usage), {} as Usage),
    usd: parts.reduce((sum, p) => sum + p.usd, 0),
  };
}

export const pictureCount = (request: PictureRequest) => Math.max(1, Math.floor(request.count ?? 1));

async function oneByOne(count: number, make: (index: number) => Promise<PictureResult>): Promise<PictureResult[]> {
  const parts: PictureResult[] = [];
  for (let index = 0; index < count; index++) parts.push(await make(index));
  return parts;
}

const GEMINI_CLASSES = [
  ['512', 512],
  ['1K', 1024],
  ['2K', 2048],
  ['4K', 4096],
] as const;
const GEMINI_RATIOS = ['1:1', '1:4', '4:1', '1:8', '8:1', '2:3', '3:2', '3:4', '4:3', '4:5', '5:4', '9:16', '16:9', '21:9'];

export function geminiSizeClass(size: PictureSize): { name: string; edge: number } {
  const side = Math.max(size.width, size.height);
  const found = GEMINI_CLASSES.find(([, edge]) => edge >= side) ?? GEMINI_CLASSES[3];
  return { name: found[0], edge: found[1] };
}

export class GeminiPictures implements PictureAdapter {
  readonly descriptor = providerDescriptor('gemini');
  private readonly gemini: GeminiAdapter;

  constructor(private readonly context: ProviderContext) {
    this.gemini = new GeminiAdapter(context);
  }

  defaultModel(): string {
    return GEMINI_PICTURE_DEFAULT;
  }

  price(capability: Capability, model: string, usage: Usage): PriceAnswer {
    return this.gemini.price(capability, model, usage);
  }

  referenceLimit(model: string): number {
    return model.trim().toLowerCase() === GEMINI_PICTURE_DEFAULT ? 14 : 0;
  }

  async generate(request: PictureRequest): Promise<PictureResult> {
    const model = request.model ?? this.defaultModel();
    checkReferences(this.context, 'gemini', model, this.referenceLimit(model), request.refs);
    const sizeClass = geminiSizeClass(request.size);
    const imageConfig = { aspectRatio: nearestAspect(request.size, GEMINI_RATIOS), imageSize: sizeClass.name };
    const config: Record<string, unknown> = { responseModalities: ['IMAGE'], imageConfig };
    if (request.seed !== undefined) config.seed = request.seed;
    const parts = [...(request.refs ?? []).map((ref) => ({ inlineData: { mimeType: ref.mimeType, data: base64(ref.data) } })), { text: request.prompt }];
    const body = { contents: [{ role: 'user', parts }], generationConfig: config };
    const results = await oneByOne(pictureCount(request), async () => {
      const { reading } = await this.gemini.generate(model, 'image', body, request.signal, { images: 1 });
      const finish = reading.finish || 'no finish reason';
      if (reading.refused) throw this.context.error('gemini', 'refused', `${model} declined to draw this prompt (${finish})`);
      const inline = reading.inline.find((part) => part.mimeType.startsWith('image/')) ?? reading.inline[0];
      if (!inline) throw this.context.error('gemini', 'malformed', `${model} returned no image (${finish})`);
      const usage: Usage = { ...reading.usage, requests: 1, images: 1, megapixels: (sizeClass.edge * sizeClass.edge) / 1000000 };
      return recordPictures(this.context, this, request, model, [{ data: fromBase64(inline.data), mimeType: inline.mimeType }], usage, { images: 1 });
    });
    return mergePictures(results, 'gemini', model);
  }
}

export const CLOUDFLARE_MODEL = '@cf/black-forest-labs/flux-1-schnell';
const CLOUDFLARE_STEPS = 4;
export const CLOUDFLARE_NEURONS = cloudflareNeurons(1024, 1024, CLOUDFLARE_STEPS);

const nextUtcMidnight = (now: number) => {
  const day = new Date(now);
  return Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate() + 1);
};

export class CloudflarePictures implements PictureAdapter {
  readonly descriptor = providerDescriptor('cloudflare');

  /** `accountId` is the connection's normalised setting. */
  constructor(
    private readonly context: ProviderContext,
    private readonly accountId: string,
  ) {}

  defaultModel(): string {
    return CLOUDFLARE_MODEL;
  }

  price(_capability: Capability, model: string, usage: Usage): PriceAnswer {
    return lookUpPrice(CLOUDFLARE_PRICES, model, usage, this.context.clock.now());
  }

  referenceLimit(): number {
    return 0;
  }

  async generate(request: PictureRequest): Promise<PictureResult> {
    const model = request.model ?? CLOUDFLARE_MODEL;
    const context = this.context;
    checkReferences(context, 'cloudflare', model, 0, request.refs);
    const key = await context.key(this.descriptor);
    const amounts: Amounts = { images: 1, neurons: CLOUDFLARE_NEURONS };
    const results = await oneByOne(pictureCount(request), async () => {
      const answer = await context.call(this.descriptor, 'image', amounts, request.signal, async () => {
        const raw = await context.http.raw('cloudflare', {
          url: `https://api.cloudflare.com/client/v4/accounts/${encodeURIComponent(this.accountId)}/ai/run/${model}`,
          method: 'POST',
          headers: { 'content-type': 'application/json', authorization: `Bearer ${key}` },
          body: JSON.stringify({ prompt: request.prompt, steps: CLOUDFLARE_STEPS }),
          signal: request.signal,
          maxBytes: JSON_CAP,
        });
        if (raw.status >= 200 && raw.status <= 299) return context.http.parse<{ result?: { image?: unknown } }>('cloudflare', raw);
        throw this.failure(raw.status, new TextDecoder().decode(raw.bytes)) ?? context.http.fromResponse('cloudflare', raw);
      });
      const image = answer.result?.image;
      if (typeof image !== 'string' || image === '') throw context.error('cloudflare', 'malformed', 'the answer had no image');
      const data = fromBase64(image);
      const usage: Usage = { requests: 1, images: 1, megapixels: (1024 * 1024) / 1000000, neurons: CLOUDFLARE_NEURONS };
      return recordPictures(context, this, request, model, [{ data, mimeType: sniffImageType(data) }], usage, amounts);
    });
    return mergePictures(results, 'cloudflare', model);
  }

  private failure(status: number, body: string): ProviderError | null {
    if (/"code"\s*:\s*3036\b/.test(body)) {
      const now = this.context.clock.now();
      return this.context.error('cloudflare', 'rate-limited', 'the free 10,000 neurons for today are used up', {
        status,
        retryAfterMs: nextUtcMidnight(now) - now,
      });
    }
    if (/"code"\s*:\s*5035\b/.test(body)) return this.context.error('cloudflare', 'billing', 'this needs the Workers Paid plan', { status });
    return null;
  }
}

interface ImageProfile {
  defaultModel: string;
  quality: string;
  sizes: readonly PictureSize[];
}

export const IMAGE_PROFILES: Record<string, ImageProfile> = {
  openai: {
    defaultModel: 'gpt-image-2',
    quality: 'medium',
    sizes: [
      { width: 1024, height: 1024 },
      { width: 1536, height: 1024 },
      { width: 1024, height: 1536 },
    ],
  },
};
const OPENAI_PICTURE_CAP = 33554432;

export function nearestListedSize(size: PictureSize, sizes: readonly PictureSize[]): PictureSize {
  const wanted = Math.log(size.width / size.height);
  return sizes.reduce((best, s) => (Math.abs(Math.log(s.width / s.height) - wanted) < Math.abs(Math.log(best.width / best.height) - wanted) ? s : best));
}

export class OpenAiPictures implements PictureAdapter {
  readonly descriptor: ProviderDescriptor;
  private readonly profile: ImageProfile | undefined;

  constructor(
    private readonly context: ProviderContext,
    private readonly id = 'openai',
  ) {
    this.descriptor = providerDescriptor(id);
    this.profile = IMAGE_PROFILES[id];
  }

  defaultModel(): string {
    return this.profile?.defaultModel ?? '';
  }

  price(_capability: Capability, model: string, usage: Usage): PriceAnswer {
    return openAiPicturePrice(model, usage);
  }

  referenceLimit(): number {
    return 0;
  }

  async generate(request: PictureRequest): Promise<PictureResult> {
    const context = this.context;
    const profile = this.profile;
    if (!profile) throw context.error(this.id, 'bad-request', `${this.descriptor.title} does not make pictures here`);
    const model = request.model ?? profile.defaultModel;
    checkReferences(context, this.id, model, 0, request.refs);
    const size = nearestListedSize(request.size, profile.sizes);
    const key = await context.key(this.descriptor);
    const body = JSON.stringify({ model, prompt: request.prompt, n: 1, size: `${size.width}x${size.height}`, quality: profile.quality, output_format: 'png' });
    const results = await oneByOne(pictureCount(request), async () => {
      const answer = await context.call(this.descriptor, 'image', { images: 1 }, request.signal, () =>
        context.http.json<{ data?: { b64_json?: unknown }[] }>(this.id, {
          url: `${PROFILES[this.id].baseUrl}/images/generations`,
          method: 'POST',
          headers: { 'content-type': 'application/json', authorization: `Bearer ${key}` },
          body,
          signal: request.signal,
          maxBytes: OPENAI_PICTURE_CAP,
        }),
      );
      const b64 = Array.isArray(answer.data) ? answer.data[0]?.b64_json : undefined;
      if (typeof b64 !== 'string' || b64 === '') throw context.error(this.id, 'malformed', `${model} returned no picture`);
      const usage: Usage = { requests: 1, images: 1, megapixels: megapixelsOf(size) };
      return recordPictures(context, this, request, model, [{ data: fromBase64(b64), mimeType: 'image/png' }], usage, { images: 1 });
    });
    return mergePictures(results, this.id, model);
  }
}
