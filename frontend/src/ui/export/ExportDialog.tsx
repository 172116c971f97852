// The export dialog: what the video is for, its name and loudness, the Export button, and the queue of exports
// with their stages, progress, outcomes and reasons.
import { Trash2, X } from 'lucide';
import { useEffect, useRef, useState } from 'react';
import { EXPORT_PRESETS, presetById } from '../../model/export/presets';
import {
  EMPTY_QUEUE, EMPTY_SEQUENCE, ENCODER_TEXT, EXPORT_DESCRIPTION, FILE_NAME_HINT, LOUDNESS_CHOICES, MAX_FILE_NAME, NOTIFY_TEXT,
  STAGE_TEXTS, leftBehindText, outcomeText, shortsWarning, summaryLine, timeLeftText,
} from '../../model/export/texts';
import { sequenceEnd } from '../../model/plan';
import { useExportJobs, type ExportJob } from '../../services/exports/exportJobs';
import { readBackProbes } from '../../services/exports/readBack';
import { previewPlaying } from '../../services/preview/previewEngine';
import { asSentence, errorMessage } from '../../services/ipc/errors';
import { appLogger, logShown } from '../../services/logging/logger';
import { useProject } from '../../services/editor';
import { MUST_UPDATE_TO_EXPORT, useUpdates } from '../../services/updates';
import { CaptionsSection } from './CaptionsSection';
import { Badge, Button, Chip, ChipRow, Dialog, Field, IconButton, Input, Progress, Switch } from '../kit';

export function ExportDialog() {
  const open = useExportJobs((s) => s.open);
  const setOpen = useExportJobs((s) => s.setOpen);
  const presetId = useExportJobs((s) => s.presetId);
  const loudness = useExportJobs((s) => s.loudness);
  const notify = useExportJobs((s) => s.notify);
  const choosing = useExportJobs((s) => s.choosing);
  const jobs = useExportJobs((s) => s.jobs);
  const updateRequired = useUpdates((s) => s.required);
  const session = useProject((s) => s);
  const projectName = useProject((s) => s?.name ?? '');
  const sequence = useProject((s) => (s === null ? null : s.nested(s.mainSequence)));
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [fourK, setFourK] = useState(false);
  const button = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return;
    setName(projectName);
    setError(null);
  }, [open, projectName]);

  useEffect(() => {
    if (!open || sequence === null) return;
    let live = true;
    const fallBack = () => {
      if (!live) return;
      setFourK(false);
      if (useExportJobs.getState().presetId === '4k') useExportJobs.getState().setPreset('youtube');
    };
    useExportJobs.getState().canExport(sequence, '4k').then((can) => (can ? live && setFourK(true) : fallBack()), fallBack);
    return () => {
      live = false;
    };
  }, [open, sequence]);

  const show = (text: string | null) => {
    setError(text);
    logShown(appLogger(), text);
  };

  const preset = presetById(presetId);
  const empty = sequence === null || sequenceEnd(sequence) === 0;
  const warning = sequence === null ? null : shortsWarning(sequence, preset);
  const chosenLoudness = LOUDNESS_CHOICES.find((c) => c.value === loudness) ?? LOUDNESS_CHOICES[0];

  const onExport = async () => {
    if (session === null || sequence === null) return;
    show(null);
    const media = session.project.media;
    try {
      await useExportJobs.getState().start({
        sequence,
        name: name.trim() || session.name,
        context: { media: session.media, lookup: (id) => media.find((m) => m.id === id), isPlaying: () => previewPlaying.playing() },
      });
    } catch (reason) {
      show(asSentence(errorMessage(reason)));
    } finally {
      button.current?.focus();
    }
  };

  return (
    <Dialog open={open} onOpenChange={setOpen} title="Export" description={EXPORT_DESCRIPTION} size="lg">
      <section className="export-settings" aria-labelledby="export-settings-heading">
        <h3 id="export-settings-heading" className="sr-only">
          Settings
        </h3>
        <ChipRow legend="For">
          {EXPORT_PRESETS.filter((p) => p.id !== '4k' || fourK).map((p) => (
            <Chip key={p.id} selected={p.id === presetId} onClick={() => useExportJobs.getState().setPreset(p.id)}>
              {p.label}
            </Chip>
          ))}
        </ChipRow>
        {sequence !== null && <p className="export-summary tabular">{summaryLine(sequence, preset)}</p>}
        {warning !== null && <p className="export-warning">{warning}</p>}
        <Field label="File name" hint={FILE_NAME_HINT}>
          <Input value={name} maxLength={MAX_FILE_NAME} onChange={(e) => setName(e.target.value)} />
        </Field>
        <p className="export-encoder">{ENCODER_TEXT}</p>
        <ChipRow legend="Loudness">
          {LOUDNESS_CHOICES.map((c) => (
            <Chip key={c.value} selected={c.value === loudness} onClick={() => useExportJobs.getState().setLoudness(c.value)}>
              {c.label}
            </Chip>
          ))}
        </ChipRow>
        <p className="export-explanation">{chosenLoudness.explanation}</p>
        <Switch checked={notify} onCheckedChange={(on) => useExportJobs.getState().setNotify(on)} label={NOTIFY_TEXT} />
        {session !== null && <CaptionsSection sequence={session.mainSequence} name={name.trim() || session.name} />}
        {updateRequired && <p className="export-warning">{MUST_UPDATE_TO_EXPORT}</p>}
        {session !== null && empty && <p className="export-explanation">{EMPTY_SEQUENCE}</p>}
        <Button
          ref={button}
          aria-keyshortcuts="Control+E"
          disabled={session === null || empty || updateRequired}
          loading={choosing}
          onClick={() => void onExport()}
        >
          Export
        </Button>
        {error !== null && (
          <p role="alert" className="field-error">
            {error}
          </p>
        )}
      </section>
      <section className="export-queue" aria-labelledby="export-queue-heading">
        <h3 id="export-queue-heading">Queue</h3>
        {jobs.length === 0 ? (
          <p className="export-explanation">{EMPTY_QUEUE}</p>
        ) : (
          <ul aria-label="Exports" className="export-rows">
            {jobs.map((job) => (
              <ExportRow key={job.key} job={job} />
            ))}
          </ul>
        )}
      </section>
    </Dialog>
  );
}

