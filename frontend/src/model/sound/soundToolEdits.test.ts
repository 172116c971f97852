import { describe, expect, it } from 'vitest';
import { newMediaClip, type MediaClip } from '../document/project';
import { duckCommand, duckedText, enhanceCommand, equaliserCommand, equaliserSummary, frequencyText, gainText, loudnessCommand, loudnessText, measuredBefore } from './soundToolEdits';

const clip = (fields: Partial<MediaClip> = {}): MediaClip => ({ ...newMediaClip({ id: 'c', start: 0, duration: 90, mediaId: 'm', stream: 'audio' }), ...fields });
const changed = (command: unknown) => (command as { changes: { effects: MediaClip['effects'] } }).changes.effects;

describe('sound tool edits', () => {
  it.each([
    [loudnessText(-14), '−14.0 LUFS'], [loudnessText(-9.96), '−10.0 LUFS'], [loudnessText(2), '2.0 LUFS'],
    [gainText(20 * Math.log10(0.5)), '−6.0 dB'], [gainText(3.04), '+3.0 dB'],
    [frequencyText(300), '300 Hz'], [frequencyText(1000), '1 kHz'], [frequencyText(8000), '8 kHz'],
  ])('words %s as %s', (text, expected) => expect(text).toBe(expected));

  it('measures through the current chain and notices when the voice tools changed since', () => {
    const measured = clip({ effects: changed(loudnessCommand('s', clip(), { integrated: -20.123, truePeak: -3.456, samplePeak: -4 })) });
    expect(measured.effects[0].params).toEqual({ target: -14, chain: 'plain|flat', measured: -20.12, peak: -3.46 });
    expect(measuredBefore(measured)).toBe(false);
    const enhanced = clip({ effects: changed(enhanceCommand('s', measured, true)) });
    expect(measuredBefore(enhanced)).toBe(true);
    const silent = changed(loudnessCommand('s', clip(), { integrated: -Infinity, truePeak: -Infinity, samplePeak: -Infinity }));
    expect(silent[0].params).toEqual({ target: -14, chain: 'plain|flat' });
  });

  it('keeps the equaliser id, names a preset it matches again, and turns off', () => {
    const first = clip({ effects: changed(equaliserCommand('s', clip(), [6, 3, 0, 0, 0])) });
    expect(equaliserSummary([6, 3, 0, 0, 0])).toBe('Bass boost');
    const custom = clip({ effects: changed(equaliserCommand('s', first, [6, 3, 0.5, 0, 0])) });
    expect(custom.effects[0].id).toBe(first.effects[0].id);
    expect(custom.effects[0].params.preset).toBe('custom');
    expect(equaliserSummary([6, 3, 0.5, 0, 0])).toBe('Custom');
    expect(changed(equaliserCommand('s', custom, [6, 3, 0, 0, 0]))[0].params.preset).toBe('bass-boost');
    expect(changed(equaliserCommand('s', custom, null))).toEqual([]);
    expect(equaliserSummary(null)).toBe('Off');
  });

  it('ducks in one batch that replaces every volume keyframe', () => {
    const keyed = clip({ keyframes: { volume: [{ frame: 10, value: [1], easing: { type: 'linear' } }] } });
    const command = duckCommand('s', keyed, [{ frame: 0, gain: 1 }, { frame: 30, gain: 0.5 }]) as unknown as { label: string; commands: { type: string }[] };
    expect(command.label).toBe('Duck under the voice');
    expect(command.commands.map((c) => c.type)).toEqual(['removeKeyframe', 'addKeyframe', 'addKeyframe', 'addKeyframe']);
    expect(duckedText([{ frame: 0, gain: 1 }, { frame: 30, gain: 0.5 }])).toBe('Ducked under the other sounds, down to −6.0 dB at most.');
  });
});
