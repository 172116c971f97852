// The provider services the page knows: what each can do, how it is reached, and its rate ceilings.

export type Capability = 'llm' | 'image' | 'stock' | 'tts' | 'asr';
export type Connection = 'free-tier' | 'paid-key' | 'local';
export type CeilingUnit = 'requests' | 'tokens' | 'images' | 'characters' | 'audio-seconds' | 'neurons';

export const MINUTE_MS = 60000;
export const HOUR_MS = 3600000;
export const DAY_MS = 86400000;
export const MONTH_MS = 30 * DAY_MS;

export interface CeilingWindow {
  unit: CeilingUnit;
  limit: number;
  windowMs: number;
  capability?: Capability;
}

export interface Ceilings {
  windows: CeilingWindow[];
  concurrency?: number;
  perRequest?: Partial<Record<CeilingUnit, number>>;
  published: boolean;
  source: string;
}

export interface ProviderDescriptor {
  id: string;
  title: string;
  connection: Connection;
  capabilities: Capability[];
  keyAccount: string | null;
  keyUrl?: string;
  ceilings: Ceilings;
  note?: string;
}

const w = (unit: CeilingUnit, limit: number, windowMs: number, capability?: Capability): CeilingWindow =>
  capability ? { unit, limit, windowMs, capability } : { unit, limit, windowMs };

const LOCAL_NOTE = 'Runs on this computer: slower, simpler plans than a cloud model.';

interface Row {
  id: string;
  title: string;
  connection: Connection;
  capabilities: Capability[];
  keyUrl?: string;
  windows?: CeilingWindow[];
  concurrency?: number;
  perRequest?: Partial<Record<CeilingUnit, number>>;
  published: boolean;
  source: string;
  note?: string;
}

