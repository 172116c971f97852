// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { rootForEachTest } from '../testRoot';
import type { ProviderAccounts } from '../../services/accounts';
import { StudioPanel } from './StudioPanel';

const { render } = rootForEachTest();

const accounts: ProviderAccounts = {
  studioAccounts: async () => ({ languageModels: [], stockLibraries: [], voices: [] }),
  imageAccounts: async () => [],
};

const plan = {
  schema: 'durira.render-py.plan/1', studio: 'whiteboard', width: 320, height: 180, fps: 30, seed: 3, style: 'whiteboard', ink_color: null,
  accent_color: null, pen_style: null, hand_style: null, skin_tone: 'light', sleeve: 'navy', left_handed: false, fill_mode: 'vivid',
  transition: ['erase'], camera: 'off', pace: 'balanced', entrance: 'draw', handwriting: null, language: 'en', font_path: null, total_seconds: null,
  scenes: [1.5, 2].map((duration_seconds) => ({ duration_seconds, elements: [{ type: 'circle', cx: 0.5, cy: 0.5, r: 0.2 }], narration: '' })),
};

describe('the studio panel', () => {
  it('carries duriraWhiteboard.boards: a render plan cut into boards with their spans; anything else refused in a sentence', async () => {
    render(<StudioPanel shown studio="whiteboard" accounts={accounts} />);
    await act(async () => {});
    const panel = document.querySelector('.studio-panel') as HTMLElement & { duriraWhiteboard?: { boards(plan: unknown): Promise<{ from: number; to: number; payload: { first_scene: number } }[]> } };
    const automation = panel.duriraWhiteboard!;
    const boards = await automation.boards(plan);
    expect(boards.map((b) => [b.from, b.to, b.payload.first_scene])).toEqual([[0, 45, 0], [45, 105, 1]]);
    for (const bad of [null, [], { ...plan, schema: 'x' }, { ...plan, studio: 'stickman' }, { ...plan, scenes: [] }]) {
      await expect(automation.boards(bad)).rejects.toThrow('that is not a whiteboard render plan with scenes');
    }
  });
});
