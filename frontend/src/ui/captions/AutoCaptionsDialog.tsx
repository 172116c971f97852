// The "Auto captions" dialog: which sound, which account, which language and style; the local pack's
// download; one run at a time, stopped by closing the dialog.
import { useEffect, useMemo, useRef, useState } from 'react';
import {
  addedText, AUTO_WORDS as W, NO_SPEECH, NOT_PLACED, packSize, progressText, sentence, STOPPED, type Progress,
} from '../../model/captions/autoCaptionTexts';
import { captionLanguage, CAPTION_LANGUAGES, rememberCaptionLanguage, rememberedCaptionLanguage } from '../../model/captions/languages';
import { presetByKey } from '../../model/captions/presets';
import { captionsFailureText } from '../../services/captions/failures';
import { hearSound } from '../../services/captions/autoCaptions';
import { placeTimedWords, SPOKEN_STYLE } from '../../model/captions/captionClips';
import { LOCAL_ACCOUNT, useCaptionsService, type CaptionAccount } from '../../services/captions/speechClient';

import { editorStore, useProject } from '../../services/editor';
import type { PackStatus } from '../../services/voice/localVoice';
import { AccountsScreen } from '../accounts/AccountsScreen';
import { Button, Dialog, Progress as ProgressBar, Select } from '../kit';
import { createTimelineActions } from '../editor/actions';
import { useTimelineViewStore } from '../editor/TimelineView';
import { CaptionStylePicker } from './CaptionStylePicker';
import { soundPlanOf } from '../../services/captions/soundPlanOf';

// The account and style choices last while the page lives.
let lastAccount: string | null = null;
let lastStyle = SPOKEN_STYLE;

type Asked<T> = { state: 'asking' } | { state: 'failed'; error: string } | { state: 'known'; value: T };

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

interface Props {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The panel's status line. */
  onReport: (text: string) => void;
}

export function AutoCaptionsDialog({ open, onOpenChange, onReport }: Props) {
  if (!open) return null;
  return <OpenAutoCaptions onOpenChange={onOpenChange} onReport={onReport} />;
}

