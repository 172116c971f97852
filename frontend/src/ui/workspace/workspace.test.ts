import { describe, expect, it } from 'vitest';
import { exportNews, exportStatusText, type ExportJob } from '../../services/exports/exportJobs';
import { editorDiagnostics } from '../../services/diagnostics';
import { missingNote } from '../studio/studios';
import { shapeOutline } from '../frame/StartScreen';
import { clampSize, clampSizes, keyStep, layoutText, measureGrid, parseLayout, type GridMeasure } from './layout';
import { firstTab, LIBRARY_TABS } from './libraryTabs';

// A 1280-pixel wide, 760-pixel high grid with its default columns.
const grid: GridMeasure = { library: 320, preview: 640, inspector: 320, top: 494, timeline: 266 };

describe('panel sizes', () => {
  it.each([
    ['{"library":-5,"inspector":"abc","timeline":0}', { library: null, inspector: null, timeline: null }],
    ['not json', { library: null, inspector: null, timeline: null }],
    ['{"library":300.5,"timeline":200}', { library: 300.5, inspector: null, timeline: 200 }],
    [null, { library: null, inspector: null, timeline: null }],
  ])('reads %s', (text, sizes) => {
    expect(parseLayout(text)).toEqual(sizes);
  });

  it('removes the key when every panel has its default', () => {
    expect(layoutText({ library: null, inspector: null, timeline: null })).toBeNull();
    expect(JSON.parse(layoutText({ library: 300, inspector: null, timeline: null })!)).toEqual({ library: 300, inspector: null, timeline: null });
  });

  it('keeps the preview 320 wide and 200 high, and the minimum wins over a smaller maximum', () => {
    expect(clampSize('library', 2000, grid)).toBe(Math.round(1280 * 0.45));
    expect(clampSize('library', 2000, { ...grid, preview: 460, inspector: 500 })).toBe(1280 - 500 - 320);
    expect(clampSize('library', 2000, { ...grid, preview: 1200 })).toBe(Math.round(1840 * 0.45));
    expect(clampSize('library', 240 - 16, grid)).toBe(240);
    expect(clampSize('inspector', 10, grid)).toBe(220);
    expect(clampSize('timeline', 5000, grid)).toBe(532);
    expect(clampSize('timeline', 5000, { ...grid, top: 200, timeline: 200 })).toBe(200);
    expect(clampSize('library', 500, { library: 200, preview: 100, inspector: 200, top: 300, timeline: 120 })).toBe(240);
  });

  it('clamps the stored sizes against the grid now, leaving the wanted ones to grow back', () => {
    const stored = { library: 2000, inspector: null, timeline: null };
    expect(clampSizes(stored, grid).library).toBe(576);
    expect(clampSizes(stored, { ...grid, preview: 1600 }).library).toBe(Math.round(2240 * 0.45));
    const fitting = { library: 300, inspector: 250, timeline: 200 };
    expect(clampSizes(fitting, grid)).toBe(fitting);
  });

  it('measures three columns and two rows in pixels only', () => {
    expect(measureGrid('320px 640px 320px', '494px 266px')).toEqual(grid);
    expect(measureGrid('320px 640px', '494px 266px')).toBeNull();
    expect(measureGrid('320px auto 320px', '494px 266px')).toBeNull();
  });

  it.each([
    ['library', 'ArrowRight', 16], ['library', 'ArrowLeft', -16], ['inspector', 'ArrowLeft', 16],
    ['inspector', 'ArrowRight', -16], ['timeline', 'ArrowUp', 16], ['timeline', 'ArrowDown', -16], ['timeline', 'ArrowLeft', 0],
  ] as const)('%s on %s steps %i', (panel, key, step) => {
    expect(keyStep(panel, key)).toBe(step);
  });
});

describe('library tabs', () => {
  it('has fifteen tabs with the group headings above Story and Text', () => {
    expect(LIBRARY_TABS.map((tab) => tab.name)).toEqual([
      'Media', 'Story', 'Whiteboard', 'Stickman', 'AI images', 'Templates', 'Text', 'Text to speech', 'Captions', 'Audio',
      'Stickers', 'Backgrounds', 'Effects', 'Filters', 'Transitions',
    ]);
    expect(LIBRARY_TABS.filter((tab) => tab.group).map((tab) => [tab.group, tab.name])).toEqual([['Studios', 'Story'], ['Edit', 'Text']]);
  });

  it('opens at the asked tab when it names one, else at Media', () => {
    expect(firstTab('Whiteboard')).toBe('Whiteboard');
    expect(firstTab('Nowhere')).toBe('Media');
    expect(firstTab(null)).toBe('Media');
  });
});

const job = (key: string, state: ExportJob['state'], percent: number | null = null): Pick<ExportJob, 'key' | 'state' | 'percent' | 'fileName'> => ({ key, state, percent, fileName: `${key}.mp4` });

describe('export status', () => {
  it.each([
    [[job('a', 'running', 42.7), job('b', 'queued'), job('c', 'queued')], 'Exporting 42% · 2 more waiting'],
    [[job('a', 'running')], 'Exporting'],
    [[job('a', 'queued'), job('b', 'queued'), job('c', 'queued')], '3 waiting to export'],
    [[job('a', 'done'), job('b', 'failed')], null],
  ])('%j reads %s', (jobs, text) => {
    expect(exportStatusText(jobs)).toBe(text);
  });

  it('tells once of each job that left the queue or ended', () => {
    const running = [job('a', 'running', 50), job('b', 'queued')];
    const ended = [job('a', 'failed'), job('b', 'done')];
    expect(exportNews(running, ended)).toEqual(['a.mp4 did not export.', 'b.mp4 exported.']);
    expect(exportNews(ended, ended)).toEqual([]);
  });
});

describe('studio notes', () => {
  const none = { languageModels: [], stockLibraries: [], voices: [] };
  const voice = { title: 'Piper', connection: 'local' as const };
  it('names the missing kinds in order, and nothing before the lists are known', () => {
    expect(missingNote('story', { studio: none, images: [] })).toBe(
      'Still to connect: a language model, a stock library, a voice. A voice can be your own, recorded in the Audio tab.',
    );
    expect(missingNote('story', { studio: { languageModels: [voice], stockLibraries: [voice], voices: [] }, images: [] })).toBe(
      'Still to connect: a voice. A voice can be your own, recorded in the Audio tab.',
    );
    expect(missingNote('whiteboard', { studio: none, images: null })).toBe('Still to connect: a language model. The voice can be one on this computer.');
    expect(missingNote('images', { studio: null, images: [] })).toBe('Still to connect: an image account. Gemini and Cloudflare have free tiers.');
    expect(missingNote('images', { studio: null, images: null })).toBeNull();
    expect(missingNote('stickman', { studio: null, images: null })).toBeNull();
  });
});

describe('start screen and diagnostics', () => {
  it('draws shapes with their longest side 14 pixels', () => {
    expect(shapeOutline(1920, 1080)).toEqual({ width: 14, height: 8 });
    expect(shapeOutline(1080, 1350)).toEqual({ width: 11, height: 14 });
    expect(shapeOutline(2560, 1080)).toEqual({ width: 14, height: 6 });
  });

  it('counts nothing without a project', () => {
    expect(editorDiagnostics('the preview has not started', null, ['addTrack'])).toEqual({
      graphics: 'the preview has not started', projectOpen: false, mediaFiles: 0, tracks: 0, clips: 0, lastEdits: [],
    });
  });
});
