import { test } from 'vitest';
import { drawingStyle } from '../boardStyles';
import { Pcg64Random } from '../random';
import { blockKit } from './blockKit';
import { layoutScene } from './layout';
test('d', () => {
  const els = [
    { type: 'title', text: 'Hello world → again', underline: true },
    { type: 'text', text: 'Some body text that wraps around', y: 0.2 },
    { type: 'icon', name: 'apple', x: 0.1, y: 0.4, w: 0.2 },
    { type: 'icon', name: 'cast:doctor', x: 0.6, y: 0.4, w: 0.2 },
    { type: 'arrow' }, { type: 'circle', fill: 'accent' }, { type: 'rect' },
    { type: 'bullet', text: 'point one', y: 0.7 }, { type: 'bubble', text: 'hi there' }, { type: 'sign', text: 'Vote' },
    { type: 'compare', before: { icon: 'car', label: 'Old' }, after: { icon: 'bicycle', label: 'New' } },
  ];
  for (const pen of ['marker', 'chalk']) for (const el of els) {
    const t0 = performance.now();
    for (let i = 0; i < 3; i++) layoutScene([el], 1920, 1080, drawingStyle('whiteboard', { pen_style: pen }), Pcg64Random.seeded(1), blockKit(), { fitted: true });
    console.log(pen, el.type, el.name ?? '', ((performance.now() - t0) / 3).toFixed(1));
  }
});
