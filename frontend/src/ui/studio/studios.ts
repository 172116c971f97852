// The studio cards: what each studio makes, how it works, which accounts it uses and what is missing.
import type { ProviderAccount, StudioAccounts } from '../../services/accounts';

export type StudioName = 'story' | 'whiteboard' | 'stickman' | 'images';

export interface StudioCard {
  readonly name: string;
  readonly pitch: string;
  readonly steps: readonly string[];
  readonly action: string;
}

const SCRIPT_STEPS = ['Start from a topic, or paste your script', 'Read and change the script'];

export const STUDIO_CARDS: Record<StudioName, StudioCard> = {
  story: {
    name: 'Story',
    pitch: 'A topic or your script made into a finished video: scenes of stock footage or painted pictures, a voice, captions and music, on your own accounts.',
    steps: [...SCRIPT_STEPS, 'Scenes found for each line', 'A voice reads it, and is heard back', 'Captions and music, then onto the timeline'],
    action: 'Make a story',
  },
  whiteboard: {
    name: 'Whiteboard',
    pitch: 'A topic or your script, drawn and written by hand on a whiteboard as it is read, with a voice and captions, on your own accounts.',
    steps: [...SCRIPT_STEPS, 'Boards planned: what is drawn and written for each line', 'A voice reads it, and is heard back', 'Captions, then onto the timeline, a clip a board'],
    action: 'Make a whiteboard video',
  },
  stickman: {
    name: 'Stickman',
    pitch: 'A topic or your script, told by stick figures scene by scene, with a voice and captions, on your own accounts.',
    steps: [...SCRIPT_STEPS, 'Scenes planned: who acts what, where', 'A voice reads it, and is heard back', 'Captions, then onto the timeline, a clip a scene'],
    action: 'Make a stickman video',
  },
  images: {
    name: 'Images',
    pitch: 'Pictures from your words, made on your own image account and kept in the project, ready for the timeline.',
    steps: ['Describe the picture', 'Choose its shape and how many', 'Pick the ones to keep in the project'],
    action: 'Make pictures',
  },
};

export interface KnownAccounts {
  readonly studio: StudioAccounts | null;
  readonly images: readonly ProviderAccount[] | null;
}

/** The card's "uses" rows that have accounts, as label and accounts. */
export function usesRows(studio: StudioName, known: KnownAccounts): { label: string; accounts: readonly ProviderAccount[] }[] {
  const s = known.studio;
  const rows =
    studio === 'story'
      ? [
          { label: 'Writes with', accounts: s?.languageModels ?? [] },
          { label: 'Footage from', accounts: s?.stockLibraries ?? [] },
          { label: 'Voices from', accounts: s?.voices ?? [] },
        ]
      : studio === 'images'
        ? [{ label: 'Makes pictures with', accounts: known.images ?? [] }]
        : [{ label: 'Plans with', accounts: s?.languageModels ?? [] }];
  return rows.filter((row) => row.accounts.length > 0);
}

/** The note on what is still to connect, or null when nothing is missing or the lists are not known. */
export function missingNote(studio: StudioName, known: KnownAccounts): string | null {
  if (studio === 'images') {
    if (known.images === null || known.images.length > 0) return null;
    return 'Still to connect: an image account. Gemini and Cloudflare have free tiers.';
  }
  const s = known.studio;
  if (s === null) return null;
  if (studio === 'story') {
    const missing = [
      s.languageModels.length === 0 && 'a language model',
      s.stockLibraries.length === 0 && 'a stock library',
      s.voices.length === 0 && 'a voice',
    ].filter((kind): kind is string => kind !== false);
    return missing.length === 0 ? null : `Still to connect: ${missing.join(', ')}. A voice can be your own, recorded in the Audio tab.`;
  }
  return s.languageModels.length === 0 ? 'Still to connect: a language model. The voice can be one on this computer.' : null;
}
