// The Media tab: the project's own files, or stock videos to bring into it.
import { useState } from 'react';
import { Chip } from '../kit';
import { MediaPanel } from '../media/MediaPanel';
import { StockPanel } from './StockPanel';

type View = 'project' | 'stock';

export function MediaTab() {
  const [view, setView] = useState<View>('project');
  return (
    <>
      <div className="media-views" role="group" aria-label="Media to show">
        <Chip selected={view === 'project'} onClick={() => setView('project')}>This project</Chip>
        <Chip selected={view === 'stock'} onClick={() => setView('stock')}>Stock videos</Chip>
      </div>
      {view === 'project' ? <MediaPanel /> : <StockPanel />}
    </>
  );
}
