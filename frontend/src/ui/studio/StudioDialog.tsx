// A studio's dialog. The Image, Story and Stickman studios are built; the other studios are not part of this version:
// their dialog says so and adds nothing.
import { Button, Dialog } from '../kit';
import { ImageStudio } from './ImageStudio';
import { StickmanStudio } from './StickmanStudio';
import { StoryStudio } from './StoryStudio';
import { WhiteboardStudio } from './WhiteboardStudio';
import { STUDIO_CARDS, type StudioName } from './studios';

export const studioNotBuilt = (name: string) => `The ${name} studio is not part of this version of Durira yet. Nothing was added to the project.`;

interface StudioDialogProps {
  studio: StudioName;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConnect?: () => void;
  connecting?: boolean;
}

export function StudioDialog({ studio, open, onOpenChange, onConnect = () => {}, connecting }: StudioDialogProps) {
  if (studio === 'images') return <ImageStudio open={open} onOpenChange={onOpenChange} onConnect={onConnect} connecting={connecting} />;
  if (studio === 'stickman') return <StickmanStudio open={open} onOpenChange={onOpenChange} onConnect={onConnect} connecting={connecting} />;
  if (studio === 'story') return <StoryStudio open={open} onOpenChange={onOpenChange} onConnect={onConnect} connecting={connecting} />;
  if (studio === 'whiteboard') return <WhiteboardStudio open={open} onOpenChange={onOpenChange} onConnect={onConnect} connecting={connecting} />;
  const name = STUDIO_CARDS[studio].name;
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title={name}
      description={studioNotBuilt(name)}
      footer={
        <Button variant="outline" onClick={() => onOpenChange(false)}>
          Close
        </Button>
      }
    />
  );
}
