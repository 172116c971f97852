// The "Translate captions" dialog: which captions, into which language, with which language model;
// the run puts the translation on new tracks above the sources and hides the sources.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { CaptionClip, Sequence } from '../../model/document/project';
import { sentence } from '../../model/captions/autoCaptionTexts';
import { captionLanguage, CAPTION_LANGUAGES, rememberTranslateLanguage, rememberedTranslateLanguage } from '../../model/captions/languages';
import {
  TIMELINE_REFUSED, translatedText, translationBatches, translationCards, translationEdit, translationUsage, type TranslatedClip,
} from '../../model/captions/translation';
import { languageModelAccounts, translateCards, type ModelAccount } from '../../services/captions/translate';
import type { TextAdapter } from '../../services/providers/adapters/common';
import { estimateCost } from '../../services/providers/estimate';
import { adapterFor } from '../../services/providers/media/registry';
import { pageProviderContext } from '../../services/providers/pageContext';
import { useProject } from '../../services/editor';
import { newId } from '../../services/project/ids';
import { AccountsScreen } from '../accounts/AccountsScreen';
import { Button, Dialog, Progress, Select } from '../kit';

export const TRANSLATE_WORDS = {
  description: 'Your captions in another language, at the same times and in the same style, on your own language model. The originals stay, hidden.',
  nothing: 'There are no captions with words to translate.',
  count: (n: number) => `${n} caption${n === 1 ? '' : 's'} to translate.`,
  accountsFailed: (reason: string) => `Your accounts could not be read. ${reason}`,
  noAccounts: "No language model is connected to translate with. Groq's and Gemini's free tiers need no card.",
  cost: (cost: string) => `This translation: ${cost.replace(/[.!?]+$/, '')}.`,
  running: (language: string) => `Translating into ${language}…`,
};

interface Source {
  readonly clip: CaptionClip;
  readonly trackId: string;
}

/** The caption tracks that have captions with words. */
export function captionTracksWithWords(sequence: Sequence) {
  return sequence.tracks.filter((t) => t.kind === 'caption' && t.clips.some((c) => c.kind === 'caption' && c.words.length > 0));
}

