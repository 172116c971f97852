// The Text tab: the text looks as cards by shelf and by search; a card adds its look as a new text
// clip at the playhead (or is dragged onto the timeline), stars it, or deletes a user template.
import { Star, Trash2 } from 'lucide';
import { Fragment, useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { addTextLook } from '../../model/titles/applyLook';
import { MY_TEMPLATES, SHELF_NAMES, findLook, shelfLooks } from '../../model/titles/looksStore';
import { TEXT_SHELVES, type TextPreset } from '../../model/titles/textLooks';
import { editFailure } from '../../model/timeline/editFailure';
import { editorStore, useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import type { TimelineViewStore } from '../../model/timeline/viewState';
import { newId } from '../../services/project/ids';
import { Button, Chip, ChipRow, Icon, Input } from '../kit';
import { registerDrop, TEXT_TYPE } from '../editor/drops';
import { useTimelineViewStore } from '../editor/TimelineView';
import { LookCard } from './LookCard';
import { installTextMeasurer } from './textMeasurer';
import { PAGE, TEXT_PANEL_TEXTS as T, textLooks } from './textLooks';
import './textPanel.css';

/** Adds a look as a new text clip at a frame; a refusal goes to the status line. */
export function addLook(session: EditorProject, view: TimelineViewStore, look: TextPreset, frame: number, trackId: string | null): string | null {
  const added = addTextLook(session.sequence, look, frame, trackId, newId);
  try {
    session.history.execute(added.command);
  } catch (error) {
    view.getState().setStatus(editFailure(error), 'refusal');
    return null;
  }
  textLooks.used(look.key);
  view.getState().select([added.clipId]);
  return added.clipId;
}

/** A look's key dropped on the timeline: the look added at that frame on that track. */
registerDrop(TEXT_TYPE, (key, { trackId, frame, view }) => {
  const look = findLook(textLooks.get(), key.trim());
  const session = editorStore.getState().session;
  if (look === null) view.getState().setStatus(T.notTextLook, 'refusal');
  else if (session !== null) addLook(session, view, look, frame, trackId ?? '');
});

export function TextPanel() {
  const state = useStore(textLooks.state);
  const session = useProject((s) => s);
  const view = useTimelineViewStore();
  const [shelf, setShelf] = useState('All');
  const [query, setQuery] = useState('');
  const [shown, setShown] = useState(PAGE);
  const [asking, setAsking] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const listed = useMemo(() => shelfLooks(state, shelf, query), [state, shelf, query]);
  const visible = listed.slice(0, shown);
  const noSequence = session === null;

  useEffect(() => installTextMeasurer(root.current!), []);

  const choose = (next: string) => {
    setShelf(next);
    setShown(PAGE);
  };

  const add = (look: TextPreset) => {
    if (session !== null) addLook(session, view, look, view.getState().playhead, null);
  };

  const card = (look: TextPreset) => {
    const favourite = state.favourites.includes(look.key);
    const mine = look.category === MY_TEMPLATES;
    return (
      <LookCard key={look.key} look={look} disabled={noSequence || asking === look.key} onAdd={() => add(look)}>
        <button type="button" className="text-look-star" aria-pressed={favourite} aria-label={favourite ? T.starOn(look.label) : T.starOff(look.label)}
          title={favourite ? T.starOnTitle : T.starOffTitle} onClick={() => textLooks.toggleFavourite(look.key)}>
          <Icon icon={Star} />
        </button>
        {mine && (
          <button type="button" className="text-look-delete" aria-label={T.deleteLabel(look.label)} title={T.deleteTitle} onClick={() => setAsking(look.key)}>
            <Icon icon={Trash2} />
          </button>
        )}
        {asking === look.key && (
          <div className="text-look-question" role="alertdialog" aria-label={T.question(look.label)}>
            <p>{T.question(look.label)}</p>
            <Button variant="destructive" onClick={() => { textLooks.forget(look.key); setAsking(null); }}>Delete</Button>
            <Button variant="secondary" autoFocus onClick={() => setAsking(null)}>Keep</Button>
          </div>
        )}
      </LookCard>
    );
  };

  const sections = shelf === 'All'
    ? [MY_TEMPLATES, ...TEXT_SHELVES].map((name) => ({ name, looks: visible.filter((l) => l.category === name) })).filter((s) => s.looks.length > 0)
    : null;
  const empty = query.trim() !== '' ? T.noMatch : T.empty[shelf] ?? T.emptyShelf;

  return (
    <div className="text-panel" ref={root} data-text-panel="">
      <p className="text-panel-intro">{T.intro}</p>
      <Input aria-label={T.search} placeholder={T.placeholder} value={query} onChange={(event) => { setQuery(event.currentTarget.value); setShown(PAGE); }} />
      <ChipRow legend={T.shelves}>
        {SHELF_NAMES.map((name) => (
          <Chip key={name} selected={shelf === name} onClick={() => choose(name)}
            count={name === 'Favourites' ? state.favourites.length : name === MY_TEMPLATES ? state.mine.length : undefined}>
            {name}
          </Chip>
        ))}
      </ChipRow>
      {listed.length === 0 && <p className="text-panel-empty">{empty}</p>}
      {sections !== null
        ? sections.map((s) => (
          <Fragment key={s.name}>
            <h4 className="text-panel-shelf">{s.name}</h4>
            <ul className="text-looks" aria-label={`${s.name} text looks`}>{s.looks.map(card)}</ul>
          </Fragment>
        ))
        : listed.length > 0 && <ul className="text-looks" aria-label="Text looks">{visible.map(card)}</ul>}
      {listed.length > shown && <Button onClick={() => setShown(shown + PAGE)}>{T.more(listed.length - shown)}</Button>}
    </div>
  );
}
