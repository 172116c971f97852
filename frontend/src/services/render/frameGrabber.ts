// Takes the drawn frame off a compositor's canvas as a video frame for an encoder. On WebGL the pixels are
// read into the page and the frame is made from them: the software device reads a 1080p frame in a few
// milliseconds, while Chromium's own snapshot of a WebGL canvas costs hundreds.
//
// `read` waits for the device there and then. `copy` only asks the device to copy the picture into a pixel
// buffer of its own behind a fence, and `take` reads it once the fence has passed: the page can draw the next
// frame (and read its pictures) while the device still finishes this one.

/** Colour of the frames read: what the canvas shows, sRGB in full range. */
const CANVAS_COLOUR: VideoColorSpaceInit = { primaries: 'bt709', transfer: 'iec61966-2-1', matrix: 'rgb', fullRange: true };

/** A picture being copied off the canvas; `take` it or `drop` it. */
export interface CopiedFrame {
  readonly timestamp: number;
  readonly duration: number;
}

interface DeviceCopy extends CopiedFrame {
  readonly buffer: WebGLBuffer;
  readonly sync: WebGLSync;
  readonly width: number;
  readonly height: number;
}

interface HeldCopy extends CopiedFrame {
  readonly frame: VideoFrame;
}

type Copy = DeviceCopy | HeldCopy;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export class FrameGrabber {
  private rows: Uint8Array | null = null;
  private upright: Uint8Array | null = null;
  private readonly spareBuffers: WebGLBuffer[] = [];
  private readonly bufferSizes = new WeakMap<WebGLBuffer, number>();
  private readonly pending = new Set<Copy>();

  constructor(private readonly canvas: HTMLCanvasElement | OffscreenCanvas) {}

  /** The canvas's current picture as an opaque frame (colour as shown over black); times in microseconds. */
  read(timestamp: number, duration: number): VideoFrame {
    const gl = this.context();
    if (gl === null) return this.snapshot(timestamp, duration);
    const { width, height, rows } = this.readPixels(gl, null);
    return this.frameOf(rows, width, height, timestamp, duration);
  }

  /** Starts copying the canvas's current picture; the canvas may be drawn again at once. Times in microseconds. */
  copy(timestamp: number, duration: number): CopiedFrame {
    const gl = this.context();
    let copy: Copy;
    if (gl === null) {
      copy = { timestamp, duration, frame: this.snapshot(timestamp, duration) };
    } else {
      const buffer = this.spareBuffers.pop() ?? gl.createBuffer();
      const { width, height } = this.readPixels(gl, buffer);
      const sync = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0)!;
      gl.flush();
      copy = { timestamp, duration, buffer, sync, width, height };
    }
    this.pending.add(copy);
    return copy;
  }

  /** The copied picture as an opaque frame, once the device has finished it. */
  async take(copied: CopiedFrame): Promise<VideoFrame> {
    const copy = copied as Copy;
    if (!this.pending.has(copy)) throw new Error('this frame was taken already');
    if ('frame' in copy) {
      this.pending.delete(copy);
      return copy.frame;
    }
    const gl = this.context();
    try {
      if (gl === null) throw new Error('the canvas lost its drawing context before a frame was read');
      while (gl.clientWaitSync(copy.sync, 0, 0) === gl.TIMEOUT_EXPIRED) await nextTask();
      const size = copy.width * copy.height * 4;
      this.buffers(size);
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, copy.buffer);
      gl.getBufferSubData(gl.PIXEL_PACK_BUFFER, 0, this.rows!, 0, size);
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
      return this.frameOf(this.rows!, copy.width, copy.height, copy.timestamp, copy.duration);
    } finally {
      this.release(copy, gl);
    }
  }

  /** Gives up a copy that will not be taken. */
  drop(copied: CopiedFrame): void {
    const copy = copied as Copy;
    if (!this.pending.has(copy)) return;
    if ('frame' in copy) {
      this.pending.delete(copy);
      copy.frame.close();
    } else {
      this.release(copy, this.context());
    }
  }

  /** Drops every copy not taken and frees the device's pixel buffers. */
  destroy(): void {
    for (const copy of [...this.pending]) this.drop(copy);
    const gl = this.context();
    for (const buffer of this.spareBuffers.splice(0)) gl?.deleteBuffer(buffer);
  }

  private context(): WebGL2RenderingContext | null {
    const gl = this.canvas.getContext('webgl2') as WebGL2RenderingContext | null;
    return gl === null || gl.isContextLost() ? null : gl;
  }

  private snapshot(timestamp: number, duration: number): VideoFrame {
    return new VideoFrame(this.canvas, { timestamp, duration, alpha: 'discard' });
  }

  private buffers(size: number): void {
    if (this.rows?.length === size) return;
    this.rows = new Uint8Array(size);
    this.upright = new Uint8Array(size);
  }

  /** Reads the drawn picture into the page (`into` null) or into a pixel buffer on the device. */
  private readPixels(gl: WebGL2RenderingContext, into: WebGLBuffer | null): { width: number; height: number; rows: Uint8Array } {
    const width = gl.drawingBufferWidth;
    const height = gl.drawingBufferHeight;
    const size = width * height * 4;
    const bound = gl.getParameter(gl.READ_FRAMEBUFFER_BINDING) as WebGLFramebuffer | null;
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
    if (into === null) {
      this.buffers(size);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, this.rows);
    } else {
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, into);
      if (this.bufferSizes.get(into) !== size) {
        gl.bufferData(gl.PIXEL_PACK_BUFFER, size, gl.STREAM_READ);
        this.bufferSizes.set(into, size);
      }
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, 0);
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
    }
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, bound);
    return { width, height, rows: this.rows! };
  }

  private frameOf(rows: Uint8Array, width: number, height: number, timestamp: number, duration: number): VideoFrame {
    // WebGL's rows run bottom up.
    const upright = this.upright!;
    const stride = width * 4;
    for (let y = 0; y < height; y += 1) upright.set(rows.subarray((height - 1 - y) * stride, (height - y) * stride), y * stride);
    return new VideoFrame(upright, { format: 'RGBX', codedWidth: width, codedHeight: height, timestamp, duration, colorSpace: CANVAS_COLOUR });
  }

  private release(copy: DeviceCopy, gl: WebGL2RenderingContext | null): void {
    this.pending.delete(copy);
    gl?.deleteSync(copy.sync);
    if (gl !== null) this.spareBuffers.push(copy.buffer);
  }
}
