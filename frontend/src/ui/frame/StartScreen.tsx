// The start screen: a new project in one of five shapes, a start in a studio, or a recent project.
import { FolderOpen } from 'lucide';
import { useEffect, useState } from 'react';
import type { ProjectFormat } from '../../services/project/editorStore';
import type { Recent } from '../../services/project/projectHost';
import { useEditor } from '../../services/editor';
import { Button, Chip, EmptyState, Field, Icon, Input, Tooltip } from '../kit';
import { tabIcon } from '../workspace/libraryTabs';

export interface Shape extends ProjectFormat {
  readonly label: string;
}

export const SHAPES: readonly Shape[] = [
  { label: '16:9 YouTube', aspect: '16:9', width: 1920, height: 1080 },
  { label: '9:16 Shorts', aspect: '9:16', width: 1080, height: 1920 },
  { label: '1:1 Square', aspect: '1:1', width: 1080, height: 1080 },
  { label: '4:5 Portrait', aspect: '4:5', width: 1080, height: 1350 },
  { label: '21:9 Cinema', aspect: 'custom', width: 2560, height: 1080 },
];

export const STUDIO_STARTS = [
  { tab: 'Story', pitch: 'A topic or your script, made into a video with footage, a voice and captions.', name: 'My story', tint: 'tint-story' },
  { tab: 'Whiteboard', pitch: 'Drawn and written by hand on a whiteboard as it is read.', name: 'My whiteboard video', tint: 'tint-whiteboard' },
  { tab: 'Stickman', pitch: 'Told by stick figures, scene by scene, with a voice.', name: 'My stickman video', tint: 'tint-stickman' },
  { tab: 'AI images', pitch: 'Pictures from your words, made on your own account.', name: 'My pictures', tint: 'tint-images' },
  { tab: 'Text to speech', pitch: 'Your words read aloud, on this computer or your account.', name: 'My voice-over', tint: 'tint-voice' },
] as const;

export const DEFAULT_NAME = 'My video';
export const NAME_LIMIT = 120;

/** The outline of a shape: its longest side 14 pixels, the other in proportion, both whole. */
export function shapeOutline(width: number, height: number): { width: number; height: number } {
  const scale = 14 / Math.max(width, height);
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

/** Local time of a moment in whole seconds since 1970, as year-month-day, comma, hours:minutes. */
export function openedText(seconds: number): string {
  const at = new Date(seconds * 1000);
  const two = (n: number) => String(n).padStart(2, '0');
  return `opened ${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}, ${two(at.getHours())}:${two(at.getMinutes())}`;
}

function ShapeMark({ width, height }: { width: number; height: number }) {
  const outline = shapeOutline(width, height);
  return (
    <svg className="shape-mark" width={outline.width} height={outline.height} viewBox={`0 0 ${outline.width} ${outline.height}`} aria-hidden="true">
      <rect x="0.5" y="0.5" width={outline.width - 1} height={outline.height - 1} rx="1.5" />
    </svg>
  );
}

export function StartScreen() {
  const busy = useEditor((s) => s.busy !== null);
  const recent = useEditor((s) => s.recent);
  const refreshRecent = useEditor((s) => s.refreshRecent);
  const createProject = useEditor((s) => s.createProject);
  const openDialog = useEditor((s) => s.openDialog);
  const openRecent = useEditor((s) => s.openRecent);
  const [name, setName] = useState('');
  const [shape, setShape] = useState<Shape>(SHAPES[0]);

  useEffect(() => {
    void refreshRecent();
  }, [refreshRecent]);

  const format = { aspect: shape.aspect, width: shape.width, height: shape.height };

  return (
    <div className="start">
      <section className="start-section" aria-labelledby="start-new">
        <h2 id="start-new">Start a video</h2>
        <form
          className="start-form"
          onSubmit={(event) => {
            event.preventDefault();
            void createProject(name.trim() || DEFAULT_NAME, { format });
          }}
        >
          <Field label="Name" hint="Saved in your Videos folder, under Durira Projects.">
            <Input value={name} maxLength={NAME_LIMIT} placeholder={DEFAULT_NAME} onChange={(event) => setName(event.target.value)} />
          </Field>
          <Button type="submit" disabled={busy}>
            Create
          </Button>
        </form>
        <div role="group" aria-label="Shape" className="start-shapes">
          {SHAPES.map((entry) => (
            <Chip key={entry.label} selected={entry === shape} onClick={() => setShape(entry)}>
              <ShapeMark width={entry.width} height={entry.height} />
              {entry.label}
            </Chip>
          ))}
        </div>
        <p className="start-hint">Or drop video, sound or pictures on this window: a project named after the first one starts with them in it.</p>
      </section>

      <section className="start-section" aria-labelledby="start-studio">
        <h2 id="start-studio">Or begin in a studio</h2>
        <div className="studio-starts">
          {STUDIO_STARTS.map((studio) => (
            <button
              key={studio.tab}
              type="button"
              className={`studio-start ${studio.tint}`}
              disabled={busy}
              onClick={() => void createProject(name.trim() || studio.name, { format, tab: studio.tab })}
            >
              <Icon icon={tabIcon(studio.tab)} size={20} />
              <span className="studio-start-name">{studio.tab}</span>
              <span className="studio-start-pitch">{studio.pitch}</span>
            </button>
          ))}
        </div>
      </section>

      <section className="start-section" aria-labelledby="start-recent">
        <div className="start-section-head">
          <h2 id="start-recent">Recent projects</h2>
          <Button variant="outline" disabled={busy} onClick={() => void openDialog()}>
            <Icon icon={FolderOpen} size={16} />
            Open a project folder
          </Button>
        </div>
        {recent.length === 0 ? (
          <EmptyState icon={FolderOpen} title="No recent projects" description="Projects you make or open appear here." />
        ) : (
          <ul className="recent-list">
            {recent.map((entry: Recent) => (
              <li key={entry.root}>
                <button type="button" className="recent-entry" disabled={busy} onClick={() => void openRecent(entry.root)}>
                  <span className="recent-name">{entry.name}</span>
                  <Tooltip content={entry.root}>
                    <span className="recent-root">{entry.root}</span>
                  </Tooltip>
                  <span className="recent-opened">{openedText(entry.openedAt)}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
