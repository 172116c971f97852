// The transcript of the sequence's captions: each on-screen card as a line to read, correct, split,
// merge and nudge, with find and replace above. Every change is one edit of the document.

import { useEffect, useMemo, useRef, useState } from 'react';
import { failureSentence } from '../../model/captions/captionClips';
import {
  canSplit, countMatches, cursorWord, editLine, lineKey, lineTime, matchText, mergeLine, nextCaption, nudgeFrames,
  replaceInCaptions, shiftLine, splitLine, spokenLine, transcriptLines, type TranscriptLine,
} from '../../model/captions/transcript';
import type { Sequence } from '../../model/document/project';
import type { Built } from '../../model/timeline/builders';
import { editorStore, useProject } from '../../services/editor';
import { usePlayhead } from '../selection/usePlayhead';
import { Button, Input } from '../kit';
import { createTimelineActions } from '../editor/actions';
import { useTimelineView, useTimelineViewStore } from '../editor/TimelineView';
import './transcript.css';

export const NO_LINES = 'No captions yet. Add some from Styles, or make them from the speech with Auto captions.';

/** Runs a caption edit: a refusal of the caption rules or of the timeline goes to the status line. */
function useCaptionEdits() {
  const view = useTimelineViewStore();
  const actions = useMemo(() => createTimelineActions({ view, session: () => editorStore.getState().session }), [view]);
  return {
    actions,
    attempt(make: () => Built): boolean {
      try {
        return actions.run(make());
      } catch (error) {
        view.getState().setStatus(failureSentence(error), 'refusal');
        return false;
      }
    },
  };
}

export function Transcript() {
  const sequence = useProject((s) => s?.sequence ?? null);
  if (sequence === null) return null;
  return (
    <div className="transcript">
      <FindReplace sequence={sequence} />
      <Lines sequence={sequence} />
    </div>
  );
}

function FindReplace({ sequence }: { sequence: Sequence }) {
  const { attempt } = useCaptionEdits();
  const [query, setQuery] = useState('');
  const [replacement, setReplacement] = useState('');
  const [result, setResult] = useState('');
  const count = useMemo(() => countMatches(sequence, query), [sequence, query]);
  const replaceAll = () => {
    const replaced = replaceInCaptions(sequence, query, replacement);
    if (replaced.command === null || attempt(() => replaced.command)) setResult(replaced.message);
  };
  return (
    <div role="group" aria-label="Find and replace" className="transcript-find">
      <label>
        <span>Find</span>
        <Input value={query} onChange={(event) => { setQuery(event.currentTarget.value); setResult(''); }} />
      </label>
      <output className="transcript-count">{matchText(query, count)}</output>
      <label>
        <span>Replace with</span>
        <Input value={replacement} onChange={(event) => setReplacement(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && count > 0) {
              event.preventDefault();
              replaceAll();
            }
          }} />
      </label>
      <Button size="sm" variant="outline" disabled={count === 0} onClick={replaceAll}>Replace all</Button>
      <output role="status" className="transcript-result">{result}</output>
    </div>
  );
}

function Lines({ sequence }: { sequence: Sequence }) {
  const lines = useMemo(() => transcriptLines(sequence), [sequence]);
  const playhead = usePlayhead();
  const playing = useTimelineView((v) => v.playing);
  const list = useRef<HTMLOListElement>(null);
  const spoken = spokenLine(lines, playhead);
  const spokenKey = spoken === null ? null : lineKey(spoken);

  useEffect(() => {
    const element = list.current;
    if (!playing || spokenKey === null || element === null || element.contains(document.activeElement)) return;
    element.querySelector('[aria-current="true"]')?.scrollIntoView({ block: 'nearest' });
  }, [playing, spokenKey]);

  if (lines.length === 0) return <p className="transcript-empty">{NO_LINES}</p>;
  return (
    <ol ref={list} className="transcript-lines" aria-label="Transcript">
      {lines.map((line) => (
        <Line key={lineKey(line)} sequence={sequence} line={line} spoken={lineKey(line) === spokenKey} />
      ))}
    </ol>
  );
}

function Line({ sequence, line, spoken }: { sequence: Sequence; line: TranscriptLine; spoken: boolean }) {
  const { actions, attempt } = useCaptionEdits();
  const view = useTimelineViewStore();
  const [text, setText] = useState(line.text);
  const [cursor, setCursor] = useState(0);
  useEffect(() => setText(line.text), [line.text]);
  const fps = sequence.fps.numerator / sequence.fps.denominator;
  const time = lineTime(line.start, fps);
  const editing = text !== line.text;
  const word = cursorWord(text, cursor);
  const mergeable = line.clipLast && nextCaption(sequence, line) !== null;

  const commit = () => {
    if (!editing) return;
    if (!attempt(() => editLine(sequence, line, text))) setText(line.text);
  };
  const readCursor = (input: HTMLInputElement) => setCursor(input.selectionStart ?? 0);
  const goTo = () => {
    view.getState().setPlayhead(line.start);
    view.getState().select([line.clipId]);
  };
  return (
    <li className="transcript-line" aria-current={spoken ? 'true' : undefined}>
      <a href="#" className="transcript-time" aria-label={`Go to ${time}`} onClick={(event) => { event.preventDefault(); goTo(); }}>{time}</a>
      <Input aria-label={`Words at ${time}`} value={text}
        onChange={(event) => { setText(event.currentTarget.value); readCursor(event.currentTarget); }}
        onSelect={(event) => readCursor(event.currentTarget)} onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            commit();
          } else if (event.key === 'Escape') {
            event.preventDefault();
            setText(line.text);
          }
        }} />
      <span className="transcript-actions">
        <Button size="sm" variant="ghost" onClick={() => attempt(() => shiftLine(sequence, line, -nudgeFrames(sequence)))}>Earlier by a tenth of a second</Button>
        <Button size="sm" variant="ghost" onClick={() => attempt(() => shiftLine(sequence, line, nudgeFrames(sequence)))}>Later by a tenth of a second</Button>
        <Button size="sm" variant="ghost" disabled={editing || !canSplit(line, word)}
          onClick={() => { const ctx = actions.context(); if (ctx !== null) attempt(() => splitLine(ctx, line, word)); }}>
          Split the caption at the cursor
        </Button>
        {mergeable && <Button size="sm" variant="ghost" onClick={() => attempt(() => mergeLine(sequence, line))}>Merge with the next caption</Button>}
      </span>
    </li>
  );
}
