// The Templates tab: the 96 templates by shelf with search, favourites and recent, and the dialog
// that builds the chosen one from the user's clips and words.

import { Star } from 'lucide';
import { useEffect, useRef, useState } from 'react';
import {
  readPicks, TEMPLATE_PICKS_KEY, TEMPLATES, TEMPLATES_INTRO, TEMPLATES_SEARCH_HINT, templateByKey, templateSeconds, templateSearchText,
  toggleFavourite, usedTemplate, writePicks, type Template, type TemplatePicks,
} from '../../model/inspector/templateCatalogue';
import { readKey, writeKey } from '../../services/preferences/storage';
import { CardRenderer, noTemplate, type CardFrames } from '../../services/templates/cardRenderer';
import { IconButton, Input } from '../kit';
import { TemplateCardImage } from './TemplateCardImage';
import { TemplateDialog } from './TemplateDialog';
import './templates.css';

const SHELVES = [...new Set(TEMPLATES.map((t) => t.shelf))];

const matches = (t: Template, words: string[]) => {
  const text = templateSearchText(t).toLowerCase();
  return words.every((w) => text.includes(w));
};

export function TemplatesPanel() {
  const [picks, setPicksState] = useState<TemplatePicks>(() => readPicks(readKey(TEMPLATE_PICKS_KEY)));
  const [search, setSearch] = useState('');
  const [chosen, setChosen] = useState<Template | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [hovered, setHovered] = useState<string | null>(null);
  const [renderer] = useState(() => new CardRenderer());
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
  const words = search.toLowerCase().split(/\s+/).filter(Boolean);
  const shown = TEMPLATES.filter((t) => matches(t, words));
  const card = (t: Template) => (
    <li key={t.key} className="template-card" onPointerEnter={() => setHovered(t.key)} onPointerLeave={() => setHovered(null)}>
      <button type="button" className="template-choose" onClick={() => setChosen(t)} aria-label={t.name}>
        <TemplateCardImage template={t} renderer={renderer} playing={hovered === t.key} />
        <span className="template-name">{t.name}</span>
        <span className="template-detail">{`${t.slots.length} clips · ${templateSeconds(t)} seconds`}</span>
      </button>
      <IconButton
        size="sm"
        icon={Star}
        label={picks.favourites.includes(t.key) ? `Take ${t.name} out of the favourites` : `Keep ${t.name} in the favourites`}
        aria-pressed={picks.favourites.includes(t.key)}
        onClick={() => setPicks(toggleFavourite(picks, t.key))}
      />
    </li>
  );
  const shelf = (name: string, list: readonly Template[]) => list.length === 0 ? null : (
    <section key={name} className="template-shelf" aria-label={name}>
      <h4>{name}</h4>
      <ul>{list.map(card)}</ul>
    </section>
  );
  const listed = (keys: readonly string[]) => keys.map(templateByKey).filter((t): t is Template => t !== null && matches(t, words));
  return (
    <div ref={panel} className="templates-panel">
      <p className="templates-intro">{TEMPLATES_INTRO}</p>
      <Input type="search" aria-label="Search the templates" placeholder={TEMPLATES_SEARCH_HINT} value={search} onChange={(e) => setSearch(e.target.value)} />
      {message !== null && <p className="templates-message" role="status">{message}</p>}
      {shelf('Favourites', listed(picks.favourites))}
      {shelf('Recent', listed(picks.recent))}
      {SHELVES.map((name) => shelf(name, shown.filter((t) => t.shelf === name)))}
      {shown.length === 0 && <p>No template matches that search.</p>}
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
