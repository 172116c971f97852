import { describe, expect, it } from 'vitest';
import {
  NEEDS_CLIP, browserConfig, budgets, captionAt, exportChecks, percentile, previewMeasures, secondsNeeded, tooShort, wrongSize,
  type ExportedFacts,
} from './spikeRules';

const config = browserConfig('?clip=/c.mp4');

describe('the measuring page rules', () => {
  it.each([
    [75.5, 'Spike 1 · 01:15.50 · frame 2265'],
    [4.25, 'Spike 1 · 00:04.25 · frame 127'],
    [0, 'Spike 1 · 00:00.00 · frame 0'],
    // Frame numbers are floored with a millionth of slack, so 1/30 s lands on frame 1.
    [1 / 30, 'Spike 1 · 00:00.03 · frame 1'],
  ])('captions %s s as "%s"', (t, first) => {
    expect(captionAt(t)).toBe(`${first}\nthree video layers and a caption`);
  });

  it('reads a browser run from its query string', () => {
    expect(config).toEqual({ label: 'browser', clip: '/c.mp4', previewSeconds: 20, warmupSeconds: 2, exportSeconds: 30, videoCodec: 'avc', audioCodec: 'aac' });
    expect(browserConfig('?clip=x&codec=vp9&export=5&label=a')).toMatchObject({ videoCodec: 'vp9', audioCodec: 'opus', exportSeconds: 5, label: 'a' });
    expect(() => browserConfig('?label=a')).toThrow(NEEDS_CLIP);
    for (const bad of ['0', '-1', 'abc', 'Infinity', ''])
      expect(() => browserConfig(`?clip=x&preview=${bad}`)).toThrow('preview must be a positive number');
  });

  it('needs 39 s of clip with the defaults, and words the clip refusals', () => {
    expect(secondsNeeded(config)).toBe(39);
    expect(secondsNeeded({ ...config, previewSeconds: 50 })).toBe(59);
    expect(tooShort(12.04, 39)).toBe('the clip is 12.0 s; the layers read up to 39 s');
    expect(wrongSize(1280, 720)).toBe('the clip is 1280x720, not 1920x1080');
  });

  it('takes percentiles at index min(n − 1, max(0, ceil(p/100 × n) − 1))', () => {
    expect(percentile([], 50)).toBeNull();
    expect(percentile([3, 1, 2, 4], 50)).toBe(2);
    expect(percentile([5, 1, 4, 2, 3], 95)).toBe(5);
    expect(percentile([7], 0)).toBe(7);
  });

  it('measures the preview over the counted window only', () => {
    // Layer 0 shows 30 frames a second for 4 s, layer 1 skips every other frame in the last second.
    const times = (from: number, to: number, step: number) => Array.from({ length: Math.round((to - from) / step) }, (_, i) => from + i * step);
    const layer0 = times(0, 4, 1 / 30);
    const layer1 = [...times(0, 3, 1 / 30), ...times(3, 4, 1 / 15)];
    const paints = layer0.map((t) => ({ t, hidden: false }));
    const measures = previewMeasures({ paints, shown: [layer0, layer1], renderMs: [4, 2, 9, 1], dropped: [0, 3], behind: [1, 0] }, 2, 4);
    expect(measures.seconds).toBe(2);
    expect(measures.layerFps.map(Math.round)).toEqual([30, 23]);
    expect(Math.round(measures.fps)).toBe(23);
    expect(measures.worstSecondFps).toBe(15);
    expect(Math.round(measures.paintHz)).toBe(30);
    expect([measures.renderMsMedian, measures.renderMsP95]).toEqual([2, 9]);
    expect(measures.visibility).toEqual({ id: 'preview_visible', pass: true, detail: '0 of 120 paints with the window hidden; the preview counts only when none are' });

    const hidden = previewMeasures({ paints: [{ t: 2.5, hidden: true }, ...paints], shown: [layer0], renderMs: [], dropped: [0], behind: [0] }, 2, 4);
    expect(hidden.visibility.pass).toBe(false);
    expect(hidden.renderMsMedian).toBeNull();
    expect(previewMeasures({ paints: [], shown: [[]], renderMs: [], dropped: [0], behind: [0] }, 2, 4).visibility.pass).toBe(false);
  });

  it('checks the exported file against the configured codecs and the frame count', () => {
    const good: ExportedFacts = { videoCodec: 'avc', width: 1920, height: 1080, packets: 900, videoSeconds: 30.02, audioCodec: 'aac', audioSeconds: 30.05 };
    expect(exportChecks(good, config).map((c) => c.pass)).toEqual([true, true, true]);
    const [video, frames, audio] = exportChecks({ ...good, videoCodec: null, width: 0, height: 0, packets: 899, videoSeconds: 29.9, audioCodec: null, audioSeconds: 0 }, config);
    expect(video).toEqual({ id: 'video_track', pass: false, detail: 'no video 0x0; expected avc 1920x1080' });
    expect(frames).toEqual({ id: 'every_frame', pass: false, detail: '899 frames, 29.900 s; expected 900 frames, 30 s' });
    expect(audio).toEqual({ id: 'audio_track', pass: false, detail: 'no audio 0.000 s; expected aac 30 s' });
  });

  it('reports budgets as within or not, at their limits included', () => {
    const [r2, r1, speed2, speed1] = budgets(24, 0.4);
    expect([r2.within, r1.within, speed2.within, speed1.within]).toEqual([false, true, false, false]);
    expect(r1).toMatchObject({ id: 'preview_fps_r1', machine: 'R1', limit: 24, unit: 'fps', value: 24 });
    expect(speed1).toMatchObject({ id: 'export_speed_r1', limit: 0.5, unit: 'x real time', value: 0.4 });
  });
});
