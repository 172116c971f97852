import type { Plugin } from 'vite';

export function buildTablerSet(): Promise<Buffer>;
export function tablerSetPlugin(): Plugin;