function OpenAutoCaptions({ onOpenChange, onReport }: Omit<Props, 'open'>) {
  const service = useCaptionsService();
  const session = useProject((s) => s);
  const sequence = useProject((s) => s?.sequence ?? null);
  const view = useTimelineViewStore();
  const selection = view.getState().selection;
  const [scope, setScope] = useState<'sequence' | 'selection'>('sequence');
  const [accounts, setAccounts] = useState<Asked<CaptionAccount[]>>({ state: 'asking' });
  const [accountId, setAccountId] = useState<string | null>(lastAccount);
  const [language, setLanguage] = useState(() => (session ? rememberedCaptionLanguage(localStorage, session.root) : 'en'));
  const [choosingLanguage, setChoosingLanguage] = useState(false);
  const [style, setStyle] = useState(lastStyle);
  const [choosingStyle, setChoosingStyle] = useState(false);
  const [pack, setPack] = useState<Asked<PackStatus> | null>(null);
  const [download, setDownload] = useState<{ held: number; total: number } | null>(null);
  const [downloadNote, setDownloadNote] = useState<string | null>(null);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [running, setRunning] = useState(false);
  const [said, setSaid] = useState<{ text: string; failure: boolean } | null>(null);
  const [accountsOpen, setAccountsOpen] = useState(false);
  const [asked, setAsked] = useState(0);
  const run = useRef<AbortController | null>(null);
  const downloading = useRef<AbortController | null>(null);

  const plan = useMemo(() => (session && sequence ? soundPlanOf(session, sequence, scope === 'selection' ? selection : null) : null), [session, sequence, scope, selection]);
  const list = accounts.state === 'known' ? accounts.value : [];
  const account = list.find((a) => a.id === accountId) ?? list[0] ?? null;
  const local = account?.id === LOCAL_ACCOUNT.id;
  const chosen = captionLanguage(language);

  useEffect(() => () => {
    run.current?.abort();
    downloading.current?.abort();
  }, []);

  useEffect(() => {
    if (accountsOpen) return;
    let live = true;
    setAccounts({ state: 'asking' });
    service.accounts().then(
      (value) => live && setAccounts({ state: 'known', value }),
      (error: unknown) => live && setAccounts({ state: 'failed', error: errorText(error) }),
    );
    return () => {
      live = false;
    };
  }, [service, accountsOpen]);

  useEffect(() => {
    if (!local) return setPack(null);
    let live = true;
    setPack({ state: 'asking' });
    service.pack(language).then(
      (value) => live && setPack({ state: 'known', value }),
      (error: unknown) => live && setPack({ state: 'failed', error: errorText(error) }),
    );
    return () => {
      live = false;
    };
  }, [service, local, language, asked]);

  const chooseAccount = (id: string) => {
    lastAccount = id;
    setAccountId(id);
  };
  const chooseLanguage = (code: string) => {
    setLanguage(code);
    setChoosingLanguage(false);
    if (session) rememberCaptionLanguage(localStorage, session.root, code);
  };
  const chooseStyle = (key: string) => {
    lastStyle = key;
    setStyle(key);
    setChoosingStyle(false);
  };

  const startDownload = async () => {
    const controller = new AbortController();
    downloading.current = controller;
    setDownloadNote(null);
    setDownload({ held: pack?.state === 'known' ? pack.value.held : 0, total: pack?.state === 'known' ? pack.value.bytes : 0 });
    try {
      await service.downloadPack(language, (held, total) => setDownload({ held, total }), controller.signal);
    } catch (error) {
      setDownloadNote(controller.signal.aborted ? W.downloadStopped : W.downloadFailed(chosen.packName, errorText(error)));
    } finally {
      downloading.current = null;
      setDownload(null);
      setAsked((n) => n + 1);
    }
  };

  const make = async () => {
    if (!session || !sequence || !plan || !account) return;
    const controller = new AbortController();
    run.current = controller;
    setRunning(true);
    setSaid(null);
    setProgress(null);
    try {
      const heard = await hearSound({
        service, fps: sequence.fps, plan, account, language, signal: controller.signal, onProgress: setProgress,
        media: session.media, lookup: (id) => session.project.media.find((m) => m.id === id),
      });
      if (heard.words.length === 0) return setSaid({ text: NO_SPEECH, failure: false });
      const ctx = createTimelineActions({ view, session: () => editorStore.getState().session }).context();
      if (ctx === null) return;
      let placed;
      try {
        placed = placeTimedWords(ctx, heard.words, { preset: style, label: 'Auto captions' });
      } catch (error) {
        return setSaid({ text: sentence(errorText(error)), failure: true });
      }
      try {
        session.history.execute(placed.command);
      } catch {
        return setSaid({ text: NOT_PLACED, failure: true });
      }
      view.getState().select(placed.select ?? []);
      onReport(addedText(heard.words.length, heard.seconds));
      onOpenChange(false);
    } catch (error) {
      setSaid(controller.signal.aborted ? { text: STOPPED, failure: false } : { text: captionsFailureText(error, account.title), failure: true });
    } finally {
      run.current = null;
      setRunning(false);
    }
  };

  const busy = running || download !== null;
  const packReady = pack?.state === 'known' && pack.value.ready;
  const canMake = plan !== null && plan.spans.length > 0 && account !== null && (!local || packReady) && download === null && !running;
  const description = account === null ? W.plainDescription : local ? W.localDescription : W.providerDescription;
  const shown = progressText(progress);

  return (
    <Dialog open onOpenChange={onOpenChange} title="Auto captions" description={description} size="lg"
      footer={(
        <>
          {running
            ? <Button variant="secondary" onClick={() => run.current?.abort(new DOMException('stopped', 'AbortError'))}>Stop</Button>
            : <Button variant="secondary" onClick={() => onOpenChange(false)}>Cancel</Button>}
          <Button disabled={!canMake} onClick={() => void make()}>Make captions</Button>
        </>
      )}>
      <div className="auto-captions">
        {selection.size > 0 && (
          <fieldset className="auto-captions-scope" disabled={busy}>
            <legend>Sound</legend>
            <label><input type="radio" name="auto-captions-scope" checked={scope === 'sequence'} onChange={() => setScope('sequence')} />The whole sequence</label>
            <label><input type="radio" name="auto-captions-scope" checked={scope === 'selection'} onChange={() => setScope('selection')} />The selected clips</label>
          </fieldset>
        )}
        {plan !== null && (
          <p className="auto-captions-sound">
            {plan.spans.length === 0 ? (scope === 'selection' ? W.selectionSilent : W.sequenceSilent) : W.soundLine(plan.seconds, local)}
          </p>
        )}

        {accounts.state === 'asking' && <p>{W.lookingForAccounts}</p>}
        {accounts.state === 'failed' && <p role="alert">{W.accountsFailed(accounts.error)}</p>}
        {accounts.state === 'known' && list.length === 0 && (
          <div className="auto-captions-none">
            <p>{W.noAccounts}</p>
            <Button variant="outline" onClick={() => setAccountsOpen(true)}>Connect an account</Button>
          </div>
        )}
        {account !== null && plan !== null && (
          <label className="auto-captions-field">
            <span>Account</span>
            <Select aria-label="Account" value={account.id} disabled={busy} onValueChange={chooseAccount}
              options={list.map((a) => ({ value: a.id, label: a.title, detail: costOf(service, a, plan.seconds, plan.parts, language) }))} />
            <span className="auto-captions-hint">{`${trimmedStop(costOf(service, account, plan.seconds, plan.parts, language))}.`}</span>
          </label>
        )}

        <div className="auto-captions-field">
          <span>Language</span>
          <span className="auto-captions-value">{chosen.name}</span>
          <Button variant="outline" size="sm" aria-label="Change the language" disabled={busy} onClick={() => setChoosingLanguage((v) => !v)}>Change</Button>
          {choosingLanguage && (
            <Select aria-label="Language" value={chosen.code} onValueChange={chooseLanguage}
              options={CAPTION_LANGUAGES.map((l) => ({ value: l.code, label: l.name }))} />
          )}
        </div>
        {local && chosen.draft && <p className="auto-captions-hint">{W.draft(chosen.name)}</p>}

        {local && <PackLine pack={pack} packName={chosen.packName} download={download} note={downloadNote} running={running}
          onDownload={() => void startDownload()} onStop={() => downloading.current?.abort(new DOMException('stopped', 'AbortError'))} />}

        <div className="auto-captions-field">
          <span>Style</span>
          <span className="auto-captions-value">{presetByKey(style)?.name ?? style}</span>
          <Button variant="outline" size="sm" aria-label="Change the style" disabled={running} onClick={() => setChoosingStyle((v) => !v)}>Change</Button>
        </div>
        {choosingStyle && <CaptionStylePicker value={style} action="Use" onPick={chooseStyle} />}

        {running && <ProgressBar stage={shown.text} percent={shown.percent} />}
        {said !== null && <p className="auto-captions-said" role={said.failure ? 'alert' : 'status'}>{said.text}</p>}
      </div>
      <AccountsScreen open={accountsOpen} onOpenChange={setAccountsOpen} />
    </Dialog>
  );
}

