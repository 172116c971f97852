import { describe, expect, it } from 'vitest';
import { DEFAULT_TEXT_STYLE, newSequence, type MediaClip, type MediaRef, type TextClip } from '../document/project';
import type { EditCommand } from '../edit/commands';
import { History } from '../edit/history';
import { editProject } from '../edit/fixtures/editProject';
import { validateProject } from '../document/validate';
import { buildTemplate, NO_TEMPLATE_MEDIA, type TemplateLooks } from './buildTemplate';
import { sampleSequence, stillFrame, stripFrames } from './templateCards';
import {
  NICHE_STYLES, NO_PICKS, pickedLine, readPicks, TEMPLATE_SHAPES, templateDescription, TEMPLATES, templateByKey, templateSeconds,
  templateSearchText, toggleFavourite, usedTemplate, writePicks,
} from './templateCatalogue';

const picture = (id: string): MediaRef => ({ id, path: `media/${id}-0123456789ab.png`, kind: 'image', durationSeconds: null });
const video = (id: string, seconds: number): MediaRef => ({ id, path: `media/${id}-0123456789ab.mp4`, kind: 'video', durationSeconds: seconds });
const pick = (...refs: MediaRef[]) => refs.map((media) => ({ media, width: 1920, height: 1080 }));
let n = 0;
const newId = () => `id${(n += 1)}`;

const inserted = (command: EditCommand) => {
  if (command.type !== 'batch') throw new Error('a template is one batch');
  return command.commands.flatMap((c) => (c.type === 'insertClip' ? [{ trackId: c.trackId, clip: c.clip }] : []));
};

describe('the template catalogue', () => {
  it('holds 16 styles by 6 shapes, each key once, in order', () => {
    expect(NICHE_STYLES).toHaveLength(16);
    expect(TEMPLATE_SHAPES.map((s) => s.key)).toEqual(['montage', 'quick', 'story', 'showcase', 'single', 'recap']);
    expect(TEMPLATES).toHaveLength(96);
    expect(new Set(TEMPLATES.map((t) => t.key)).size).toBe(96);
    expect(TEMPLATES[0]).toMatchObject({ key: 'tpl-vlog-montage', name: 'Daily montage', shelf: 'Vlog', transition: 'cut-dissolve-smooth' });
    expect(TEMPLATES.at(-1)?.key).toBe('tpl-podcast-recap');
  });

  it('takes the quick transition for quick shapes and the texts the shape uses', () => {
    expect(templateByKey('tpl-vlog-quick')).toMatchObject({ transition: 'cut-whip-left-fast', subtitle: null, end: null, intro: null });
    expect(templateByKey('tpl-education-story')).toMatchObject({ filter: null, subtitle: { look: 'lt-minimal' }, end: { words: 'Next: lesson two' } });
    expect(templateByKey('tpl-travel-showcase')?.intro).toEqual({ seconds: 2, background: 'bg-waves-ocean' });
    expect(templateByKey('tpl-none')).toBeNull();
  });

  it('is searchable by its clip count and seconds', () => {
    const montage = templateByKey('tpl-vlog-montage')!;
    expect(templateSeconds(montage)).toBe(14.5);
    expect(templateSearchText(montage)).toContain('5 clips 14.5 seconds');
    expect(templateSearchText(montage)).toContain('diary');
  });
});