const ROWS: Row[] = [
  {
    id: 'gemini', title: 'Google Gemini', connection: 'free-tier', capabilities: ['llm', 'image', 'tts', 'asr'],
    keyUrl: 'https://aistudio.google.com/apikey', concurrency: 2, published: false,
    source: 'AI Studio does not publish free-tier limits per key',
    note: 'A Google AI Pro subscription does not add API quota: use an AI Studio API key.',
  },
  {
    id: 'groq', title: 'Groq', connection: 'free-tier', capabilities: ['llm', 'asr'], keyUrl: 'https://console.groq.com/keys',
    windows: [
      w('requests', 30, MINUTE_MS, 'llm'), w('requests', 1000, DAY_MS, 'llm'), w('tokens', 8000, MINUTE_MS, 'llm'),
      w('tokens', 200000, DAY_MS, 'llm'), w('requests', 20, MINUTE_MS, 'asr'), w('requests', 2000, DAY_MS, 'asr'),
      w('audio-seconds', 7200, HOUR_MS, 'asr'), w('audio-seconds', 28800, DAY_MS, 'asr'),
    ],
    published: true, source: 'Groq free plan rate limits',
  },
  {
    id: 'openrouter', title: 'OpenRouter', connection: 'free-tier', capabilities: ['llm'],
    keyUrl: 'https://openrouter.ai/settings/keys', windows: [w('requests', 20, MINUTE_MS), w('requests', 50, DAY_MS)],
    published: true, source: 'OpenRouter free model limits',
    note: 'Free models are capped at 50 requests a day until the account has bought $10 of credit once.',
  },
  {
    id: 'mistral', title: 'Mistral', connection: 'free-tier', capabilities: ['llm'], keyUrl: 'https://console.mistral.ai/api-keys',
    windows: [w('requests', 2, MINUTE_MS), w('tokens', 1000000000, MONTH_MS)], published: true,
    source: 'Mistral Experiment tier limits',
    note: 'On the free Experiment tier Mistral may use the requests for training.',
  },
  {
    id: 'cloudflare', title: 'Cloudflare Workers AI', connection: 'free-tier', capabilities: ['image'],
    keyUrl: 'https://dash.cloudflare.com/profile/api-tokens',
    windows: [w('neurons', 10000, DAY_MS), w('requests', 720, MINUTE_MS)], concurrency: 2, published: true,
    source: 'Workers AI free allocation',
    note: 'The free allowance is 10,000 neurons a day, about 170 pictures at 1024 px; beyond it Workers AI needs the Workers Paid plan.',
  },
  {
    id: 'pexels', title: 'Pexels', connection: 'free-tier', capabilities: ['stock'], keyUrl: 'https://www.pexels.com/api/new/',
    windows: [w('requests', 200, HOUR_MS), w('requests', 20000, MONTH_MS)], concurrency: 8, published: true,
    source: 'Pexels API default limits', note: 'Pexels asks for visible credit to the photographer and to Pexels.',
  },
  {
    id: 'pixabay', title: 'Pixabay', connection: 'free-tier', capabilities: ['stock'], keyUrl: 'https://pixabay.com/api/docs/',
    windows: [w('requests', 100, MINUTE_MS)], concurrency: 2, published: true, source: 'Pixabay API rate limit',
    note: "Pixabay's licence does not require credit, though it is appreciated. No redistribution as a standalone library.",
  },
  {
    id: 'azure-speech', title: 'Azure Speech', connection: 'free-tier', capabilities: ['tts'],
    keyUrl: 'https://portal.azure.com/#create/Microsoft.CognitiveServicesSpeechServices',
    windows: [w('requests', 20, MINUTE_MS), w('characters', 500000, MONTH_MS)], perRequest: { characters: 3000 },
    published: true, source: 'Azure Speech F0 tier quotas',
    note: 'Choose the free F0 pricing tier when creating the Speech resource, and note its region.',
  },
  {
    id: 'deepseek', title: 'DeepSeek', connection: 'paid-key', capabilities: ['llm'], keyUrl: 'https://platform.deepseek.com/api_keys',
    concurrency: 4, published: false, source: 'DeepSeek sets no fixed rate limit',
    note: 'Prepaid top-up by card or PayPal; some Pakistani cards are declined for foreign payments.',
  },
  {
    id: 'openai', title: 'OpenAI', connection: 'paid-key', capabilities: ['llm', 'image', 'asr'],
    keyUrl: 'https://platform.openai.com/api-keys', concurrency: 4, published: false, source: 'OpenAI limits depend on the usage tier',
    note: 'A ChatGPT Plus subscription does not include API access: the account needs a prepaid API key.',
  },
  {
    id: 'anthropic', title: 'Anthropic Claude', connection: 'paid-key', capabilities: ['llm'],
    keyUrl: 'https://console.anthropic.com/settings/keys', concurrency: 4, published: false,
    source: 'Anthropic limits depend on the usage tier',
    note: 'A Claude Pro subscription does not include API access: the account needs a prepaid API key.',
  },
  {
    id: 'together', title: 'Together AI', connection: 'paid-key', capabilities: ['llm'],
    keyUrl: 'https://api.together.xyz/settings/api-keys', concurrency: 4, published: false,
    source: 'Together limits depend on the account tier',
  },
  {
    id: 'bfl', title: 'Black Forest Labs', connection: 'paid-key', capabilities: ['image'], keyUrl: 'https://dashboard.bfl.ai/keys',
    concurrency: 24, published: true, source: 'BFL API: 24 active tasks',
  },
  {
    id: 'replicate', title: 'Replicate', connection: 'paid-key', capabilities: ['image'],
    keyUrl: 'https://replicate.com/account/api-tokens', windows: [w('requests', 600, MINUTE_MS)], concurrency: 4,
    published: true, source: 'Replicate prediction rate limit',
  },
  {
    id: 'fal', title: 'fal', connection: 'paid-key', capabilities: ['image'], keyUrl: 'https://fal.ai/dashboard/keys',
    concurrency: 2, published: false, source: 'fal limits depend on the account',
  },
  {
    id: 'elevenlabs', title: 'ElevenLabs', connection: 'paid-key', capabilities: ['tts'],
    keyUrl: 'https://elevenlabs.io/app/settings/api-keys', concurrency: 2, published: false,
    source: 'ElevenLabs concurrency depends on the plan',
    note: 'The free plan has no commercial licence and needs attribution, so Durira treats ElevenLabs as a paid key.',
  },
  {
    id: 'ollama', title: 'Ollama', connection: 'local', capabilities: ['llm'], concurrency: 1, published: true,
    source: 'one model at a time on this computer', note: LOCAL_NOTE,
  },
  {
    id: 'llamacpp', title: 'llama.cpp', connection: 'local', capabilities: ['llm'], concurrency: 1, published: true,
    source: 'one model at a time on this computer', note: LOCAL_NOTE,
  },
];

export const PROVIDERS: readonly ProviderDescriptor[] = ROWS.map((row) => {
  const ceilings: Ceilings = { windows: row.windows ?? [], published: row.published, source: row.source };
  if (row.concurrency !== undefined) ceilings.concurrency = row.concurrency;
  if (row.perRequest) ceilings.perRequest = row.perRequest;
  const descriptor: ProviderDescriptor = {
    id: row.id,
    title: row.title,
    connection: row.connection,
    capabilities: row.capabilities,
    keyAccount: row.connection === 'local' ? null : row.id,
    ceilings,
  };
  if (row.keyUrl) descriptor.keyUrl = row.keyUrl;
  if (row.note) descriptor.note = row.note;
  return descriptor;
});

export function providerDescriptor(id: string): ProviderDescriptor {
  const found = PROVIDERS.find((p) => p.id === id);
  if (!found) throw new Error(`no provider named ${id}`);
  return found;
}