const trimmedStop = (text: string) => text.replace(/[.!?]+$/, '');

function costOf(service: ReturnType<typeof useCaptionsService>, account: CaptionAccount, seconds: number, parts: number, language: string): string {
  try {
    return service.cost(account, seconds, parts, language);
  } catch (error) {
    return errorText(error);
  }
}

interface PackLineProps {
  pack: Asked<PackStatus> | null;
  packName: string;
  download: { held: number; total: number } | null;
  note: string | null;
  running: boolean;
  onDownload: () => void;
  onStop: () => void;
}

function PackLine({ pack, packName, download, note, running, onDownload, onStop }: PackLineProps) {
  if (download !== null) {
    const percent = download.total > 0 ? (download.held / download.total) * 100 : null;
    return (
      <div className="auto-captions-pack">
        <ProgressBar stage={W.downloading(packName, packSize(download.held), packSize(download.total))} percent={percent} />
        <Button variant="secondary" onClick={onStop}>Stop the download</Button>
      </div>
    );
  }
  if (pack === null || pack.state === 'asking') return <p>{W.lookingForPack(packName)}</p>;
  if (pack.state === 'failed') return <p role="alert">{W.packUnknown(packName, pack.error)}</p>;
  const { ready, held, bytes } = pack.value;
  if (ready) return note === null ? null : <p>{note}</p>;
  const partly = held > 0 && held < bytes;
  return (
    <div className="auto-captions-pack">
      {note !== null && <p role={note === W.downloadStopped ? 'status' : 'alert'}>{note}</p>}
      <p>{partly ? W.packPartly(packName, packSize(bytes), packSize(held)) : W.packNeeded(packName, packSize(bytes))}</p>
      <Button disabled={running} onClick={onDownload}>{held > 0 ? W.goOn : W.download(packName)}</Button>
    </div>
  );
}
