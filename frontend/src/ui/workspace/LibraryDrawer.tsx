// The library drawer: a vertical strip of tabs that switches the left panel between the media
// library, the studios and the catalogues. The studio panel stays alive once a studio tab opened.
import { useState } from 'react';
import { Tabs, type TabItem } from '../kit';
import { StudioPanel } from '../studio/StudioPanel';
import { firstTab, LIBRARY_TABS, type StudioName } from './libraryTabs';
import { MediaPanel } from '../media/MediaPanel';
import { Placeholder } from './Placeholder';
import { TextPanel } from '../text/TextPanel';

const slug = (name: string) => name.toLowerCase().replace(/ /g, '-');

const ITEMS: readonly TabItem[] = LIBRARY_TABS.map((tab) => ({ value: slug(tab.name), label: tab.name, icon: tab.icon, group: tab.group }));

const tabOf = (value: string) => LIBRARY_TABS.find((entry) => slug(entry.name) === value) ?? LIBRARY_TABS[0];

export function LibraryDrawer({ startTab }: { startTab: string | null }) {
  const [selected, setSelected] = useState(() => slug(firstTab(startTab)));
  const tab = tabOf(selected);
  const [studio, setStudio] = useState<StudioName | null>(tab.studio ?? null);

  const choose = (value: string) => {
    setSelected(value);
    const chosen = tabOf(value);
    if (chosen.studio) setStudio(chosen.studio);
  };

  return (
    <section className="library-drawer" aria-label="Library">
      <Tabs label="Library tabs" tabs={ITEMS} value={selected} onValueChange={choose} orientation="vertical">
        <div className="library-content">
          <h3 className="library-heading">{tab.name}</h3>
          {tab.name === 'Media' && <MediaPanel />}
          {tab.name === 'Text' && <TextPanel />}
          {!tab.studio && tab.name !== 'Media' && tab.name !== 'Text' && <Placeholder title={tab.name} what={tab.what ?? tab.name} icon={tab.icon} />}
          {studio !== null && <StudioPanel shown={tab.studio !== undefined} studio={tab.studio ?? studio} />}
        </div>
      </Tabs>
    </section>
  );
}
