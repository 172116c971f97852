// What the Accounts dialog shows of each provider: the kinds of account, the two connection settings
// and how they are written, the capabilities and free-tier limits in words, and the runs it prices.

import type { Capability, CeilingUnit, CeilingWindow, Connection, ProviderDescriptor } from './catalogue';
import { grouped, periodWord } from './ceilings';
import { moneyText, type Estimate, type Usage } from './pricing';

export const ACCOUNT_KINDS: readonly { kind: Connection; label: string; about: string }[] = [
  { kind: 'free-tier', label: 'Free, no card needed', about: 'These need an account, but no card. Each free tier has its own limits, on its card.' },
  {
    kind: 'paid-key',
    label: 'Paid keys',
    about: 'These bill you directly, by card or prepaid credit. A ChatGPT Plus, Claude Pro or Google AI Pro subscription is not an API key.',
  },
  { kind: 'local', label: 'No account: on this computer', about: 'These need no account: they run on this computer, slower and simpler than a cloud model.' },
];

export type SettingName = 'accountId' | 'region';

export interface ConnectionSetting {
  name: SettingName;
  provider: string;
  label: string;
  words: string;
  hint: string;
  placeholder: string;
  broken: string;
  normalise: (typed: string) => string;
  valid: (value: string) => boolean;
}

export const CONNECTION_SETTINGS: readonly ConnectionSetting[] = [
  {
    name: 'accountId',
    provider: 'cloudflare',
    label: 'Account ID',
    words: 'account ID',
    hint: 'On the home page of your Cloudflare dashboard, and in its address.',
    placeholder: '0123456789abcdef0123456789abcdef',
    broken: 'An account ID is 32 characters: the digits 0 to 9 and the letters a to f.',
    normalise: (typed) => typed.trim().toLowerCase(),
    valid: (value) => /^[0-9a-f]{32}$/.test(value),
  },
  {
    name: 'region',
    provider: 'azure-speech',
    label: 'Region',
    words: 'region',
    hint: 'The region you chose for the Speech resource, as Azure writes it.',
    placeholder: 'eastus',
    broken: 'Write the region as Azure does: eastus, westeurope or centralindia.',
    normalise: (typed) => typed.trim().toLowerCase().replace(/\s+/g, ''),
    valid: (value) => /^[a-z][a-z0-9-]{2,39}$/.test(value),
  },
];

export const settingsOf = (provider: string) => CONNECTION_SETTINGS.filter((s) => s.provider === provider);

/** "durira:cloudflare-account-id". */
export function settingStorageKey(setting: Pick<ConnectionSetting, 'provider' | 'name'>): string {
  return `durira:${setting.provider}-${setting.name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`;
}

export type ConnectionSettings = Partial<Record<SettingName, string>>;

/** The settings a provider needs, normalised, or the first one that is missing or broken. */
export function readSettings(provider: string, typed: ConnectionSettings): { values: ConnectionSettings; missing?: ConnectionSetting } {
  const values: ConnectionSettings = {};
  for (const setting of settingsOf(provider)) {
    const value = setting.normalise(typed[setting.name] ?? '');
    if (!setting.valid(value)) return { values, missing: setting };
    values[setting.name] = value;
  }
  return { values };
}

const CAPABILITY_WORDS: Record<Capability, string> = { llm: 'writing', image: 'pictures', stock: 'stock video', tts: 'voices', asr: 'captions' };
const CAPABILITY_ORDER: readonly Capability[] = ['llm', 'image', 'stock', 'tts', 'asr'];

export const joinedWithAnd = (words: readonly string[]) =>
  words.length <= 1 ? (words[0] ?? '') : `${words.slice(0, -1).join(', ')} and ${words[words.length - 1]}`;

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** "Writing, pictures, voices and captions". */
export function capabilityWords(descriptor: ProviderDescriptor): string {
  return capitalised(joinedWithAnd(CAPABILITY_ORDER.filter((c) => descriptor.capabilities.includes(c)).map((c) => CAPABILITY_WORDS[c])));
}

const LIMIT_UNITS: Record<CeilingUnit, string> = {
  requests: 'requests',
  tokens: 'tokens',
  images: 'pictures',
  characters: 'characters',
  'audio-seconds': 'of audio',
  neurons: 'neurons',
};
const PERIODS = { minute: 'a minute', hour: 'an hour', day: 'a day', month: 'a month' };

function amountText(unit: CeilingUnit, limit: number): string {
  if (unit === 'audio-seconds') {
    const [size, word] = limit % 3600 === 0 ? [limit / 3600, 'hour'] : [limit / 60, 'minute'];
    return `${grouped(size)} ${word}${size === 1 ? '' : 's'}`;
  }
  if (limit >= 1e9 && limit % 1e9 === 0) return `${grouped(limit / 1e9)} billion`;
  if (limit >= 1e6 && limit % 1e6 === 0) return `${grouped(limit / 1e6)} million`;
  return grouped(limit);
}

function windowsText(windows: readonly CeilingWindow[]): string {
  const units = [...new Set(windows.map((w) => w.unit))];
  return units
    .map((unit) =>
      windows
        .filter((w) => w.unit === unit)
        .sort((a, b) => a.windowMs - b.windowMs)
        .map((w, i) => `${amountText(unit, w.limit)}${i === 0 ? ` ${LIMIT_UNITS[unit]}` : ''} ${PERIODS[periodWord(w.windowMs)]}`)
        .join(' and '),
    )
    .join(', ');
}

