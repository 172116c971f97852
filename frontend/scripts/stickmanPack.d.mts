import type { Plugin } from 'vite';

export function buildPack(): Buffer;
export function buildIconProps(): Promise<Buffer>;
export function clipEntries(): { clips: Record<string, unknown>; actions: Record<string, string[]> };
export function stickmanPackPlugin(): Plugin;
