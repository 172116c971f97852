// The sentence a failed captions run shows: speech, provider, editing and any other failures.

import { providerFailureText, sentence, speechFailureText, STOPPED } from '../../model/captions/autoCaptionTexts';
import { CommandError } from '../../model/edit/commandError';
import { isProviderError } from '../../model/providers/errors';
import { SpeechFailure } from '../voice/localVoice';
import { CaptionRunError } from './autoCaptions';

export function captionsFailureText(error: unknown, title: string): string {
  if (error instanceof DOMException && error.name === 'AbortError') return STOPPED;
  if (error instanceof SpeechFailure) return speechFailureText(error.code, error.message);
  if (isProviderError(error)) return providerFailureText(error, title);
  if (error instanceof CaptionRunError || error instanceof CommandError) return sentence(error.message);
  return sentence(`The sound could not be prepared: ${error instanceof Error ? error.message : String(error)}`);
}
