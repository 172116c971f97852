// One studio task at a time: its stage, share and time left on the progress line, Stop, and its failure as
// the dialog's alert.
import { useEffect, useRef, useState } from 'react';
import { timeLeftText } from '../../model/export/texts';
import { timeLeft } from '../../model/studio/take';
import { failureWords, STOPPED } from '../../services/studio/failureWords';

export interface Running {
  label: string;
  share: number | null;
  started: number;
}

/** Tells the progress line the share done (null: unknown) and, when given, the new stage. */
export type Share = (done: number | null, label?: string) => void;

export function useStudioJob() {
  const [running, setRunning] = useState<Running | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [, tick] = useState(0);
  const run = useRef<AbortController | null>(null);

  useEffect(() => () => run.current?.abort(), []);

  // The time left is worded again each second while a task runs.
  useEffect(() => {
    if (running === null) return;
    const timer = setInterval(() => tick((n) => n + 1), 1000);
    return () => clearInterval(timer);
  }, [running]);

  /** Runs one task unless one runs; a failure not asked for by Stop is worded for `account`. */
  const runJob = async (label: string, work: (signal: AbortSignal, share: Share) => Promise<void>, account?: string | null) => {
    if (running !== null) return;
    const controller = new AbortController();
    run.current = controller;
    setAlert(null);
    setNotice(null);
    setStatus(null);
    setRunning({ label, share: null, started: performance.now() });
    try {
      await work(controller.signal, (share, next) => setRunning((r) => (r === null ? r : { ...r, share, label: next ?? r.label })));
    } catch (error) {
      const words = failureWords(error, account);
      if (!controller.signal.aborted && words !== STOPPED) setAlert(words);
    } finally {
      run.current = null;
      setRunning(null);
    }
  };

  const stop = () => run.current?.abort();

  /** Clears the sentences of the last task. */
  const clear = () => {
    setAlert(null);
    setNotice(null);
    setStatus(null);
  };

  const left = running === null ? null : timeLeftText(timeLeft((performance.now() - running.started) / 1000, running.share));

  return { running, busy: running !== null, left, alert, setAlert, notice, setNotice, status, setStatus, runJob, stop, clear };
}

export type StudioJob = ReturnType<typeof useStudioJob>;

/** The dialog's open change: closing it stops its task and writes its draft now. */
export const closer = (onOpenChange: (open: boolean) => void, stop: () => void, flush: () => void) => (next: boolean) => {
  if (!next) {
    stop();
    flush();
  }
  onOpenChange(next);
};
