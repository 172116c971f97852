// A studio's draft: read on the first opening for a project, kept while the project stays open, and written
// a while after each change.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { EditorProject } from '../../services/project/editorProject';
import { DraftKeeper } from '../../services/studio/drafts';
import type { StudioHost } from '../../services/studio/host';

/** The draft of the open project, one a studio, living as long as the page. */
export interface DraftSlot<D> {
  kept: { session: EditorProject; draft: D } | null;
}

export const draftSlot = <D>(): DraftSlot<D> => ({ kept: null });

interface DraftOptions<D> {
  slot: DraftSlot<D>;
  session: EditorProject | null;
  open: boolean;
  /** Where the draft is written, under the studio's name. */
  store: Pick<StudioHost, 'writeState'>;
  name: string;
  /** The stored draft, or the default one when there is none or it cannot be read. */
  read: (session: EditorProject) => Promise<D>;
  /** What is written for a draft, when not the draft itself. */
  stored?: (draft: D) => object;
}

export function useStudioDraft<D extends object>({ slot, session, open, store, name, read, stored }: DraftOptions<D>) {
  const [draft, setDraftState] = useState<D | null>(() => (slot.kept !== null && slot.kept.session === session ? slot.kept.draft : null));
  const keeper = useMemo(() => new DraftKeeper(store, name), [store, name]);
  const reading = useRef(read);
  reading.current = read;
  const storing = useRef(stored);
  storing.current = stored;

  useEffect(() => () => void keeper.flush(), [keeper]);

  const setDraft = useCallback(
    (change: (d: D) => D) => {
      setDraftState((d) => {
        if (d === null) return d;
        const next = change(d);
        if (next === d) return d;
        if (session !== null) slot.kept = { session, draft: next };
        keeper.changed(storing.current?.(next) ?? next);
        return next;
      });
    },
    [slot, session, keeper],
  );

  useEffect(() => {
    if (!open || session === null) return;
    let live = true;
    const kept = slot.kept;
    if (kept === null || kept.session !== session) {
      setDraftState(null);
      void reading.current(session).then((loaded) => {
        if (!live) return;
        slot.kept = { session, draft: loaded };
        setDraftState(loaded);
      });
    } else {
      setDraftState(kept.draft);
    }
    return () => {
      live = false;
    };
  }, [slot, open, session, keeper]);

  /** A new draft in place of this one: the stored draft is deleted. */
  const restart = (fresh: (d: D | null) => D) => {
    setDraftState((d) => {
      const next = fresh(d);
      if (session !== null) slot.kept = { session, draft: next };
      return next;
    });
    void keeper.discard();
  };

  /** Writes a waiting change now. */
  const flush = () => void keeper.flush();

  return { draft, setDraft, restart, flush };
}
