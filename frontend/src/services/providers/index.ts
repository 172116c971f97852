// The page's provider code: the bridge and vault clients, the HTTP layer, the broker and context,
// the JSON call and the text-model adapters.

export * from './bridge';
export * from './broker';
export * from './context';
export * from './estimate';
export * from './http';
export * from './jsonCall';
export * from './vault';
export * from './pageContext';
export { AnthropicAdapter } from './adapters/anthropic';
export { GeminiAdapter } from './adapters/gemini';
export { OpenAiCompatibleAdapter, PROFILES, openAiCompatible } from './adapters/openaiCompatible';
export type { TextAdapter } from './adapters/common';
