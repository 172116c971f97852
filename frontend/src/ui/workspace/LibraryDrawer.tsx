// The library drawer: a vertical strip of tabs that switches the left panel between the media
// library, the studios and the catalogues. The studio panel stays alive once a studio tab opened.
import { useEffect, useState, type ReactElement } from 'react';
import { readAloud } from '../../services/voice/readAloud';
import { Tabs, type TabItem } from '../kit';
import { StudioPanel } from '../studio/StudioPanel';
import type { StudioName } from '../studio/studios';
import { firstTab, LIBRARY_TABS } from './libraryTabs';
import { MediaTab } from '../stock/MediaTab';
import { TransitionsPanel } from '../library/TransitionsPanel';
import { BackgroundsPanel } from '../library/BackgroundsPanel';
import { SoundsPanel } from '../sounds/SoundsPanel';
import { StickersPanel } from '../stickers/StickersPanel';
import { EffectsPanel } from '../effects/EffectsPanel';
import { FiltersPanel } from '../effects/FiltersPanel';
import { Placeholder } from './Placeholder';
import { TemplatesPanel } from '../templates/TemplatesPanel';
import { TextPanel } from '../text/TextPanel';
import { CaptionsPanel } from '../captions/CaptionsPanel';
import { TextToSpeechPanel } from '../voice/TextToSpeechPanel';

const slug = (name: string) => name.toLowerCase().replace(/ /g, '-');
const TEXT_TO_SPEECH = 'Text to speech';

const ITEMS: readonly TabItem[] = LIBRARY_TABS.map((tab) => ({ value: slug(tab.name), label: tab.name, icon: tab.icon, group: tab.group }));

// The panel each catalogue tab shows; a tab without one shows its placeholder.
const PANELS: Readonly<Record<string, () => ReactElement>> = {
  Media: MediaTab,
  Templates: TemplatesPanel,
  Transitions: TransitionsPanel,
  Backgrounds: BackgroundsPanel,
  Audio: SoundsPanel,
  Stickers: StickersPanel,
  Effects: EffectsPanel,
  Filters: FiltersPanel,
  Text: TextPanel,
  Captions: CaptionsPanel,
  [TEXT_TO_SPEECH]: TextToSpeechPanel,
};

const tabOf = (value: string) => LIBRARY_TABS.find((entry) => slug(entry.name) === value) ?? LIBRARY_TABS[0];

export function LibraryDrawer({ startTab }: { startTab: string | null }) {
  const [selected, setSelected] = useState(() => slug(firstTab(startTab)));
  const tab = tabOf(selected);
  const Panel = tab.studio ? undefined : PANELS[tab.name];
  const [studio, setStudio] = useState<StudioName | null>(tab.studio ?? null);

  const choose = (value: string) => {
    setSelected(value);
    const chosen = tabOf(value);
    if (chosen.studio) setStudio(chosen.studio);
  };

  // A text clip asking to be read aloud brings up Text to speech, which takes the request.
  useEffect(() => readAloud.subscribe(({ request }) => {
    if (request !== null) setSelected(slug(TEXT_TO_SPEECH));
  }), []);

  return (
    <section className="library-drawer" aria-label="Library">
      <Tabs label="Library tabs" tabs={ITEMS} value={selected} onValueChange={choose} orientation="vertical">
        <div className="library-content">
          <h3 className="library-heading">{tab.name}</h3>
          {Panel && <Panel />}
          {!tab.studio && !Panel && <Placeholder title={tab.name} what={tab.what ?? tab.name} icon={tab.icon} />}
          {studio !== null && <StudioPanel shown={tab.studio !== undefined} studio={tab.studio ?? studio} />}
        </div>
      </Tabs>
    </section>
  );
}
