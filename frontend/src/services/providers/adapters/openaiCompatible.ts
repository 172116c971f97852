// The chat-completions adapter, driven by a profile per provider: DeepSeek, Groq, OpenRouter,
// Mistral, Together AI, OpenAI and the two local servers.

import { MINUTE_MS, providerDescriptor, type Capability, type ProviderDescriptor } from '../../../model/providers/catalogue';
import { deepSeekPrice, LOCAL_PRICE, lookUpPrice, type PriceAnswer, type PriceTable, type Usage } from '../../../model/providers/pricing';
import { outputCap } from '../../../model/providers/replies';
import {
  DEEPSEEK_PRICES, GROQ_PRICES, MISTRAL_PRICES, OPENAI_TEXT_PRICES, OPENROUTER_PRICES, TOGETHER_PRICES, openRouterPrice,
} from '../../../model/providers/textPrices';
import type { ProviderContext } from '../context';
import {
  completeJson, DEFAULT_ANSWER_TOKENS, effortOf, logTruncated, sendWithHints, type Body, type CallOutcome, type Hint, type TextRequest, type TextResult,
} from '../jsonCall';
import { base64, levelOf, memberHint, startsWithAny, type TextAdapter } from './common';

export type JsonMode = 'json_schema' | 'json_object';

export interface OpenAiProfile {
  baseUrl: string;
  headers: Record<string, string>;
  descriptor: ProviderDescriptor;
  llm: {
    defaultModel: string;
    prices: PriceTable;
    jsonMode: JsonMode;
    maxTokensField: 'max_tokens' | 'max_completion_tokens';
    reasoningPrefixes: string[];
    noTemperaturePrefixes: string[];
    price?: (model: string, usage: Usage, now: number) => PriceAnswer;
    extraBody?: Body;
  };
}

const profile = (id: string, baseUrl: string, llm: Omit<OpenAiProfile['llm'], 'noTemperaturePrefixes'> & { noTemperaturePrefixes?: string[] }, headers: Record<string, string> = {}): OpenAiProfile => ({
  baseUrl,
  headers,
  descriptor: providerDescriptor(id),
  llm: { noTemperaturePrefixes: [], ...llm },
});

export const PROFILES: Record<string, OpenAiProfile> = {
  deepseek: profile('deepseek', 'https://api.deepseek.com', {
    defaultModel: 'deepseek-flash', prices: DEEPSEEK_PRICES, jsonMode: 'json_object', maxTokensField: 'max_tokens',
    reasoningPrefixes: ['deepseek-reasoner'], noTemperaturePrefixes: ['deepseek-reasoner'],
    price: (model, usage, now) => deepSeekPrice(DEEPSEEK_PRICES, model, usage, now),
  }),
  groq: profile('groq', 'https://api.groq.com/openai/v1', {
    defaultModel: 'openai/gpt-oss-120b', prices: GROQ_PRICES, jsonMode: 'json_schema', maxTokensField: 'max_completion_tokens',
    reasoningPrefixes: ['openai/gpt-oss', 'qwen/qwen3'],
  }),
  openrouter: profile('openrouter', 'https://openrouter.ai/api/v1', {
    defaultModel: 'openai/gpt-oss-120b:free', prices: OPENROUTER_PRICES, jsonMode: 'json_schema', maxTokensField: 'max_tokens',
    reasoningPrefixes: ['openai/gpt-oss', 'deepseek/deepseek-r1'], price: openRouterPrice,
  }, { 'X-Title': 'Durira' }),
  mistral: profile('mistral', 'https://api.mistral.ai/v1', {
    defaultModel: 'mistral-small-latest', prices: MISTRAL_PRICES, jsonMode: 'json_schema', maxTokensField: 'max_tokens',
    reasoningPrefixes: ['magistral'],
  }),
  together: profile('together', 'https://api.together.xyz/v1', {
    defaultModel: 'openai/gpt-oss-120b', prices: TOGETHER_PRICES, jsonMode: 'json_schema', maxTokensField: 'max_tokens',
    reasoningPrefixes: ['openai/gpt-oss', 'deepseek-ai/deepseek-r1'],
  }),
  openai: profile('openai', 'https://api.openai.com/v1', {
    defaultModel: 'gpt-5.4-mini', prices: OPENAI_TEXT_PRICES, jsonMode: 'json_schema', maxTokensField: 'max_completion_tokens',
    reasoningPrefixes: ['gpt-5', 'o1', 'o3', 'o4'], noTemperaturePrefixes: ['gpt-5', 'o1', 'o3', 'o4'],
  }),
  ollama: profile('ollama', 'http://localhost:11434/v1', {
    defaultModel: 'qwen3:4b', prices: {}, jsonMode: 'json_schema', maxTokensField: 'max_tokens', reasoningPrefixes: ['qwen3'],
  }),
  llamacpp: profile('llamacpp', 'http://localhost:8080/v1', {
    defaultModel: 'qwen3-4b', prices: {}, jsonMode: 'json_schema', maxTokensField: 'max_tokens', reasoningPrefixes: ['qwen3'],
  }),
};

