// The Audio tab of the library drawer: synthesised sound effects, the project's own sounds, and the
// microphone recorder.
import { useState } from 'react';
import { registerDrop, SOUND_TYPE } from '../editor/drops';
import { Tabs } from '../kit';
import { dropSoundCard } from './dropSound';
import { RecordTab } from './RecordTab';
import { SoundEffectsTab } from './SoundEffectsTab';
import { YourSoundsTab } from './YourSoundsTab';

registerDrop(SOUND_TYPE, (card, { trackId, frame, view, edits }) => void dropSoundCard(card, trackId ?? '', frame, view, edits));

type SoundsTab = 'effects' | 'yours' | 'record';

const TABS = [
  { value: 'effects', label: 'Sound effects' },
  { value: 'yours', label: 'Your sounds' },
  { value: 'record', label: 'Record' },
] as const;

export function SoundsPanel() {
  const [tab, setTab] = useState<SoundsTab>('effects');
  return (
    <div className="sounds-panel">
      <Tabs label="Audio" tabs={TABS} value={tab} onValueChange={setTab}>
        {tab === 'effects' && <SoundEffectsTab />}
        {tab === 'yours' && <YourSoundsTab />}
        {tab === 'record' && <RecordTab />}
      </Tabs>
    </div>
  );
}
