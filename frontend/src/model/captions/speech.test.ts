import { describe, expect, test } from 'vitest';
import {
  CAPTION_LANGUAGES, captionLanguage, rememberCaptionLanguage, rememberedCaptionLanguage, rememberedTranslateLanguage, rememberTranslateLanguage,
  type TextStore,
} from './languages';
import { placeRecognised } from './recognisedParts';
import { captionSoundPlan, cutParts, partWav, readPartWav, type FrameSpan, type PlanSegment } from './soundParts';

const fps30 = { numerator: 30, denominator: 1 };

function memoryStore(initial: Record<string, string> = {}): TextStore & { data: Record<string, string> } {
  const data = { ...initial };
  return { data, getItem: (k) => data[k] ?? null, setItem: (k, v) => void (data[k] = v) };
}

describe('caption languages', () => {
  test('the table has 100 languages, 25 served by the captions pack and the rest drafts of the languages pack', () => {
    expect(CAPTION_LANGUAGES).toHaveLength(100);
    expect(new Set(CAPTION_LANGUAGES.map((l) => l.code)).size).toBe(100);
    expect(CAPTION_LANGUAGES.filter((l) => l.pack === 'captions')).toHaveLength(25);
    expect(captionLanguage('de')).toMatchObject({ name: 'German', pack: 'captions', packName: 'the captions pack', draft: false });
    expect(captionLanguage('ja')).toMatchObject({ name: 'Japanese', pack: 'whisper', packName: 'the languages pack', draft: true });
    expect(captionLanguage('nn').name).toBe('Norwegian Nynorsk');
  });

  test.each([['xx'], [''], [null], [undefined], ['EN']])('the unknown code %j reads as English', (code) => {
    expect(captionLanguage(code).code).toBe('en');
  });

  test('the caption language is remembered per project root; unknown, missing and unreadable entries read as English', () => {
    const store = memoryStore();
    expect(rememberedCaptionLanguage(store, '/p/a')).toBe('en');
    rememberCaptionLanguage(store, '/p/a', 'fr');
    rememberCaptionLanguage(store, '/p/b', 'ja');
    expect(rememberedCaptionLanguage(store, '/p/a')).toBe('fr');
    expect(rememberedCaptionLanguage(store, '/p/b')).toBe('ja');
    expect(rememberedCaptionLanguage(memoryStore({ 'durira:auto-captions-language': '{"/p/a":"klingon"}' }), '/p/a')).toBe('en');
    expect(rememberedCaptionLanguage(memoryStore({ 'durira:auto-captions-language': '{not json' }), '/p/a')).toBe('en');
    expect(rememberedCaptionLanguage(memoryStore({ 'durira:auto-captions-language': '["fr"]' }), '0')).toBe('en');
    rememberCaptionLanguage(memoryStore({ 'durira:auto-captions-language': '[1]' }), '/p', 'de');
  });

  test('the translation target reads a table code, else Spanish; a failing store is ignored', () => {
    const store = memoryStore();
    expect(rememberedTranslateLanguage(store)).toBe('es');
    rememberTranslateLanguage(store, 'de');
    expect(rememberedTranslateLanguage(store)).toBe('de');
    expect(rememberedTranslateLanguage(memoryStore({ 'durira:translate-language': 'zz' }))).toBe('es');
    const broken: TextStore = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } };
    expect(rememberedTranslateLanguage(broken)).toBe('es');
    expect(() => rememberTranslateLanguage(broken, 'fr')).not.toThrow();
    expect(() => rememberCaptionLanguage(broken, '/p', 'fr')).not.toThrow();
  });
});

const segment = (clipId: string, from: number, to: number, linkGroup: string | null = null): PlanSegment => ({ clipId, from, to, clip: { linkGroup } });

describe('the caption sound plan', () => {
  test.each([
    ['a 1.9-second gap joins two clips', [segment('a', 0, 90), segment('b', 147, 300)], [{ from: 0, to: 300 }]],
    ['a gap of exactly 2 seconds keeps them apart', [segment('a', 0, 90), segment('b', 150, 300)], [{ from: 0, to: 90 }, { from: 150, to: 300 }]],
    ['overlapping and unsorted segments merge', [segment('b', 50, 80), segment('a', 0, 60)], [{ from: 0, to: 80 }]],
    ['a segment before the sequence starts at 0; empty ones are left out', [segment('a', -30, 30), segment('b', 400, 400)], [{ from: 0, to: 30 }]],
    ['a segment inside another keeps the longer end', [segment('a', 0, 300), segment('b', 10, 20)], [{ from: 0, to: 300 }]],
  ])('%s', (_name, segments, spans) => {
    expect(captionSoundPlan(segments, fps30).spans).toEqual(spans);
  });

  test('seconds and provider parts count every span, at least one part each, ten minutes a part', () => {
    const plan = captionSoundPlan([segment('a', 0, 30 * 601), segment('b', 30 * 700, 30 * 705)], fps30);
    expect(plan.seconds).toBeCloseTo(606);
    expect(plan.parts).toBe(3);
    expect(captionSoundPlan([], fps30)).toMatchObject({ spans: [], seconds: 0, parts: 0 });
  });

  test('a selection keeps its clips and the clips linked to them', () => {
    const all = [segment('a', 0, 30, 'g1'), segment('b', 100, 130, 'g1'), segment('c', 300, 330, null), segment('d', 500, 530, 'g2')];
    const plan = captionSoundPlan(all, fps30, { clipIds: new Set(['v', 'c']), linkGroups: new Set(['g1']) });
    expect(plan.segments.map((s) => s.clipId)).toEqual(['a', 'b', 'c']);
    expect(plan.spans).toEqual([{ from: 0, to: 30 }, { from: 100, to: 130 }, { from: 300, to: 330 }]);
  });
});

