// Takes the drawn frame off a compositor's canvas as a video frame for an encoder. On WebGL the pixels are
// read into the page and the frame is made from them: the software device reads a 1080p frame in a few
// milliseconds, while Chromium's own snapshot of a WebGL canvas costs hundreds.

/** Colour of the frames read: what the canvas shows, sRGB in full range. */
const CANVAS_COLOUR: VideoColorSpaceInit = { primaries: 'bt709', transfer: 'iec61966-2-1', matrix: 'rgb', fullRange: true };

export class FrameGrabber {
  private rows: Uint8Array | null = null;
  private upright: Uint8Array | null = null;

  constructor(private readonly canvas: HTMLCanvasElement | OffscreenCanvas) {}

  /** The canvas's current picture as an opaque frame (colour as shown over black); times in microseconds. */
  read(timestamp: number, duration: number): VideoFrame {
    const gl = this.canvas.getContext('webgl2') as WebGL2RenderingContext | null;
    if (gl === null || gl.isContextLost()) return new VideoFrame(this.canvas, { timestamp, duration, alpha: 'discard' });
    const width = gl.drawingBufferWidth;
    const height = gl.drawingBufferHeight;
    const size = width * height * 4;
    if (this.rows?.length !== size) {
      this.rows = new Uint8Array(size);
      this.upright = new Uint8Array(size);
    }
    const rows = this.rows;
    const upright = this.upright!;
    const bound = gl.getParameter(gl.READ_FRAMEBUFFER_BINDING) as WebGLFramebuffer | null;
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rows);
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, bound);
    // WebGL's rows run bottom up.
    const stride = width * 4;
    for (let y = 0; y < height; y += 1) upright.set(rows.subarray((height - 1 - y) * stride, (height - y) * stride), y * stride);
    return new VideoFrame(upright, { format: 'RGBX', codedWidth: width, codedHeight: height, timestamp, duration, colorSpace: CANVAS_COLOUR });
  }
}
