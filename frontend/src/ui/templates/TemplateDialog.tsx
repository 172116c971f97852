// The dialog of one template: the project's videos and pictures to pick in order, the words, and
// "Add to the timeline", which adds the whole template as one edit.

import { useState } from 'react';
import { buildTemplate, type TemplateMedia } from '../../model/inspector/buildTemplate';
import { catalogueTemplateLooks } from '../../model/inspector/templateLooks';
import { mediaName } from '../../model/inspector/fields';
import {
  NO_PROJECT_MEDIA, NONE_LEFT, pickedLine, TEMPLATE_REFUSED, templateAdded, templateDescription, type Template,
} from '../../model/inspector/templateCatalogue';
import { timecode } from '../../model/timeline/timecode';
import { editorStore, useProject } from '../../services/editor';
import { newId } from '../../services/project/ids';
import { Button, Dialog, Field, Input } from '../kit';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';

interface Props {
  readonly template: Template;
  onClose(): void;
  onAdded(message: string): void;
  onMessage(message: string): void;
}

export function TemplateDialog({ template, onClose, onAdded, onMessage }: Props) {
  const media = useProject((s) => s?.project.media ?? []);
  const hasSequence = useProject((s) => s !== null);
  const pictures = media.filter((m) => m.kind === 'video' || m.kind === 'image');
  const [picked, setPicked] = useState<string[]>(() => pictures.slice(0, template.slots.length).map((m) => m.id));
  const [title, setTitle] = useState('');
  const [subtitle, setSubtitle] = useState('');
  const [end, setEnd] = useState('');
  const edits = useTimelineEdits();
  const view = useTimelineViewStore();
  const toggle = (id: string) => setPicked(picked.includes(id) ? picked.filter((p) => p !== id) : [...picked, id]);

  const add = () => {
    const session = editorStore.getState().session;
    if (session === null) return;
    const chosen: TemplateMedia[] = picked.flatMap((id) => {
      const ref = session.project.media.find((m) => m.id === id);
      const probe = session.probe(id);
      return ref === undefined ? [] : [{ media: ref, width: probe?.width ?? null, height: probe?.height ?? null }];
    });
    if (chosen.length === 0) return onMessage(NONE_LEFT);
    const sequence = session.sequence;
    const rate = sequence.fps.numerator / sequence.fps.denominator;
    const built = buildTemplate(sequence, template, { media: chosen, title, subtitle, end }, { frame: view.getState().playhead, newId }, catalogueTemplateLooks(rate));
    if (!edits.execute(built.command)) return onMessage(TEMPLATE_REFUSED);
    view.getState().select([built.clipIds[0]]);
    onAdded(templateAdded(template.name, timecode(built.start, rate), timecode(built.end, rate)));
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={template.name}
      description={templateDescription(template)}
      size="lg"
      footer={(
        <>
          <Button variant="secondary" onClick={onClose}>Cancel</Button>
          <Button disabled={picked.length === 0 || !hasSequence} onClick={add}>Add to the timeline</Button>
        </>
      )}
    >
      <fieldset className="template-clips">
        <legend>Your clips</legend>
        {pictures.length === 0 ? <p>{NO_PROJECT_MEDIA}</p> : (
          <div className="template-toggles">
            {pictures.map((m) => {
              const at = picked.indexOf(m.id);
              const name = mediaName(m) ?? 'Media';
              return (
                <button key={m.id} type="button" aria-pressed={at >= 0} onClick={() => toggle(m.id)}>
                  {at >= 0 ? `${at + 1} · ${name}` : name}
                </button>
              );
            })}
          </div>
        )}
        <p className="field-note">{pickedLine(picked.length, template.slots.length)}</p>
      </fieldset>
      <Field label="Title">
        <Input maxLength={80} placeholder={template.title.words} value={title} onChange={(e) => setTitle(e.target.value)} />
      </Field>
      {template.subtitle !== null && (
        <Field label="Subtitle">
          <Input maxLength={120} placeholder={template.subtitle.words} value={subtitle} onChange={(e) => setSubtitle(e.target.value)} />
        </Field>
      )}
      {template.end !== null && (
        <Field label="End words">
          <Input maxLength={80} placeholder={template.end.words} value={end} onChange={(e) => setEnd(e.target.value)} />
        </Field>
      )}
    </Dialog>
  );
}
