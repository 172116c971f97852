// The Templates tab: the 96 templates in the catalogue picker, by shelf with search, favourites and
// recent, and the dialog that builds the chosen one from the user's clips and words.

import { useEffect, useMemo, useRef, useState } from 'react';
import {
  readPicks, TEMPLATE_PICKS_KEY, TEMPLATES, TEMPLATES_INTRO, TEMPLATES_SEARCH_HINT, templateByKey, templateSearchText, templateSeconds,
  toggleFavourite, usedTemplate, writePicks, type Template, type TemplatePicks,
} from '../../model/inspector/templateCatalogue';
import { readKey, writeKey } from '../../services/preferences/storage';
import { CardRenderer, noTemplate, type CardFrames } from '../../services/templates/cardRenderer';
import { CataloguePicker, type CatalogueCard } from '../library/CataloguePicker';
import { TemplateCardImage } from './TemplateCardImage';
import { TemplateDialog } from './TemplateDialog';
import './templates.css';

const SHELVES = [...new Set(TEMPLATES.map((t) => t.shelf))];

const templateCard = (t: Template): CatalogueCard => ({
  key: t.key, name: t.name, category: t.shelf, words: templateSearchText(t), detail: `${t.slots.length} clips · ${templateSeconds(t)} seconds`,
});

export function TemplatesPanel() {
  const [picks, setPicksState] = useState<TemplatePicks>(() => readPicks(readKey(TEMPLATE_PICKS_KEY)));
  const [chosen, setChosen] = useState<Template | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [renderer] = useState(() => new CardRenderer());
  const cards = useMemo(() => TEMPLATES.map(templateCard), []);
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => () => void renderer.destroy(), [renderer]);
  // For automated checks: the card's still and strip of a template, as PNG data URLs.
  useEffect(() => {
    const element = panel.current!;
    Object.defineProperty(element, 'duriraTemplates', {
      configurable: true,
      enumerable: false,
      value: {
        frames: (key: string): Promise<CardFrames> => {
          const template = templateByKey(key);
          return template === null ? Promise.reject(new Error(noTemplate(key))) : renderer.frames(template);
        },
      },
    });
  }, [renderer]);
  const setPicks = (next: TemplatePicks) => {
    setPicksState(next);
    writeKey(TEMPLATE_PICKS_KEY, writePicks(next));
  };
  return (
    <div ref={panel} className="templates-panel">
      <CataloguePicker
        noun="template"
        cards={cards}
        categories={SHELVES}
        library={{ ...picks, toggleFavourite: (key) => setPicks(toggleFavourite(picks, key)) }}
        preview={(card, playing) => <TemplateCardImage template={templateByKey(card.key)!} renderer={renderer} playing={playing} />}
        intro={TEMPLATES_INTRO}
        searchHint={TEMPLATES_SEARCH_HINT}
        message={message}
        onChoose={(key) => setChosen(templateByKey(key))}
      />
      {chosen !== null && (
        <TemplateDialog
          template={chosen}
          onClose={() => setChosen(null)}
          onAdded={(text) => {
            setMessage(text);
            setPicks(usedTemplate(picks, chosen.key));
            setChosen(null);
          }}
          onMessage={setMessage}
        />
      )}
    </div>
  );
}
