// The Whiteboard studio's draft as the project keeps it: the stored text read back over the defaults, or written.
import { checkWhiteboardDraft, defaultWhiteboardDraft, type WhiteboardDraft } from '../../../model/studio/whiteboard/studioDraft';
import { draftFromText, draftText } from '../drafts';

/** The draft of a stored text; `localVoices` are the voices on this computer. Anything unreadable gives the default draft. */
export const readDraft = (text: string | null, localVoices: ReadonlySet<string>): WhiteboardDraft =>
  draftFromText(text, defaultWhiteboardDraft(), (d) => checkWhiteboardDraft(d, localVoices));

export const writeDraft = (draft: WhiteboardDraft): string => draftText(draft);