describe('building a template', () => {
  const main = () => editProject().sequences[0];

  it('refuses without media', () => {
    expect(() => buildTemplate(main(), TEMPLATES[0], { media: [] }, { frame: 0, newId })).toThrow(NO_TEMPLATE_MEDIA);
  });

  it('fills ten quick slots with three clips in turn', () => {
    const built = buildTemplate(main(), templateByKey('tpl-vlog-quick')!, { media: pick(picture('a'), picture('b'), picture('c')) }, { frame: 0, newId });
    const slots = inserted(built.command).map((c) => c.clip).filter((c): c is MediaClip => c.kind === 'media');
    expect(slots.map((c) => c.mediaId)).toEqual(['a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a']);
    expect(slots.every((c) => c.stream === 'video' && c.duration === 24)).toBe(true);
    expect(slots[0].keyframes.scale?.map((k) => k.frame)).toEqual([0, 6]);
  });

  it('cuts a 3-second story slot to a 1-second video, the next starting after it', () => {
    const built = buildTemplate(main(), templateByKey('tpl-vlog-story')!, { media: pick(video('v', 1), picture('p')) }, { frame: 10.4, newId });
    const slots = inserted(built.command).map((c) => c.clip).filter((c) => c.kind === 'media');
    expect(slots.slice(0, 2).map((c) => [c.start, c.duration])).toEqual([[10, 30], [40, 90]]);
    const title = inserted(built.command).map((c) => c.clip).find((c): c is TextClip => c.kind === 'text' && c.text === 'A day in my life')!;
    expect([title.start, title.duration]).toEqual([10, 90]);
  });

  it('shadows a title over the picture when its style has no stroke or background', () => {
    const plain = { ...DEFAULT_TEXT_STYLE, strokes: [] };
    const looks: TemplateLooks = { textLook: () => ({ style: plain, animations: { in: null, out: null, loop: null } }), background: () => null };
    const built = buildTemplate(main(), templateByKey('tpl-vlog-story')!, { media: pick(picture('p')), title: '  Hello  ' }, { frame: 0, newId }, looks);
    const title = inserted(built.command).map((c) => c.clip).find((c): c is TextClip => c.kind === 'text' && c.text === 'Hello')!;
    expect(title.style.shadows).toEqual([{ colour: '#000000b3', x: 0, y: 0.04, blur: 0.18 }]);
  });

  it('scales 16:9 media to cover a 9:16 frame', () => {
    const tall = newSequence('tall', { width: 1080, height: 1920, aspect: '9:16' });
    const built = buildTemplate(tall, templateByKey('tpl-vlog-recap')!, { media: pick(picture('p')) }, { frame: 0, newId });
    const slot = inserted(built.command).map((c) => c.clip).find((c) => c.kind === 'media')!;
    expect(slot.values.scale?.[0]).toBeCloseTo((16 / 9) / (9 / 16));
    expect(slot.keyframes.scale).toBeUndefined();
  });

  it('gives a slot of one frame no motion keyframes', () => {
    const slow = newSequence('slow', { fps: { numerator: 1, denominator: 1 } });
    const built = buildTemplate(slow, templateByKey('tpl-vlog-quick')!, { media: pick(picture('p')) }, { frame: 0, newId });
    const slot = inserted(built.command).map((c) => c.clip).find((c) => c.kind === 'media')!;
    expect(slot.duration).toBe(1);
    expect(slot.keyframes.scale).toBeUndefined();
  });

  it('adds its tracks and clips as one undo step, numbering the tracks a second time', () => {
    const project = editProject();
    const history = new History(project);
    const montage = templateByKey('tpl-vlog-montage')!;
    const choices = { media: pick(video('m-video', 100), picture('m-image')) };
    const first = buildTemplate(history.project.sequences[0], montage, choices, { frame: 0, newId });
    history.execute(first.command);
    expect(validateProject(history.project)).toEqual([]);
    expect(history.project.sequences[0].tracks.slice(0, 3).map((t) => t.name)).toEqual(['Template text', 'Template', 'V1']);
    const second = buildTemplate(history.project.sequences[0], montage, choices, { frame: first.end, newId });
    history.execute(second.command);
    expect(history.project.sequences[0].tracks.slice(0, 4).map((t) => t.name)).toEqual(['Template text', 'Template text 2', 'Template 2', 'Template']);
    expect(history.undoDepth).toBe(2);
    history.undo();
    history.undo();
    expect(history.project).toEqual(project);
  });

  it('puts transitions on every cut of the run, within half of each clip', () => {
    const built = buildTemplate(main(), templateByKey('tpl-vlog-montage')!, { media: pick(picture('p')) }, { frame: 0, newId });
    const run = inserted(built.command).filter((c) => c.clip.kind !== 'text').map((c) => c.clip);
    expect(run).toHaveLength(7);
    expect(run[0].transitionIn).toBeNull();
    expect(run.at(-1)?.transitionOut).toBeNull();
    for (const clip of run.slice(1)) expect(clip.transitionIn?.type).toBe('cut-dissolve-smooth');
    expect(built.end).toBe(Math.round(14.5 * 30));
  });
});

describe('favourites and recent templates', () => {
  it('reads what it can, drops unknown keys and keeps 12 recent, newest first', () => {
    expect(readPicks('not json')).toEqual(NO_PICKS);
    expect(readPicks(JSON.stringify({ favourites: ['tpl-vlog-quick', 'tpl-gone', 7], recent: 'x' }))).toEqual({ favourites: ['tpl-vlog-quick'], recent: [] });
    let picks = NO_PICKS;
    for (const t of TEMPLATES.slice(0, 14)) picks = usedTemplate(picks, t.key);
    picks = usedTemplate(picks, TEMPLATES[5].key);
    expect(picks.recent).toHaveLength(12);
    expect(picks.recent[0]).toBe(TEMPLATES[5].key);
    expect(readPicks(writePicks(picks))).toEqual(picks);
    expect(writePicks(toggleFavourite(toggleFavourite(NO_PICKS, 'tpl-vlog-quick'), 'tpl-vlog-quick'))).toBeNull();
  });

  it('describes a template and what is picked', () => {
    expect(templateDescription(templateByKey('tpl-vlog-single')!)).toMatch(/^8 seconds, 1 clip\. .*fewer than 1,/);
    expect(pickedLine(0, 5)).toBe('Pick the clips in the order they should play.');
    expect(pickedLine(3, 1)).toBe('3 picked for 1 slot.');
  });
});

describe('the card sample sequences', () => {
  it('builds each template over the two sample pictures at 320×180', () => {
    const montage = templateByKey('tpl-vlog-montage')!;
    const { sequence, length } = sampleSequence(montage);
    expect([sequence.width, sequence.height, length]).toEqual([320, 180, 435]);
    const slots = sequence.tracks.flatMap((t) => t.clips).filter((c): c is MediaClip => c.kind === 'media');
    expect(slots.map((c) => c.mediaId)).toEqual(['sample-park', 'sample-lake', 'sample-park', 'sample-lake', 'sample-park']);
  });

  it('shows the middle of the intro card, else 1.2 seconds in; the strip stays inside the template', () => {
    expect(stillFrame(templateByKey('tpl-vlog-montage')!, 435)).toBe(37);
    expect(stillFrame(templateByKey('tpl-vlog-quick')!, 240)).toBe(36);
    expect(stillFrame(templateByKey('tpl-vlog-quick')!, 20)).toBe(19);
    const strip = stripFrames(240);
    expect(strip).toHaveLength(12);
    expect([strip[0], strip[11]]).toEqual([10, 230]);
    expect(Math.max(...stripFrames(5))).toBe(4);
  });
});
