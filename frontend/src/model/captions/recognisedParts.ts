// Recognised parts turned into one list of words in sequence seconds.

import { alignText } from './align';
import type { SecondsWord } from './captionClips';

/** A part as it was heard: where it starts in the sequence (seconds), its text and its timed words. */
export interface RecognisedPart {
  readonly offset: number;
  readonly text: string;
  readonly words: readonly SecondsWord[];
}

/** Every part aligned and moved by its offset (times below 0 count as 0), in an order that never goes back in time. */
export function placeRecognised(parts: readonly RecognisedPart[]): SecondsWord[] {
  const placed: SecondsWord[] = [];
  for (const part of parts) {
    for (const word of alignText(part.text, part.words)) {
      const previous = placed.at(-1);
      let start = Math.max(0, word.start) + part.offset;
      if (previous !== undefined) start = Math.max(start, previous.start);
      const end = Math.max(Math.max(0, word.end) + part.offset, start);
      placed.push({ text: word.text, start, end });
    }
  }
  return placed;
}
