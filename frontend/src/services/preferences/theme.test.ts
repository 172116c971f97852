// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';

async function freshTheme(stored: string | null) {
  localStorage.clear();
  if (stored !== null) localStorage.setItem('durira.theme', stored);
  vi.resetModules();
  return import('./theme');
}

describe('theme', () => {
  it.each([
    ['{"state":{"theme":"light"},"version":0}', 'light'],
    ['{"state":{"theme":"blue"},"version":0}', 'dark'],
    ['not json', 'dark'],
    [null, 'dark'],
  ])('stored %s gives %s before anything renders', async (stored, theme) => {
    const { useTheme } = await freshTheme(stored);
    expect(useTheme.getState().theme).toBe(theme);
  });

  it('toggling writes the entry in its stored form and follows on the element', async () => {
    const { useTheme, applyTheme } = await freshTheme(null);
    const stop = applyTheme(document.documentElement);
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    useTheme.getState().toggleTheme();
    expect(JSON.parse(localStorage.getItem('durira.theme')!)).toEqual({ state: { theme: 'light' }, version: 0 });
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    useTheme.getState().toggleTheme();
    expect(JSON.parse(localStorage.getItem('durira.theme')!)).toEqual({ state: { theme: 'dark' }, version: 0 });
    stop();
  });
});