export const HINTS: readonly Hint[] = [
  memberHint('temperature', /temperature/i),
  memberHint('reasoning_effort', /reasoning[_ ]effort/i),
  {
    name: 'json_schema',
    mentions: /json_schema|response_format|structured/i,
    present: (body) => (body.response_format as { type?: string } | undefined)?.type === 'json_schema',
    drop: (body) => ({ ...body, response_format: { type: 'json_object' } }),
  },
  {
    name: 'json_object',
    mentions: /json_object|response_format/i,
    present: (body) => (body.response_format as { type?: string } | undefined)?.type === 'json_object',
    drop: ({ response_format: _dropped, ...rest }) => rest,
  },
];

export const BUDGET_NOTE = (limit: number) => `the free tier allows ${limit} tokens a minute, prompt included`;
export const JSON_ONLY = 'Reply with JSON only.';

/** "scene plan (draft)" becomes "scene_plan__draft_". */
export function schemaName(name: string | undefined): string {
  return (name ?? 'reply').replace(/[^A-Za-z0-9_-]/g, '_').slice(0, 64);
}

interface ChatReply {
  choices?: { message?: { content?: string | null; refusal?: string | null }; finish_reason?: string | null }[];
  usage?: {
    prompt_tokens?: number;
    completion_tokens?: number;
    prompt_cache_hit_tokens?: number;
    prompt_tokens_details?: { cached_tokens?: number };
  };
  model?: string;
}

export class OpenAiCompatibleAdapter implements TextAdapter {
  readonly descriptor: ProviderDescriptor;

  constructor(
    private readonly context: ProviderContext,
    readonly profile: OpenAiProfile,
  ) {
    this.descriptor = profile.descriptor;
  }

  private get id() {
    return this.descriptor.id;
  }

  defaultModel(_capability: Capability): string {
    return this.profile.llm.defaultModel;
  }

  price(_capability: Capability, model: string, usage: Usage): PriceAnswer {
    if (this.descriptor.connection === 'local') return LOCAL_PRICE;
    const now = this.context.clock.now();
    const { llm } = this.profile;
    return llm.price ? llm.price(model, usage, now) : lookUpPrice(llm.prices, model, usage, now);
  }

  private refused(model: string, hint: string): boolean {
    return this.context.hints.has(this.id, model, hint);
  }

