// A subtitle file as captions and the sequence's captions as a subtitle file: the rules and messages
// around reading and writing, without the file dialogs.

import type { Sequence } from '../document/project';
import type { BuildContext, Edit } from '../timeline/builders';
import { CaptionEditError, SPOKEN_STYLE, asSentence, captionWordsOf, placeTimedWords, type SecondsWord } from './captionClips';
import { cueWords, groupCues, millisecondCues, readSubtitles, writeSubtitles, type SubtitleFormat } from './subtitles';

export const NO_CAPTIONS_TO_SAVE = 'the sequence has no captions to save';
export const NO_WORDS_IN_FILE = 'the file has no words to caption';
export const IMPORT_LABEL = 'Import captions';

export interface OpenedFile {
  readonly fileName: string;
  readonly text: string;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

/** The sequence's caption words as SubRip or WebVTT text. */
export function captionsFileText(sequence: Sequence, format: SubtitleFormat): string {
  const cues = groupCues(captionWordsOf(sequence).filter((w) => w.text.trim() !== ''));
  if (cues.length === 0) throw new CaptionEditError(NO_CAPTIONS_TO_SAVE);
  return writeSubtitles(millisecondCues(cues), format);
}

/** Whether the sequence has caption words to save. */
export const hasCaptionWords = (sequence: Sequence) => captionWordsOf(sequence).some((w) => w.text.trim() !== '');

export interface Imported {
  readonly edit: Edit;
  readonly message: string;
}

/** A read file's cues as one caption clip, and what the status line says of it. */
export function importedCaptions(ctx: BuildContext, file: OpenedFile): Imported {
  const read = readSubtitles(file.text);
  const words: SecondsWord[] = [];
  let reach = 0;
  // Cues may come out of order or overlap: they go in by start, each keeping its words together,
  // and the timing rules move an overlapping cue's words after the ones before.
  const cues = [...read.cues].sort((a, b) => a.start - b.start || a.end - b.end);
  for (const cue of cues) {
    reach = Math.max(reach, cue.end / 1000);
    for (const w of cueWords(cue)) if (w.text.trim() !== '') words.push({ text: w.text.trim(), start: w.start / 1000, end: w.end / 1000 });
  }
  if (words.length === 0) throw new CaptionEditError(NO_WORDS_IN_FILE);
  const edit = placeTimedWords(ctx, words, { preset: SPOKEN_STYLE, label: IMPORT_LABEL, reach });
  const skipped = read.skipped.length === 0 ? '' : `, and ${plural(read.skipped.length, 'block')} it could not read left out`;
  return { edit, message: `${file.fileName}: ${plural(read.cues.length, 'caption')} imported${skipped}.` };
}

/** A failed import of a file, as the status line says it. */
export const importFailure = (fileName: string, error: unknown) =>
  `${fileName}: ${error instanceof Error ? error.message : String(error)}.`;

export const readFailure = (error: unknown) => `The file could not be read: ${error instanceof Error ? error.message : String(error)}.`;

/** "Saved {path}." or the failure as a sentence. */
export const savedMessage = (path: string) => `Saved ${path}.`;
export const saveFailure = (error: unknown) =>
  asSentence(`the captions were not saved: ${error instanceof Error ? error.message : String(error)}`);