/** The free tier's limits as the card shows them. */
export function freeTierText(descriptor: ProviderDescriptor): string {
  const { windows, published, perRequest } = descriptor.ceilings;
  if (!published || windows.length === 0) return `${descriptor.title} does not publish its free tier's limits: they show in your account.`;
  const sentences: string[] = [];
  const general = windows.filter((w) => !w.capability);
  if (general.length > 0) {
    const caps = Object.entries(perRequest ?? {}).map(([unit, cap]) => `, at most ${grouped(cap!)} ${LIMIT_UNITS[unit as CeilingUnit]} a request`);
    sentences.push(`Free tier: ${windowsText(general)}${caps.join('')}.`);
  }
  for (const capability of CAPABILITY_ORDER) {
    const own = windows.filter((w) => w.capability === capability);
    if (own.length > 0) sentences.push(`Free tier for ${CAPABILITY_WORDS[capability]}: ${windowsText(own)}.`);
  }
  return sentences.join(' ');
}

export interface PlannedRun {
  capability: Capability;
  label: string;
  usage: Usage;
  upperBound: boolean;
}

const tokensOf = (characters: number) => Math.ceil(characters / 3);

export const PLANNED_RUNS: readonly PlannedRun[] = [
  {
    capability: 'llm',
    label: "A 10-scene story's script",
    usage: { requests: 2, inputTokens: tokensOf(4525) + tokensOf(3033), outputTokens: 340 + 2475 },
    upperBound: true,
  },
  {
    capability: 'llm',
    label: 'A one-minute whiteboard plan',
    usage: { requests: 3, inputTokens: 2 * tokensOf(10143) + tokensOf(4001), outputTokens: 2 * 16000 + 1500 },
    upperBound: true,
  },
  { capability: 'image', label: 'Ten pictures', usage: { requests: 10, images: 10, megapixels: (10 * 1024 * 1024) / 1000000 }, upperBound: false },
  { capability: 'tts', label: 'A minute of voice', usage: { requests: 1, characters: Math.round(60 * 2.3 * 6) }, upperBound: false },
  { capability: 'asr', label: 'Ten minutes of captions', usage: { requests: 1, audioSeconds: 600 }, upperBound: false },
  { capability: 'stock', label: "A 10-scene story's footage", usage: { requests: 20 }, upperBound: false },
];

/** The words of one planned run's cost on a card. */
export function runCostWords(descriptor: ProviderDescriptor, run: PlannedRun, estimate: Estimate, known: boolean, model: string): string {
  if (descriptor.connection === 'local') return 'Free: it runs on this computer';
  if (descriptor.connection === 'free-tier') {
    if (estimate.freeTier === 'over') return `More than your free tier allows: ${estimate.summary.replace(/^Free tier: /, '')}`;
    return 'Free within your free tier';
  }
  return `${run.upperBound || !known ? 'Up to' : 'About'} ${moneyText(estimate.usd)} on ${model}`;
}

/** Where keys are kept on this system, as sentences name it. */
export const KEY_STORE = 'the system keyring';
const KeyStore = capitalised(KEY_STORE);

export const ACCOUNTS_WORDS = {
  description: `Connect your own AI accounts. Keys stay in ${KEY_STORE} on this computer, and go only to their own provider.`,
  noAnswer: (message: string) => `${KeyStore} did not answer: ${message}`,
  notKept: (message: string) => `${KeyStore} did not keep the key: ${message}`,
  notRemoved: (message: string) => `${KeyStore} did not remove the key: ${message}`,
  notRead: (message: string) => `Durira could not read the key from ${KEY_STORE}: ${message}`,
  savedHint: `A key is saved in ${KEY_STORE}. It is never shown again: paste a new one to replace it.`,
  unsavedHint: (title: string) => `Kept in ${KEY_STORE} on this computer, and sent only to ${title}.`,
  saved: `Saved in ${KEY_STORE} on this computer. Test it next.`,
  removed: 'The key was removed from this computer.',
  removeAsk: (title: string) => `Remove the key from this computer? To use ${title} again, you would paste it again.`,
  opened: (where: string) => `${where} opened in your browser.`,
  notOpened: (message: string, address: string) => `Durira could not open the page: ${message}. Its address is ${address}`,
  saveFirst: 'Save a key first.',
  enterFirst: (setting: string) => `Enter the ${setting} first.`,
};

export const CONNECTION_SENTENCES: Record<Connection, string> = {
  'free-tier': 'Needs an account, but no card.',
  'paid-key': 'Bills you directly: it needs a card or prepaid credit.',
  local: 'Needs no account, and no key.',
};

export const START_INSTRUCTIONS: Record<string, string> = {
  ollama: 'Install Ollama from ollama.com, then in a terminal run: ollama pull qwen3:4b',
  llamacpp: 'Start llama-server on port 8080, with the model it should plan with.',
};

/** A key page as the card shows it: host and path, without a path of "/". */
export function keyPageText(keyUrl: string): string {
  const url = new URL(keyUrl);
  const path = `${url.pathname}${url.hash}`;
  return path === '/' ? url.host : `${url.host}${path}`;
}
