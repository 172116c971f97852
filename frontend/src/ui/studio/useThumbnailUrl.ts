// A project picture's thumbnail as an object address, let go when the picture or the component goes.
import { useEffect, useState } from 'react';
import type { MediaRef } from '../../model/document/project';
import type { EditorProject } from '../../services/project/editorProject';

/** `stamp` changes when the thumbnail is made again. */
export function useThumbnailUrl(session: EditorProject | null, item: MediaRef | undefined, stamp = 0): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (session === null || item === undefined) return;
    let live = true;
    let made: string | null = null;
    session.thumbnailUrl(item).then(
      (address) => {
        if (live) setUrl((made = address));
        else if (address !== null) URL.revokeObjectURL(address);
      },
      () => {},
    );
    return () => {
      live = false;
      if (made !== null) URL.revokeObjectURL(made);
    };
  }, [session, item, stamp]);
  return url;
}
