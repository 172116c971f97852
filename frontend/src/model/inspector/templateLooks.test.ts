import { describe, expect, it } from 'vitest';
import { newSequence, type MediaRef, type ShapeClip, type TextClip } from '../document/project';
import { transitionPresetByKey } from '../catalogues/transitions';
import { filterByKey } from '../render/filters/colourFilters';
import { buildTemplate } from './buildTemplate';
import { TEMPLATES, templateByKey } from './templateCatalogue';
import { catalogueTemplateLooks } from './templateLooks';

const looks = catalogueTemplateLooks(30);

describe('the looks a template takes from the catalogues', () => {
  it('finds every title look and background the templates name', () => {
    const missing = TEMPLATES.flatMap((t) => [
      ...[t.title, t.subtitle, t.end].flatMap((text) => (text === null || looks.textLook(text.look, 90) !== null ? [] : [`${t.key}: ${text.look}`])),
      ...[t.intro, t.outro].flatMap((card) => (card === null || looks.background(card.background) !== null ? [] : [`${t.key}: ${card.background}`])),
    ]);
    expect(missing).toEqual([]);
  });

  it('finds every filter and transition the templates name', () => {
    const missing = TEMPLATES.flatMap((t) => [
      ...(t.filter === null || filterByKey(t.filter) !== null ? [] : [`${t.key}: ${t.filter}`]),
      ...(transitionPresetByKey(t.transition) !== null ? [] : [`${t.key}: ${t.transition}`]),
    ]);
    expect(missing).toEqual([]);
  });

  it('gives a built template its titles in their look and its cards their background', () => {
    const template = templateByKey('tpl-travel-showcase')!;
    const clip: MediaRef = { id: 'm', path: 'media/m-0123456789ab.png', kind: 'image', durationSeconds: null };
    let n = 0;
    const built = buildTemplate(newSequence('s', { tracks: [] }), template, { media: [{ media: clip, width: 1920, height: 1080 }] },
      { frame: 0, newId: () => `id${(n += 1)}` }, looks);
    if (built.command.type !== 'batch') throw new Error('a template is one batch');
    const clips = built.command.commands.flatMap((c) => (c.type === 'insertClip' ? [c.clip] : []));
    const title = clips.find((c): c is TextClip => c.kind === 'text')!;
    expect(title.style.preset).toBe(template.title.look);
    expect(title.style).toEqual(expect.objectContaining({ font: looks.textLook(template.title.look, title.duration)!.style.font }));
    const card = clips.find((c): c is ShapeClip => c.kind === 'shape')!;
    expect(card.effects.map((e) => e.type)).toEqual(looks.background('bg-waves-ocean')!.effects.map((e) => e.type));
    expect(card.effects.length).toBeGreaterThan(0);
  });
});