/** A span's sound from a function of the absolute sample index, at 16 kHz and 30 fps. */
function soundOf(level: (sample: number) => number, rendered: FrameSpan[] = []) {
  return () => ({
    async render(from: number, to: number) {
      rendered.push({ from, to });
      const first = Math.round((from * 16000) / 30);
      const samples = new Float32Array(Math.round((to * 16000) / 30) - first);
      for (let i = 0; i < samples.length; i += 1) samples[i] = level(first + i);
      return samples;
    },
    close: async () => {},
  });
}

async function allParts(spans: FrameSpan[], level: (s: number) => number, partSeconds?: number) {
  const rendered: FrameSpan[] = [];
  let mixed = 0;
  const parts = [];
  for await (const part of cutParts(spans, fps30, soundOf(level, rendered), { partSeconds, onMixed: (n) => (mixed += n) })) parts.push(part);
  return { parts, rendered, mixed };
}

describe('cutting the sound into parts', () => {
  test('a 150-second span in 60-second parts is cut at the quietest frame within 20 seconds before each limit', async () => {
    // Loud everywhere but two quiet stretches: around 50 s (in reach of the first limit) and 100 s.
    const quietAt = (s: number) => Math.abs(s - 50 * 16000) < 2100 || Math.abs(s - 100.5 * 16000) < 2100;
    const { parts, rendered, mixed } = await allParts([{ from: 0, to: 4500 }], (s) => (quietAt(s) ? 0.001 : 0.5 * Math.sin(s)), 60);
    expect(parts.map((p) => [p.from, p.to])).toEqual([[0, 1500], [1500, 3015], [3015, 4500]]);
    expect(parts.map((p) => p.seconds)).toEqual([50, 50.5, 49.5]);
    expect(mixed).toBe(4500);
    expect(rendered.every((w, i) => w.to - w.from <= 900 && (i === 0 || w.from === rendered[i - 1].to))).toBe(true);
    // Each part's WAV holds exactly its samples.
    expect(parts.map((p) => (p.wav.length - 44) / 2)).toEqual([800000, 808000, 792000]);
  });

  test('in even sound the latest frame wins, and a provider takes a short span as one part', async () => {
    const even = await allParts([{ from: 0, to: 2100 }], () => 0.25, 60);
    expect(even.parts.map((p) => p.to)).toEqual([1799, 2100]);
    const provider = await allParts([{ from: 0, to: 4500 }, { from: 6000, to: 6030 }], () => 0.25);
    expect(provider.parts.map((p) => [p.from, p.to])).toEqual([[0, 4500], [6000, 6030]]);
  });

  test('an abort stops between windows and still closes the span', async () => {
    const controller = new AbortController();
    let closed = 0;
    const open = () => ({
      async render(from: number, to: number) {
        controller.abort(new Error('stopped'));
        return new Float32Array(Math.round(((to - from) * 16000) / 30));
      },
      close: async () => void (closed += 1),
    });
    const run = async () => {
      for await (const part of cutParts([{ from: 0, to: 3000 }], fps30, open, { signal: controller.signal, partSeconds: 60 })) void part;
    };
    await expect(run()).rejects.toThrow('stopped');
    expect(closed).toBe(1);
  });
});

describe('the part WAV', () => {
  test('the header, and samples clamped and scaled with −1 to −32768 and +1 to 32767', () => {
    const wav = partWav(Float32Array.from([-1, 1, -2, 2, 0.5, -0.5, 0]), 16000);
    const view = new DataView(wav.buffer);
    expect(new TextDecoder().decode(wav.subarray(0, 4))).toBe('RIFF');
    expect([view.getUint32(4, true), view.getUint16(20, true), view.getUint16(22, true), view.getUint32(24, true), view.getUint32(28, true),
      view.getUint16(32, true), view.getUint16(34, true), view.getUint32(40, true)]).toEqual([36 + 14, 1, 1, 16000, 32000, 2, 16, 14]);
    expect(Array.from({ length: 7 }, (_, i) => view.getInt16(44 + 2 * i, true))).toEqual([-32768, 32767, -32768, 32767, 16384, -16384, 0]);
    expect(readPartWav(wav)).toMatchObject({ sampleRate: 16000, channels: 1, bytes: 58, peak: 1 });
  });
});

describe('recognised parts', () => {
  const w = (text: string, start: number, end: number) => ({ text, start, end });
  test('parts move by their offsets, times below 0 count as 0, and the words never go back in time', () => {
    const placed = placeRecognised([
      { offset: 10, text: 'one two', words: [w('one', -0.2, 0.5), w('two', 0.6, 0.4)] },
      { offset: 10.5, text: 'three', words: [w('three', 0, 0.2)] },
    ]);
    expect(placed).toEqual([w('one', 10, 10.5), w('two', 10.6, 10.6), w('three', 10.6, 10.7)]);
  });
});
