// A studio's dialog, by the studio's name.
import { ImageStudio } from './ImageStudio';
import { StickmanStudio } from './StickmanStudio';
import { StoryStudio } from './StoryStudio';
import { WhiteboardStudio } from './WhiteboardStudio';
import type { StudioName } from './studios';

interface StudioDialogProps {
  studio: StudioName;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConnect?: () => void;
  connecting?: boolean;
}

const DIALOGS = { images: ImageStudio, stickman: StickmanStudio, story: StoryStudio, whiteboard: WhiteboardStudio } as const;

export function StudioDialog({ studio, open, onOpenChange, onConnect = () => {}, connecting }: StudioDialogProps) {
  const Studio = DIALOGS[studio];
  return <Studio open={open} onOpenChange={onOpenChange} onConnect={onConnect} connecting={connecting} />;
}
