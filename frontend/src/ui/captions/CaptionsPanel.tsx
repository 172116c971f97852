// The Captions tab of the library drawer: automatic captions, importing a subtitle file and
// translating, with one status line for all three; then the style gallery and the transcript.
import { useEffect, useMemo, useRef, useState } from 'react';
import { hasCaptionClip } from '../../model/captions/captionClips';
import { readPartWav } from '../../model/captions/soundParts';
import { captionsService } from '../../services/captions/speechClient';
import { soundPlanOf } from '../../services/captions/soundPlanOf';
import { createSubtitleFiles, importSubtitleFile } from '../../services/captions/subtitleFiles';
import { editorStore, useProject } from '../../services/editor';
import { Button, Tabs } from '../kit';
import { createTimelineActions } from '../editor/actions';
import { useTimelineViewStore } from '../editor/TimelineView';
import { AutoCaptionsDialog } from './AutoCaptionsDialog';
import { CaptionStylesTab } from './CaptionStylesTab';
import { TranslateCaptionsDialog } from './TranslateCaptionsDialog';
import { TranscriptTab } from './TranscriptTab';
import './captionsPanel.css';

type View = 'styles' | 'transcript';

const VIEWS = [
  { value: 'styles', label: 'Styles' },
  { value: 'transcript', label: 'Transcript' },
] as const;

export const NO_PROJECT = 'no project is open';

export function CaptionsPanel() {
  const sequence = useProject((s) => s?.sequence ?? null);
  const view = useTimelineViewStore();
  const [tab, setTab] = useState<View>('styles');
  const [status, setStatus] = useState<string | null>(null);
  const [autoOpen, setAutoOpen] = useState(false);
  const [translateOpen, setTranslateOpen] = useState(false);
  const autoButton = useRef<HTMLButtonElement>(null);
  const hasCaptions = sequence !== null && hasCaptionClip(sequence);

  // Cuts the sound as a run would and reports what each part's WAV holds.
  useEffect(() => {
    const button = autoButton.current;
    if (!button) return;
    Object.defineProperty(button, 'duriraAutoCaptions', {
      configurable: true,
      enumerable: false,
      value: {
        async parts(selectionOnly: boolean) {
          const session = editorStore.getState().session;
          if (session === null) throw new Error(NO_PROJECT);
          const seq = session.sequence;
          const plan = soundPlanOf(session, seq, selectionOnly ? view.getState().selection : null);
          const out = [];
          const cut = captionsService().parts({
            fps: seq.fps, segments: plan.segments, spans: plan.spans, media: session.media, partSeconds: 60,
            lookup: (id) => session.project.media.find((m) => m.id === id),
          });
          for await (const part of cut) out.push({ from: part.from, to: part.to, seconds: part.seconds, ...readPartWav(part.wav) });
          return out;
        },
      },
    });
  }, [view]);

  return (
    <div className="captions-panel">
      <div className="captions-actions">
        <Button ref={autoButton} disabled={sequence === null} onClick={() => setAutoOpen(true)}>Auto captions…</Button>
        <ImportSubtitlesButton onReport={setStatus} />
        <Button variant="outline" disabled={!hasCaptions} onClick={() => setTranslateOpen(true)}>Translate…</Button>
      </div>
      {status !== null && <p className="captions-status" role="status">{status}</p>}
      <Tabs label="Captions views" tabs={VIEWS} value={tab} onValueChange={setTab}>
        {tab === 'styles' && <CaptionStylesTab onReport={setStatus} />}
        {tab === 'transcript' && <TranscriptTab />}
      </Tabs>
      <AutoCaptionsDialog open={autoOpen} onOpenChange={setAutoOpen} onReport={setStatus} />
      <TranslateCaptionsDialog open={translateOpen} onOpenChange={setTranslateOpen} onReport={setStatus} />
    </div>
  );
}

/** "Import SRT or VTT": a subtitle file's cues as one caption clip; the result goes to the status line. */
function ImportSubtitlesButton({ onReport }: { onReport: (text: string) => void }) {
  const view = useTimelineViewStore();
  const open = useProject((s) => s !== null);
  const [busy, setBusy] = useState(false);
  const actions = useMemo(() => createTimelineActions({ view, session: () => editorStore.getState().session }), [view]);
  const files = useMemo(() => createSubtitleFiles(), []);
  const choose = async () => {
    setBusy(true);
    try {
      const said = await importSubtitleFile(files, actions);
      if (said !== null) onReport(said);
    } finally {
      setBusy(false);
    }
  };
  return <Button variant="outline" disabled={!open || busy} onClick={() => void choose()}>Import SRT or VTT</Button>;
}
