import type { Plugin } from 'vite';

export function buildTablerSet(): Promise<Buffer>;
export function tablerSetPlugin(): Plugin;
export function svgReader(): Promise<unknown>;
export function polylinesOf(nodes: [string, Record<string, string>][], svg: unknown): number[][];