  buildBody(request: TextRequest): Body {
    const { llm } = this.profile;
    const model = request.model ?? llm.defaultModel;
    const reasoning = startsWithAny(model, llm.reasoningPrefixes);
    const effort = reasoning ? effortOf(this.context, this.id, request.effort, 'medium') : undefined;
    let { maxTokens } = outputCap({
      answerTokens: request.maxTokens ?? DEFAULT_ANSWER_TOKENS,
      thinks: reasoning,
      effort,
      canStream: false,
    });
    const minuteTokens = this.descriptor.ceilings.windows.find(
      (w) => w.unit === 'tokens' && w.windowMs <= MINUTE_MS && (!w.capability || w.capability === 'llm'),
    );
    if (minuteTokens) {
      const prompt = Math.ceil((request.system.length + request.user.length) / 3);
      const allowed = Math.max(1024, minuteTokens.limit - prompt);
      if (maxTokens > allowed) {
        this.context.logger('warn', 'LLM_BUDGET_CLAMPED', {
          provider: this.id, model, asked: maxTokens, sent: allowed, note: BUDGET_NOTE(minuteTokens.limit),
        });
        maxTokens = allowed;
      }
    }
    let mode: JsonMode | null = llm.jsonMode;
    if (mode === 'json_schema' && (request.jsonSchema === undefined || this.refused(model, 'json_schema'))) mode = 'json_object';
    if (mode === 'json_object' && this.refused(model, 'json_object')) mode = null;
    let system = request.system;
    if (mode === 'json_object' && !/json/i.test(request.system) && !/json/i.test(request.user)) system += `\n\n${JSON_ONLY}`;
    const images = request.images ?? [];
    const content =
      images.length === 0
        ? request.user
        : [
            ...images.map((png) => ({ type: 'image_url', image_url: { url: `data:image/png;base64,${base64(png)}` } })),
            { type: 'text', text: request.user },
          ];
    const body: Body = {
      model,
      messages: [
        { role: 'system', content: system },
        { role: 'user', content },
      ],
      [llm.maxTokensField]: maxTokens,
      ...llm.extraBody,
    };
    if (request.temperature !== undefined && !startsWithAny(model, llm.noTemperaturePrefixes) && !this.refused(model, 'temperature')) {
      body.temperature = request.temperature;
    }
    if (reasoning && effort !== undefined && !this.refused(model, 'reasoning_effort')) body.reasoning_effort = levelOf(effort);
    if (mode === 'json_schema') {
      body.response_format = {
        type: 'json_schema',
        json_schema: { name: schemaName(request.schemaName), schema: request.jsonSchema, strict: false },
      };
    } else if (mode === 'json_object') {
      body.response_format = { type: 'json_object' };
    }
    return body;
  }

  complete(request: TextRequest): Promise<TextResult> {
    return completeJson(this.context, this.id, request, () => this.callOnce(request));
  }

  private async callOnce(request: TextRequest): Promise<CallOutcome> {
    const context = this.context;
    const body = this.buildBody(request);
    const model = body.model as string;
    const key = await context.key(this.descriptor);
    const headers: Record<string, string> = { 'content-type': 'application/json', ...this.profile.headers };
    if (this.descriptor.keyAccount) headers.authorization = `Bearer ${key}`;
    const sent = await sendWithHints(context, this.id, model, body, HINTS, (current) =>
      context.call(this.descriptor, 'llm', {}, request.signal, () =>
        context.http.json<ChatReply>(this.id, {
          url: `${this.profile.baseUrl}/chat/completions`,
          method: 'POST',
          headers,
          body: JSON.stringify(current),
          signal: request.signal,
        }),
      ),
    );
    const reply = sent.answer;
    const choice = Array.isArray(reply.choices) ? reply.choices[0] : undefined;
    if (!choice) throw context.error(this.id, 'malformed', 'the reply had no choices');
    const text = (typeof choice.message?.content === 'string' ? choice.message.content : '').trim();
    const finish = choice.finish_reason ?? '';
    const usage = chatUsage(reply);
    const record = context.record(this, 'llm', model, usage, { stage: request.stage, meter: request.meter });
    const truncated = finish === 'length';
    if (truncated) logTruncated(context, this.id, model, sent.body[this.profile.llm.maxTokensField] as number);
    return {
      text,
      truncated,
      refused: finish === 'content_filter' || Boolean(choice.message?.refusal),
      model,
      usage,
      usd: record.usd,
      calls: sent.sends,
    };
  }
}

function chatUsage(reply: ChatReply): Usage {
  const prompt = reply.usage?.prompt_tokens ?? 0;
  const cached = reply.usage?.prompt_cache_hit_tokens ?? reply.usage?.prompt_tokens_details?.cached_tokens ?? 0;
  return { requests: 1, inputTokens: Math.max(0, prompt - cached), cacheReadTokens: cached, outputTokens: reply.usage?.completion_tokens ?? 0 };
}

export function openAiCompatible(context: ProviderContext, id: keyof typeof PROFILES | string): OpenAiCompatibleAdapter {
  const found = PROFILES[id];
  if (!found) throw new Error(`no chat-completions profile named ${id}`);
  return new OpenAiCompatibleAdapter(context, found);
}
