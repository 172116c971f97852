import type { Plugin } from 'vite';

export const SHELVES: readonly (readonly [string, string])[];
export function buildStickerPacks(): Promise<Record<string, string>>;
export function stickerPacksPlugin(): Plugin;
