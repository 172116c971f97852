// The cost estimate of a planned run, with the amounts already used when a context is at hand.

import type { Capability } from '../../model/providers/catalogue';
import { estimateRun, type Estimate, type Usage } from '../../model/providers/pricing';
import type { PricedAdapter, ProviderContext } from './context';

export function estimateCost(
  adapter: PricedAdapter & { defaultModel(capability: Capability): string },
  capability: Capability,
  usage: Usage,
  model?: string,
  context?: ProviderContext,
): Estimate {
  const { descriptor } = adapter;
  const price = adapter.price(capability, model ?? adapter.defaultModel(capability), usage);
  const entries = context?.limiter.entries(descriptor.id) ?? [];
  return estimateRun(descriptor, capability, usage, price, entries, context?.clock.now() ?? Date.now());
}
