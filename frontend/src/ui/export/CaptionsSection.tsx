// The export dialog's captions group: the sequence's captions saved as a subtitle file to upload
// beside the video.
import { useRef, useState } from 'react';
import { hasCaptionWords } from '../../model/captions/subtitleFiles';
import type { SubtitleFormat } from '../../model/captions/subtitles';
import type { Sequence } from '../../model/document/project';
import { createSubtitleFiles, saveCaptionsFile, type SubtitleFiles } from '../../services/captions/subtitleFiles';
import { Button } from '../kit';

export const CAPTIONS_NOTE = 'A subtitle file to upload beside the video. VTT keeps each word\'s time.';
const FORMATS: readonly SubtitleFormat[] = ['srt', 'vtt'];

let files: SubtitleFiles | null = null;

export function CaptionsSection({ sequence, name }: { sequence: Sequence; name: string }) {
  const [saving, setSaving] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const buttons = useRef(new Map<SubtitleFormat, HTMLButtonElement | null>());
  if (!hasCaptionWords(sequence)) return null;

  const save = async (format: SubtitleFormat) => {
    setSaving(true);
    try {
      const said = await saveCaptionsFile((files ??= createSubtitleFiles()), name, sequence, format);
      if (said !== null) setResult(said);
    } finally {
      setSaving(false);
      buttons.current.get(format)?.focus();
    }
  };
  return (
    <section role="group" aria-label="Captions" className="export-captions">
      <h4>Captions</h4>
      <div className="export-captions-buttons">
        {FORMATS.map((format) => (
          <Button key={format} ref={(b) => { buttons.current.set(format, b); }} size="sm" variant="outline" disabled={saving}
            onClick={() => void save(format)}>
            {`Save as ${format.toUpperCase()}`}
          </Button>
        ))}
      </div>
      <p className="export-explanation">{CAPTIONS_NOTE}</p>
      {result !== null && <p role="status" className="export-explanation">{result}</p>}
    </section>
  );
}
