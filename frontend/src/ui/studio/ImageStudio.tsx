// The Image studio: prompts made into pictures on the user's picture account, kept in the project and put at
// the playhead from the list of earlier batches. The draft is kept in the project.
import { useCallback, useEffect, useRef, useState, type DragEvent } from 'react';
import { displayName } from '../../model/media/cacheRules';
import type { MediaRef } from '../../model/document/project';
import {
  batchHeading, checkDraft, defaultDraft, EACH_MAX, IMAGES_STUDIO, makeLabel, NO_IMAGE_ACCOUNT, NO_PICTURE_MEDIA,
  noReferencesFor, onTimeline, PICTURE_SIZES, progressWords, promptProblem, promptsHint, referencesUpTo, settleAccount, settleDraft,
  SHAPES, SIZE_LABELS, splitPrompts, storedDraft, TIMELINE_REFUSED, BATCHES_KEPT, batchSummary, type Batch, type ImagesDraft,
  type KeptPicture, type PictureSizeName,
} from '../../model/studio/images';
import { addMediaCommand } from '../../model/timeline/addMedia';
import { editorStore, useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import { newId } from '../../services/project/ids';
import { loadDraft } from '../../services/studio/drafts';
import type { AccountEntry } from '../../services/studio/host';
import { useImageService, type ImageService } from '../../services/studio/images';
import { makeBatch, runFailure } from '../../services/studio/imagesBatch';
import { MEDIA_TYPE } from '../editor/drops';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';
import { Button, Chip, Dialog, Field, Progress, Select, TextArea } from '../kit';
import { listed as listedOf, useStudioAccounts, type Accounts as Listed } from './useStudioAccounts';
import { draftSlot, useStudioDraft } from './useStudioDraft';
import { closer } from './useStudioJob';
import { useThumbnailUrl } from './useThumbnailUrl';
import './imageStudio.css';

export const IMAGE_STUDIO_TITLE = 'Image Studio';
export const IMAGE_STUDIO_ABOUT = 'Pictures from your words, made on your own image account and kept in the project.';

const slot = draftSlot<ImagesDraft>();

type Accounts = Listed<AccountEntry[]>;

interface ImageStudioProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConnect: () => void;
  /** Whether the Accounts screen is open over the studio. */
  connecting?: boolean;
}

const titleOf = (accounts: Accounts, id: string) => (accounts !== null && 'list' in accounts ? accounts.list.find((a) => a.id === id)?.title : undefined) ?? id;

function limitOf(service: ImageService, account: string | null): number | null {
  if (account === null) return null;
  try {
    return service.referenceLimit(account);
  } catch {
    return null;
  }
}

function costOf(service: ImageService, draft: ImagesDraft, pictures: number): string {
  if (draft.account === null || pictures === 0) return '';
  try {
    return service.cost(draft.account, pictures, PICTURE_SIZES[draft.aspect][draft.size]);
  } catch {
    return '';
  }
}

