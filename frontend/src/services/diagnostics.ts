// What the diagnostics report is told about the editor: counts and edit kinds, never names.
import { create } from 'zustand';
import type { ProjectDocument } from '../model/document/project';

export const PREVIEW_NOT_STARTED = 'the preview has not started';

/** How the preview draws, as the report names it; the preview sets it when it starts. */
export const usePreviewGraphics = create<{ graphics: string }>()(() => ({ graphics: PREVIEW_NOT_STARTED }));

/** "WebGPU", "WebGL2", "WebGL" or the renderer's own name, with " (Lite)" in lite mode. */
export function previewGraphicsLabel(renderer: string, webglVersion2: boolean, lite: boolean): string {
  const label = renderer === 'webgpu' ? 'WebGPU' : renderer === 'webgl' ? (webglVersion2 ? 'WebGL2' : 'WebGL') : renderer;
  return lite ? `${label} (Lite)` : label;
}

export interface EditorDiagnostics {
  graphics: string;
  projectOpen: boolean;
  mediaFiles: number;
  tracks: number;
  clips: number;
  lastEdits: string[];
}

export function editorDiagnostics(graphics: string, project: ProjectDocument | null, lastEdits: readonly string[]): EditorDiagnostics {
  const tracks = project?.sequences[0]?.tracks ?? [];
  return {
    graphics,
    projectOpen: project !== null,
    mediaFiles: project?.media.length ?? 0,
    tracks: tracks.length,
    clips: tracks.reduce((sum, track) => sum + track.clips.length, 0),
    lastEdits: project ? [...lastEdits] : [],
  };
}