function sourcesOf(sequence: Sequence, trackId: string | null, clipIds: readonly string[] | null): Source[] {
  const out: Source[] = [];
  for (const track of sequence.tracks) {
    if (track.kind !== 'caption') continue;
    for (const clip of track.clips) {
      if (clip.kind !== 'caption') continue;
      if (clipIds !== null ? clipIds.includes(clip.id) : track.id === trackId) out.push({ clip, trackId: track.id });
    }
  }
  return out;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

interface Props {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onReport: (text: string) => void;
  /** Translate these clips; without them, one caption track's captions. */
  clipIds?: readonly string[] | null;
}

export function TranslateCaptionsDialog({ open, ...rest }: Props) {
  if (!open) return null;
  return <OpenTranslate {...rest} />;
}

function OpenTranslate({ onOpenChange, onReport, clipIds = null }: Omit<Props, 'open'>) {
  const session = useProject((s) => s);
  const sequence = useProject((s) => s?.sequence ?? null);
  const context = pageProviderContext();
  const tracks = useMemo(() => (sequence ? captionTracksWithWords(sequence) : []), [sequence]);
  const [trackId, setTrackId] = useState<string | null>(tracks[0]?.id ?? null);
  const [language, setLanguage] = useState(() => rememberedTranslateLanguage(localStorage));
  const [accounts, setAccounts] = useState<{ state: 'asking' } | { state: 'failed'; error: string } | { state: 'known'; value: ModelAccount[] }>({ state: 'asking' });
  const [accountId, setAccountId] = useState<string | null>(null);
  const [accountsOpen, setAccountsOpen] = useState(false);
  const [progress, setProgress] = useState<number | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const run = useRef<AbortController | null>(null);
  const name = captionLanguage(language).name;

  const sources = useMemo(() => (sequence ? sourcesOf(sequence, trackId, clipIds) : []), [sequence, trackId, clipIds]);
  const cards = useMemo(() => translationCards(sources.map((s) => s.clip)), [sources]);
  const list = accounts.state === 'known' ? accounts.value : [];
  const account = list.find((a) => a.id === accountId) ?? list[0] ?? null;
  const running = progress !== null;

  useEffect(() => () => run.current?.abort(), []);
  useEffect(() => {
    if (accountsOpen) return;
    let live = true;
    setAccounts({ state: 'asking' });
    languageModelAccounts(context).then(
      (value) => live && setAccounts({ state: 'known', value }),
      (error: unknown) => live && setAccounts({ state: 'failed', error: errorText(error) }),
    );
    return () => {
      live = false;
    };
  }, [context, accountsOpen]);

  const cost = useMemo(() => {
    if (account === null || cards.length === 0) return null;
    try {
      const adapter = adapterFor(context, account.id, 'llm');
      return estimateCost(adapter, 'llm', translationUsage(translationBatches(cards), name), undefined, context).summary;
    } catch (error) {
      return errorText(error);
    }
  }, [account, cards, name, context]);

  const translate = async () => {
    if (!session || !sequence || account === null) return;
    const controller = new AbortController();
    run.current = controller;
    setFailure(null);
    setProgress(0);
    try {
      const adapter = adapterFor(context, account.id, 'llm') as unknown as TextAdapter;
      const texts = await translateCards({ adapter, cards, languageName: name, signal: controller.signal, onProgress: (done, all) => setProgress((done / all) * 100) });
      const byClip = new Map(sources.map((s) => [s.clip.id, s]));
      const translated: TranslatedClip[] = [];
      const missing: number[] = [];
      for (const card of cards) {
        const text = texts.get(card.n) ?? null;
        if (text === null) missing.push(card.n);
        else translated.push({ ...byClip.get(card.clipId)!, text });
      }
      const edit = translationEdit(session.sequence, translated, name, `translation-${newId()}`);
      try {
        session.history.execute(edit);
      } catch {
        throw new Error(TIMELINE_REFUSED);
      }
      rememberTranslateLanguage(localStorage, language);
      onReport(translatedText(translated.length, name, missing));
      onOpenChange(false);
    } catch (error) {
      if (!controller.signal.aborted) setFailure(sentence(errorText(error)));
    } finally {
      run.current = null;
      setProgress(null);
    }
  };

  return (
    <Dialog open onOpenChange={onOpenChange} title="Translate captions" description={TRANSLATE_WORDS.description} size="md"
      footer={(
        <>
          {running
            ? <Button variant="secondary" onClick={() => run.current?.abort()}>Stop</Button>
            : <Button variant="secondary" onClick={() => onOpenChange(false)}>Cancel</Button>}
          <Button disabled={running || cards.length === 0 || account === null} onClick={() => void translate()}>Translate</Button>
        </>
      )}>
      <div className="translate-captions">
        {clipIds === null && tracks.length > 1 && (
          <label className="auto-captions-field">
            <span>Captions</span>
            <Select aria-label="Captions" value={trackId} disabled={running} onValueChange={setTrackId}
              options={tracks.map((t) => ({ value: t.id, label: t.name || 'Captions' }))} />
          </label>
        )}
        <p>{cards.length === 0 ? TRANSLATE_WORDS.nothing : TRANSLATE_WORDS.count(cards.length)}</p>
        <label className="auto-captions-field">
          <span>Into</span>
          <Select aria-label="Into" value={language} disabled={running} onValueChange={setLanguage}
            options={CAPTION_LANGUAGES.map((l) => ({ value: l.code, label: l.name }))} />
        </label>
        {accounts.state === 'asking' && <p>Looking for your accounts…</p>}
        {accounts.state === 'failed' && <p role="alert">{TRANSLATE_WORDS.accountsFailed(accounts.error)}</p>}
        {accounts.state === 'known' && list.length === 0 && (
          <div className="auto-captions-none">
            <p>{TRANSLATE_WORDS.noAccounts}</p>
            <Button variant="outline" onClick={() => setAccountsOpen(true)}>Connect an account</Button>
          </div>
        )}
        {account !== null && (
          <label className="auto-captions-field">
            <span>Translate with</span>
            <Select aria-label="Translate with" value={account.id} disabled={running} onValueChange={setAccountId}
              options={list.map((a) => ({ value: a.id, label: a.title }))} />
            {cost !== null && <span className="auto-captions-hint">{TRANSLATE_WORDS.cost(cost)}</span>}
          </label>
        )}
        {running && <Progress stage={TRANSLATE_WORDS.running(name)} percent={progress} />}
        {failure !== null && <p role="alert">{failure}</p>}
      </div>
      <AccountsScreen open={accountsOpen} onOpenChange={setAccountsOpen} />
    </Dialog>
  );
}