export function ImageStudio({ open, onOpenChange, onConnect, connecting = false }: ImageStudioProps) {
  const service = useImageService();
  const session = useProject((s) => s);
  const media = useProject((s) => s?.project.media ?? []);
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const [progress, setProgress] = useState<{ kept: number; planned: number } | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const run = useRef<AbortController | null>(null);
  const { draft, setDraft, flush } = useStudioDraft({
    slot, session, open, store: service, name: IMAGES_STUDIO, stored: storedDraft,
    read: (opened) => loadDraft(service, IMAGES_STUDIO, defaultDraft(), checkDraft).then((loaded) => settleDraft(loaded, opened.sequence)),
  });
  const accounts = useStudioAccounts(open, connecting, useCallback(() => service.accounts(), [service]));

  useEffect(() => () => run.current?.abort(), []);

  // Each opening starts without the last run's sentences.
  useEffect(() => {
    if (!open || session === null) return;
    setAlert(null);
    setStatus(null);
  }, [open, session, service]);

  // A draft whose account is no longer listed takes the first one.
  useEffect(() => {
    if (accounts === null || !('list' in accounts)) return;
    setDraft((d) => settleAccount(d, accounts.list));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [accounts, draft === null]);

  const close = closer(onOpenChange, () => run.current?.abort(), flush);

  const running = progress !== null;
  const prompts = draft === null ? [] : splitPrompts(draft.prompts);
  const problem = promptProblem(prompts);
  const planned = draft === null || problem !== null ? 0 : prompts.length * draft.each;
  const listed = listedOf(accounts) ?? [];
  const limit = limitOf(service, draft?.account ?? null);
  const pictures = media.filter((m) => m.kind === 'image');
  const refs = draft?.refs ?? [];
  const withinLimit = limit !== null && refs.length <= limit;
  const canMake = draft !== null && !running && session !== null && draft.account !== null && prompts.length > 0 && problem === null && withinLimit;

  const runBatch = async (batchPrompts: readonly string[], each: number) => {
    if (draft === null || session === null) return;
    const controller = new AbortController();
    run.current = controller;
    setAlert(null);
    setStatus(null);
    setProgress({ kept: 0, planned: batchPrompts.length * each });
    try {
      const batch = await makeBatch({
        service, project: session as EditorProject, draft, prompts: batchPrompts, each, title: titleOf(accounts, draft.account ?? ''),
        signal: controller.signal, onProgress: (k, p) => setProgress({ kept: k, planned: p }),
      });
      setDraft((d) => ({ ...d, batches: [batch, ...d.batches].slice(0, BATCHES_KEPT) }));
      const summary = batchSummary(batch);
      if (batch.ended !== null && batch.ended !== 'Stopped.') setAlert(summary);
      else setStatus(summary);
    } catch (error) {
      const words = runFailure(error);
      if (words !== null) setAlert(words);
    } finally {
      run.current = null;
      setProgress(null);
    }
  };

  const put = (picture: KeptPicture) => {
    const open = editorStore.getState().session;
    const item = open?.project.media.find((m) => m.id === picture.mediaId);
    if (!open || !item) return;
    const { command } = addMediaCommand({ sequence: open.sequence, media: item, frame: view.getState().playhead, trackId: null, withSound: false, newId });
    setAlert(null);
    setStatus(edits.execute(command) ? onTimeline(displayName(item.path)) : TIMELINE_REFUSED);
  };

  const footer = (
    <>
      {running && (
        <Button variant="secondary" onClick={() => run.current?.abort()}>
          Stop
        </Button>
      )}
      <Button variant="outline" onClick={() => close(false)}>
        Close
      </Button>
      <Button disabled={!canMake} onClick={() => void runBatch(prompts, draft!.each)}>
        {makeLabel(planned)}
      </Button>
    </>
  );

  return (
    <Dialog open={open} onOpenChange={close} title={IMAGE_STUDIO_TITLE} description={IMAGE_STUDIO_ABOUT} footer={footer} size="xl">
      {draft === null ? (
        <p className="image-studio-looking">Reading the draft…</p>
      ) : (
        <div className="image-studio">
          <div className="image-studio-form">
            <Field
              label="Prompts"
              hint={promptsHint(prompts.length, draft.each)}
              error={draft.prompts.trim() === '' ? null : problem}
            >
              <TextArea rows={6} value={draft.prompts} disabled={running} onChange={(e) => setDraft((d) => ({ ...d, prompts: e.target.value }))} />
            </Field>
            <div className="image-studio-row">
              <Field label="Pictures for each prompt">
                <Select
                  value={String(draft.each)}
                  disabled={running}
                  onValueChange={(v) => setDraft((d) => ({ ...d, each: Number(v) }))}
                  options={Array.from({ length: EACH_MAX }, (_, i) => ({ value: String(i + 1), label: String(i + 1) }))}
                />
              </Field>
              <Field label="Size">
                <Select<PictureSizeName>
                  value={draft.size}
                  disabled={running}
                  onValueChange={(size) => setDraft((d) => ({ ...d, size }))}
                  options={(['standard', 'large'] as const).map((s) => ({ value: s, label: SIZE_LABELS[s] }))}
                />
              </Field>
            </div>
            <div className="image-studio-shape" role="group" aria-label="Shape">
              <span className="label">Shape</span>
              <div className="image-studio-shapes">
                {SHAPES.map((shape) => (
                  <Chip key={shape} selected={draft.aspect === shape} disabled={running} onClick={() => setDraft((d) => ({ ...d, aspect: shape }))}>
                    {shape}
                  </Chip>
                ))}
                <span className="image-studio-pixels tabular">
                  {PICTURE_SIZES[draft.aspect][draft.size].width} × {PICTURE_SIZES[draft.aspect][draft.size].height}
                </span>
              </div>
            </div>

            {accounts !== null && 'error' in accounts && <p className="image-studio-note">{accounts.error}</p>}
            {accounts !== null && 'list' in accounts && accounts.list.length === 0 && (
              <div className="image-studio-note">
                <p>{NO_IMAGE_ACCOUNT}</p>
                <Button variant="outline" onClick={onConnect}>
                  Connect accounts…
                </Button>
              </div>
            )}
            {listed.length > 0 && (
              <Field label="Make them with" hint={draft.account !== null && planned > 0 && costOf(service, draft, planned) !== '' ? `This batch: ${costOf(service, draft, planned)}.` : undefined}>
                <Select value={draft.account} disabled={running} onValueChange={(account) => setDraft((d) => ({ ...d, account }))} options={listed.map((a) => ({ value: a.id, label: a.title }))} />
              </Field>
            )}
            {listed.length > 0 && draft.account !== null && limit === 0 && <p className="image-studio-note">{noReferencesFor(titleOf(accounts, draft.account))}</p>}
            {listed.length > 0 && limit !== null && limit > 0 && (
              <References pictures={pictures} chosen={refs} limit={limit} disabled={running} onChange={(ids) => setDraft((d) => ({ ...d, refs: ids }))} />
            )}

            {progress !== null && (
              <Progress stage={progressWords(progress.kept, progress.planned)} percent={progress.planned === 0 ? null : (progress.kept / progress.planned) * 100} />
            )}
            {alert !== null && <p className="image-studio-alert" role="alert">{alert}</p>}
            {status !== null && <p className="image-studio-status" role="status">{status}</p>}
          </div>
          <Batches batches={draft.batches} session={session} accounts={accounts} running={running} onPut={put} onAgain={(p) => void runBatch([p.prompt], 1)} />
        </div>
      )}
    </Dialog>
  );
}

function References({ pictures, chosen: drafted, limit, disabled, onChange }: { pictures: MediaRef[]; chosen: string[]; limit: number; disabled: boolean; onChange: (ids: string[]) => void }) {
  // A picture removed from the project cannot be unticked: a change of the boxes lets it go.
  const chosen = drafted.filter((id) => pictures.some((m) => m.id === id));
  return (
    <fieldset className="image-studio-refs">
      <legend>{referencesUpTo(limit)}</legend>
      {pictures.length === 0 ? (
        <p className="image-studio-note">{NO_PICTURE_MEDIA}</p>
      ) : (
        pictures.map((m) => {
          const on = chosen.includes(m.id);
          return (
            <label key={m.id} className="image-studio-ref">
              <input
                type="checkbox"
                checked={on}
                disabled={disabled || (!on && chosen.length >= limit)}
                onChange={() => onChange(on ? chosen.filter((id) => id !== m.id) : [...chosen, m.id])}
              />
              {displayName(m.path)}
            </label>
          );
        })
      )}
    </fieldset>
  );
}

interface BatchesProps {
  batches: Batch[];
  session: EditorProject | null;
  accounts: Accounts;
  running: boolean;
  onPut: (picture: KeptPicture) => void;
  onAgain: (picture: KeptPicture) => void;
}

function Batches({ batches, session, accounts, running, onPut, onAgain }: BatchesProps) {
  if (batches.length === 0) return <p className="image-studio-empty">The pictures you make show here, newest first.</p>;
  const present = new Map((session?.project.media ?? []).map((m) => [m.id, m]));
  return (
    <ol className="image-studio-batches" aria-label="Batches">
      {batches.map((batch) => (
        <li key={`${batch.at}-${batch.account}`} className="image-studio-batch">
          <p className="image-studio-batch-head">{batchHeading(batch, titleOf(accounts, batch.account))}</p>
          <ul className="image-studio-pictures">
            {batch.pictures.flatMap((picture) => {
              const item = present.get(picture.mediaId);
              return item === undefined ? [] : [<PictureCard key={picture.mediaId} picture={picture} media={item} session={session!} running={running} onPut={onPut} onAgain={onAgain} />];
            })}
          </ul>
        </li>
      ))}
    </ol>
  );
}

const shortPrompt = (prompt: string) => (prompt.length > 60 ? `${prompt.slice(0, 60).trimEnd()}…` : prompt);

function PictureCard({ picture, media, session, running, onPut, onAgain }: {
  picture: KeptPicture; media: MediaRef; session: EditorProject; running: boolean; onPut: (p: KeptPicture) => void; onAgain: (p: KeptPicture) => void;
}) {
  const stamp = useProject((s) => s?.thumbStamp(media.id) ?? 0);
  const url = useThumbnailUrl(session, media, stamp);
  const drag = (event: DragEvent) => {
    event.dataTransfer.setData(MEDIA_TYPE, media.id);
    event.dataTransfer.effectAllowed = 'copy';
  };
  return (
    <li className="image-studio-picture" draggable onDragStart={drag} aria-label={displayName(media.path)}>
      {url === null ? <div className="image-studio-thumb" /> : <img className="image-studio-thumb" src={url} alt="" />}
      <p className="image-studio-prompt" title={picture.prompt}>
        {shortPrompt(picture.prompt)}
      </p>
      <div className="image-studio-actions">
        <Button size="sm" onClick={() => onPut(picture)}>
          Put at playhead
        </Button>
        <Button size="sm" variant="outline" disabled={running} onClick={() => onAgain(picture)}>
          Make again
        </Button>
      </div>
    </li>
  );
}
