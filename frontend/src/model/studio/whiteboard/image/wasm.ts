// The whiteboard's WebAssembly kernels, made synchronously from the bytes carried in the page's script, each
// over a memory of its own that grows on demand.

const PAGE = 65536;

export class KernelMemory {
  readonly exports: Record<string, unknown>;
  private readonly memory: WebAssembly.Memory;
  /** The first byte free for the caller, 16-byte aligned. */
  readonly base: number;
  private view: Uint8Array;

  constructor(base64: string, initialPages: number, maximumPages: number) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    this.memory = new WebAssembly.Memory({ initial: initialPages, maximum: maximumPages });
    const instance = new WebAssembly.Instance(new WebAssembly.Module(bytes), { env: { memory: this.memory } });
    this.exports = instance.exports as Record<string, unknown>;
    this.base = (Number((this.exports.__heap_base as WebAssembly.Global).value) + 15) & ~15;
    this.view = new Uint8Array(this.memory.buffer);
  }

  /** The memory's bytes, grown first so that `end` bytes fit; false when it cannot grow that far. */
  bytes(end: number): Uint8Array | null {
    if (end > this.memory.buffer.byteLength) {
      try {
        this.memory.grow(Math.ceil((end - this.memory.buffer.byteLength) / PAGE));
      } catch {
        return null;
      }
    }
    if (this.view.buffer !== this.memory.buffer) this.view = new Uint8Array(this.memory.buffer);
    return this.view;
  }
}

/** Rounds a byte offset up to the next multiple of 16. */
export const align16 = (n: number): number => (n + 15) & ~15;
