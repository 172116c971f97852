// The measuring page, started instead of the editor when the harness asks for it: every run ends by
// handing a result in, a failed one with its message and stack.

import { failureMessage } from '../model/spike/spikeRules';
import { chooseHost, type SpikeHost } from './spikeHost';
import { runSpike } from './spikeRun';

export async function bootSpike(root: HTMLElement): Promise<void> {
  const host: SpikeHost = chooseHost(window);
  root.replaceChildren();
  root.className = 'spike-page';
  let result: unknown;
  try {
    result = await runSpike(host, root);
  } catch (error) {
    const message = failureMessage(error);
    host.log(`failed: ${message}`);
    result = { spike: 1, ok: false, error: message, stack: error instanceof Error ? (error.stack ?? null) : null };
  }
  await host.finish(result);
}