const BADGES = {
  queued: { text: 'Queued', tone: 'neutral' },
  done: { text: 'Exported', tone: 'success' },
  failed: { text: 'Failed', tone: 'danger' },
  cancelled: { text: 'Cancelled', tone: 'neutral' },
} as const;

function ExportRow({ job }: { job: ExportJob }) {
  const [why, setWhy] = useState(false);
  const row = useRef<HTMLLIElement>(null);
  const actions = useExportJobs.getState();
  const label = presetById(job.presetId).label;
  const active = job.state === 'queued' || job.state === 'running';
  const badge = job.state === 'running' ? null : BADGES[job.state];

  useEffect(() => {
    const element = row.current as (HTMLLIElement & { duriraExport?: unknown }) | null;
    if (element === null) return;
    const reader = job.state === 'done' ? useExportJobs.getState().reader(job.key) : null;
    element.duriraExport = reader === null ? undefined : readBackProbes(job, reader);
  }, [job]);

  return (
    <li ref={row} data-export={job.key} className="export-row">
      <div className="export-row-head">
        <span className="export-row-name" title={job.path}>
          {job.fileName} · {label}
        </span>
        {badge !== null && <Badge tone={badge.tone}>{badge.text}</Badge>}
        {active && <IconButton size="sm" icon={X} label={`Cancel ${job.fileName}`} onClick={() => actions.cancel(job.key)} />}
        {job.state === 'failed' && (
          <Button size="sm" variant="ghost" aria-expanded={why} onClick={() => setWhy(!why)}>
            Why?
          </Button>
        )}
        {!active && (
          <IconButton size="sm" icon={Trash2} label={`Remove ${job.fileName} from the list`} onClick={() => actions.dismiss(job.key)} />
        )}
      </div>
      {job.state === 'running' && (
        <Progress stage={STAGE_TEXTS[job.stage]} percent={job.percent} remaining={timeLeftText(job.remaining) ?? undefined} />
      )}
      {job.state === 'done' && job.outcome !== null && (
        <div className="export-row-done">
          <span className="tabular">{outcomeText(job.outcome)}</span>
          <Button size="sm" variant="outline" onClick={() => actions.reveal(job.key)}>
            Show in folder
          </Button>
        </div>
      )}
      {job.state === 'failed' && why && (
        <p className="export-reason">
          {asSentence(job.error ?? '')} {leftBehindText(job.leftBehind, job.path)}
        </p>
      )}
      {job.state === 'cancelled' && job.leftBehind && <p className="export-warning">{leftBehindText(true, job.path)}</p>}
    </li>
  );
}
