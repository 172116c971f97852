// The voice picker: the 28 local voices with their quality in plain words, a Listen button that
// speaks a sample sentence, and the voice pack's download with its progress.
import { useEffect, useRef, useState } from 'react';
import { Button, Field, Progress, Select, type SelectOption } from '../kit';
import { toSpeechFailure, useLocalVoice, type PackStatus, type Playing, type Take } from '../../services/voice/localVoice';
import {
  DOWNLOAD_STOPPED_WORDS, KOKORO_VOICES, NOT_IN_BUILD_WORDS, SAMPLE_SENTENCE, downloadFailedWords, packOfferWords,
  packProgressPercent, packProgressWords, statusUnknownWords, voiceFailureWords,
} from '../../services/voice/voices';

interface VoicePickerProps {
  voice: string;
  onVoiceChange: (voice: string) => void;
  disabled?: boolean;
  onReadyChange?: (ready: boolean) => void;
}

interface Message {
  text: string;
  failure: boolean;
}

/** Samples made while the page lives, one per voice. */
const samples = new Map<string, Take>();

const OPTIONS: SelectOption[] = KOKORO_VOICES.map((v) => ({ value: v.id, label: v.name, detail: v.detail }));

export function VoicePicker({ voice, onVoiceChange, disabled = false, onReadyChange }: VoicePickerProps) {
  const client = useLocalVoice();
  const [status, setStatus] = useState<PackStatus | null>(null);
  const [progress, setProgress] = useState<{ held: number; total: number } | null>(null);
  const [sampling, setSampling] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);
  const download = useRef<AbortController | null>(null);
  const sample = useRef<AbortController | null>(null);
  const playing = useRef<Playing | null>(null);

  const refresh = () =>
    client.status().then(setStatus, (reason: unknown) => {
      setStatus(null);
      setMessage({ text: statusUnknownWords(toSpeechFailure(reason).message), failure: true });
    });

  useEffect(() => {
    void refresh();
    return () => {
      download.current?.abort();
      sample.current?.abort();
      playing.current?.stop();
      client.rest().catch(() => {});
    };
    // The client is the page's for as long as the picker is shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const ready = status !== null && status.runtime && status.ready && progress === null;
  const readyReport = useRef<boolean | null>(null);
  useEffect(() => {
    if (readyReport.current === ready) return;
    readyReport.current = ready;
    onReadyChange?.(ready);
  }, [ready, onReadyChange]);

  const startDownload = async () => {
    if (download.current) return;
    const controller = new AbortController();
    download.current = controller;
    setProgress({ held: status?.held ?? 0, total: status?.bytes ?? 0 });
    setMessage(null);
    try {
      await client.download((held, total) => {
        if (!controller.signal.aborted) setProgress({ held, total });
      }, controller.signal);
    } catch (reason) {
      const stopped = controller.signal.aborted || toSpeechFailure(reason).code === 'stopped';
      setMessage(stopped
        ? { text: DOWNLOAD_STOPPED_WORDS, failure: !controller.signal.aborted }
        : { text: downloadFailedWords(toSpeechFailure(reason).message), failure: true });
    } finally {
      download.current = null;
      setProgress(null);
      await client.status().then(setStatus, () => {});
    }
  };

  const listen = async () => {
    if (sample.current || playing.current) {
      sample.current?.abort();
      playing.current?.stop();
      return;
    }
    const controller = new AbortController();
    sample.current = controller;
    setSampling(true);
    setMessage(null);
    try {
      let take = samples.get(voice);
      if (!take) {
        take = await client.speak({ text: SAMPLE_SENTENCE, voice, speed: 1 }, undefined, controller.signal);
        samples.set(voice, take);
      }
      if (controller.signal.aborted) return;
      const play = client.play(take.wav);
      playing.current = play;
      await play.done;
    } catch (reason) {
      if (!controller.signal.aborted) setMessage({ text: voiceFailureWords(toSpeechFailure(reason)), failure: true });
    } finally {
      sample.current = null;
      playing.current = null;
      setSampling(false);
    }
  };

  const shownName = KOKORO_VOICES.find((v) => v.id === voice)?.name ?? voice;
  const held = status !== null && status.held > 0 && status.held < status.bytes;

  return (
    <div className="voice-picker">
      <div className="voice-picker-row">
        <Field label="Voice">
          <Select value={voice} onValueChange={onVoiceChange} options={OPTIONS} disabled={disabled || sampling} />
        </Field>
        <Button
          variant="secondary"
          disabled={!ready || disabled}
          aria-label={sampling ? 'Stop the sample' : `Listen to ${shownName}`}
          onClick={() => void listen()}
        >
          {sampling ? 'Stop' : 'Listen'}
        </Button>
      </div>
      {progress !== null ? (
        <div className="voice-picker-pack">
          <Progress stage={packProgressWords(progress.held, progress.total)} percent={packProgressPercent(progress.held, progress.total)} />
          <Button variant="outline" onClick={() => download.current?.abort()}>Stop the download</Button>
        </div>
      ) : status === null && message === null ? (
        <p className="voice-picker-note">Looking for the voice pack…</p>
      ) : status !== null && status.runtime && !status.ready ? (
        <div className="voice-picker-pack">
          <p className="voice-picker-note">{packOfferWords(status.bytes, status.held)}</p>
          <Button
            variant="primary"
            aria-label={held ? 'Go on with the download' : 'Download the voice pack'}
            onClick={() => void startDownload()}
          >
            {held ? 'Go on' : 'Download'}
          </Button>
        </div>
      ) : status !== null && !status.runtime ? (
        <p className="voice-picker-note">{NOT_IN_BUILD_WORDS}</p>
      ) : null}
      {message && (
        <p className="voice-picker-message" role={message.failure ? 'alert' : 'status'}>
          {message.text}
        </p>
      )}
    </div>
  );
}
