// Decoded I420 video frames go up as three planes and are turned into RGB by a small program:
// converting them in the page's software graphics path costs far more. Planes are copied out of the
// frame before drawing (`preparePlanes`, asynchronous, on a worker of their own; at half size for a
// preview drawn at half resolution). A layer's frames are drawn from their planes
// straight into the frame (`PlaneMesh`); the background, which blurs its picture, has them converted
// into an RGB texture first (`PlaneConverter`).

import {
  BufferImageSource, GlProgram, GpuProgram, Mesh, MeshGeometry, RenderTexture, Shader, UniformGroup, type Renderer, type WebGLRenderer,
} from 'pixi.js';
import { halvesFit, planesFit, tightOffsets, yuvRows } from '../../model/render/yuv';
import type { PlaneCopyAnswer, PlaneCopyRequest } from './planeCopyWorker';

interface Planes {
  readonly bytes: Uint8Array;
  readonly width: number;
  readonly height: number;
  readonly offsets: readonly [number, number, number];
  readonly rows: ReturnType<typeof yuvRows>;
}

const copied = new WeakMap<VideoFrame, Planes>();

/** Copy buffers handed back after upload, reused for later copies; at most this many bytes are kept. */
const SPARE_BYTES = 25165824;
const spare: Uint8Array[] = [];

function takeSpare(size: number): Uint8Array | null {
  const index = spare.findIndex((b) => b.length === size);
  return index >= 0 ? spare.splice(index, 1)[0] : null;
}

function giveSpare(bytes: Uint8Array): void {
  if (bytes.byteLength === 0) return;
  let kept = bytes.byteLength;
  for (const b of spare) kept += b.byteLength;
  if (kept <= SPARE_BYTES) spare.push(bytes);
}

export interface PlaneOptions {
  /** Planes at half the picture's size each way, for drawing at half resolution or less. */
  readonly half?: boolean;
}

// The copier worker, made on first use; null once it could not be made or failed, and frames are copied here.
let worker: Worker | null | undefined;
let nextId = 0;
const pending = new Map<number, { frame: VideoFrame; resolve: (planes: Omit<Planes, 'rows'> | null) => void }>();

function copier(): Worker | null {
  if (worker !== undefined) return worker;
  try {
    worker = typeof Worker === 'undefined' ? null : new Worker(new URL('./planeCopyWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    worker = null;
  }
  if (worker === null) return null;
  worker.onmessage = ({ data }: MessageEvent<PlaneCopyAnswer>) => {
    const waiting = pending.get(data.id);
    if (waiting === undefined) return;
    pending.delete(data.id);
    if ('error' in data) waiting.resolve(null);
    else waiting.resolve({ bytes: new Uint8Array(data.buffer), width: data.width, height: data.height, offsets: tightOffsets(data.width, data.height) });
  };
  worker.onerror = () => {
    worker?.terminate();
    worker = null;
    const left = [...pending.values()];
    pending.clear();
    for (const { frame, resolve } of left) void copyHere(frame).then(resolve, () => resolve(null));
  };
  return worker;
}

/** Copies the frame's visible planes on this thread, at full size. */
async function copyHere(frame: VideoFrame): Promise<Omit<Planes, 'rows'> | null> {
  const rect = frame.visibleRect;
  if (rect === null) return null;
  const [width, height] = [rect.width, rect.height];
  const size = (width * height * 3) / 2;
  const bytes = takeSpare(size) ?? new Uint8Array(size);
  const offsets = tightOffsets(width, height);
  await frame.copyTo(bytes, { layout: [{ offset: offsets[0], stride: width }, { offset: offsets[1], stride: width / 2 }, { offset: offsets[2], stride: width / 2 }] });
  return { bytes, width, height, offsets };
}

/** Hands a copy of the frame to the worker; null when there is none or it could not take the frame. */
function copyThere(frame: VideoFrame, half: boolean): Promise<Omit<Planes, 'rows'> | null> | null {
  const target = copier();
  if (target === null) return null;
  const rect = frame.visibleRect!;
  const size = half ? (rect.width * rect.height * 3) / 8 : (rect.width * rect.height * 3) / 2;
  const buffer = takeSpare(size)?.buffer ?? null;
  const handed = frame.clone();
  const id = (nextId += 1);
  const request: PlaneCopyRequest = { id, frame: handed, half, buffer: buffer as ArrayBuffer | null };
  try {
    target.postMessage(request, buffer === null ? [handed] : [handed, buffer as ArrayBuffer]);
  } catch {
    handed.close();
    return null;
  }
  return new Promise((resolve) => pending.set(id, { frame, resolve }));
}

/**
 * Copies an I420 frame's visible planes out of it, once, so that drawing can upload them: on the copier's
 * worker when there is one (halved there when asked), else here at full size.
 */
export async function preparePlanes(frame: VideoFrame, options: PlaneOptions = {}): Promise<void> {
  const rect = frame.visibleRect;
  if (copied.has(frame) || rect === null || !planesFit(frame.format, rect.width, rect.height)) return;
  if (frame.displayWidth !== rect.width || frame.displayHeight !== rect.height) return;
  const half = options.half === true && halvesFit(frame.format, rect.width, rect.height);
  const planes = (await copyThere(frame, half)) ?? (await copyHere(frame));
  if (planes === null) return;
  // A frame closed meanwhile has nothing to draw.
  if (frame.format === null) {
    giveSpare(planes.bytes);
    return;
  }
  copied.set(frame, { ...planes, rows: yuvRows(frame.colorSpace.matrix, frame.colorSpace.fullRange, rect.height) });
}

export function planesReady(frame: VideoFrame): boolean {
  return copied.has(frame);
}

/** Lets go of planes copied for a frame that will not be drawn, so that their buffer is used again. */
export function dropPlanes(frame: VideoFrame): void {
  const planes = copied.get(frame);
  if (planes === undefined) return;
  copied.delete(frame);
  giveSpare(planes.bytes);
}

// A quad whose fragments read the three planes, with the layer's alpha (premultiplied, as the scene draws).
const GL_VERTEX = `in vec2 aPosition;
in vec2 aUV;
out vec2 vUV;
out vec4 vColor;
uniform mat3 uProjectionMatrix;
uniform mat3 uWorldTransformMatrix;
uniform vec4 uWorldColorAlpha;
uniform mat3 uTransformMatrix;
uniform vec4 uColor;
void main() {
  vColor = uColor * uWorldColorAlpha;
  mat3 mvp = uProjectionMatrix * uWorldTransformMatrix * uTransformMatrix;
  gl_Position = vec4((mvp * vec3(aPosition, 1.0)).xy, 0.0, 1.0);
  vUV = aUV;
}
`;

const GL_FRAGMENT = `in vec2 vUV;
in vec4 vColor;
out vec4 finalColor;
uniform sampler2D uY;
uniform sampler2D uU;
uniform sampler2D uV;
uniform vec4 uRed;
uniform vec4 uGreen;
uniform vec4 uBlue;
void main() {
  vec4 yuv = vec4(texture(uY, vUV).r, texture(uU, vUV).r, texture(uV, vUV).r, 1.0);
  finalColor = vec4(clamp(vec3(dot(uRed, yuv), dot(uGreen, yuv), dot(uBlue, yuv)), 0.0, 1.0), 1.0) * vColor;
}
`;

const WGSL = `struct GlobalUniforms {
  uProjectionMatrix: mat3x3<f32>,
  uWorldTransformMatrix: mat3x3<f32>,
  uWorldColorAlpha: vec4<f32>,
  uResolution: vec2<f32>,
};
struct LocalUniforms {
  uTransformMatrix: mat3x3<f32>,
  uColor: vec4<f32>,
  uRound: f32,
};
struct YuvUniforms {
  uRed: vec4<f32>,
  uGreen: vec4<f32>,
  uBlue: vec4<f32>,
};
@group(0) @binding(0) var<uniform> globalUniforms: GlobalUniforms;
@group(1) @binding(0) var<uniform> localUniforms: LocalUniforms;
@group(2) @binding(0) var<uniform> yuvUniforms: YuvUniforms;
@group(2) @binding(1) var uY: texture_2d<f32>;
@group(2) @binding(2) var uYSampler: sampler;
@group(2) @binding(3) var uU: texture_2d<f32>;
@group(2) @binding(4) var uUSampler: sampler;
@group(2) @binding(5) var uV: texture_2d<f32>;
@group(2) @binding(6) var uVSampler: sampler;
struct VSOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) colour: vec4<f32>,
};
@vertex
fn mainVertex(@location(0) aPosition: vec2<f32>, @location(1) aUV: vec2<f32>) -> VSOutput {
  let mvp = globalUniforms.uProjectionMatrix * globalUniforms.uWorldTransformMatrix * localUniforms.uTransformMatrix;
  return VSOutput(vec4<f32>((mvp * vec3<f32>(aPosition, 1.0)).xy, 0.0, 1.0), aUV, localUniforms.uColor * globalUniforms.uWorldColorAlpha);
}
@fragment
fn mainFragment(@location(0) uv: vec2<f32>, @location(1) colour: vec4<f32>) -> @location(0) vec4<f32> {
  let yuv = vec4<f32>(textureSampleLevel(uY, uYSampler, uv, 0.0).r, textureSampleLevel(uU, uUSampler, uv, 0.0).r, textureSampleLevel(uV, uVSampler, uv, 0.0).r, 1.0);
  let u = yuvUniforms;
  return vec4<f32>(clamp(vec3<f32>(dot(u.uRed, yuv), dot(u.uGreen, yuv), dot(u.uBlue, yuv)), vec3<f32>(0.0), vec3<f32>(1.0)), 1.0) * colour;
}
`;

let programs: { gl: GlProgram; gpu: GpuProgram } | null = null;

const plane = (width: number, height: number) =>
  new BufferImageSource({ resource: new Uint8Array(width * height), width, height, format: 'r8unorm', scaleMode: 'linear', alphaMode: 'no-premultiply-alpha' });

/**
 * WebGL: the planes are written into the textures' existing storage with texSubImage2D; the scene library
 * allocates that storage at the plane's size when a texture is first bound. Specifying it anew each frame
 * (texImage2D) makes ANGLE remake the image on the software device, tens of milliseconds a 1080p plane. The
 * planes are bound through the library so its record of bound textures stays right.
 */
function uploadPlanes(renderer: WebGLRenderer, pieces: readonly [BufferImageSource, Uint8Array][]): void {
  const gl = renderer.gl;
  const premultiply = gl.getParameter(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL) as boolean;
  const alignment = gl.getParameter(gl.UNPACK_ALIGNMENT) as number;
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  for (const [source, data] of pieces) {
    renderer.texture.bind(source, 0);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, source.width, source.height, gl.RED, gl.UNSIGNED_BYTE, data);
  }
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, alignment);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, premultiply);
}

/** A frame's three planes on the device and the program that reads them, for frames of one size. */
class PlaneSet {
  private readonly y: BufferImageSource;
  private readonly u: BufferImageSource;
  private readonly v: BufferImageSource;
  private readonly rows: Record<'uRed' | 'uGreen' | 'uBlue', Float32Array>;
  readonly shader: Shader;

  constructor(readonly width: number, readonly height: number) {
    programs ??= {
      gl: GlProgram.from({ vertex: GL_VERTEX, fragment: GL_FRAGMENT, name: 'durira-yuv', preferredFragmentPrecision: 'highp' }),
      gpu: GpuProgram.from({ name: 'durira-yuv', vertex: { source: WGSL, entryPoint: 'mainVertex' }, fragment: { source: WGSL, entryPoint: 'mainFragment' } }),
    };
    this.y = plane(width, height);
    this.u = plane(width / 2, height / 2);
    this.v = plane(width / 2, height / 2);
    const uniforms = new UniformGroup({
      uRed: { value: new Float32Array(4), type: 'vec4<f32>' },
      uGreen: { value: new Float32Array(4), type: 'vec4<f32>' },
      uBlue: { value: new Float32Array(4), type: 'vec4<f32>' },
    });
    this.rows = uniforms.uniforms as unknown as PlaneSet['rows'];
    this.shader = new Shader({
      glProgram: programs.gl,
      gpuProgram: programs.gpu,
      resources: { yuvUniforms: uniforms, uY: this.y, uYSampler: this.y.style, uU: this.u, uUSampler: this.u.style, uV: this.v, uVSampler: this.v.style },
    });
  }

  /** Uploads the frame's planes when they were prepared at this size; false otherwise. */
  load(frame: VideoFrame, renderer: Renderer): boolean {
    const planes = copied.get(frame);
    if (planes === undefined || planes.width !== this.width || planes.height !== this.height) return false;
    copied.delete(frame);
    const { bytes, offsets, width, height } = planes;
    const quarter = (width / 2) * (height / 2);
    const pieces: [BufferImageSource, Uint8Array][] = [
      [this.y, bytes.subarray(offsets[0], offsets[0] + width * height)],
      [this.u, bytes.subarray(offsets[1], offsets[1] + quarter)],
      [this.v, bytes.subarray(offsets[2], offsets[2] + quarter)],
    ];
    if (renderer.name === 'webgl') {
      uploadPlanes(renderer as WebGLRenderer, pieces);
    } else {
      for (const [source, data] of pieces) {
        source.resource = data;
        source.update();
      }
    }
    this.rows.uRed.set(planes.rows[0]);
    this.rows.uGreen.set(planes.rows[1]);
    this.rows.uBlue.set(planes.rows[2]);
    // The scene library keeps reading a buffer handed to it as a resource; one written into the device is free.
    if (renderer.name === 'webgl') giveSpare(bytes);
    return true;
  }

  destroy(): void {
    this.shader.destroy();
    this.y.destroy();
    this.u.destroy();
    this.v.destroy();
  }
}

/** The size of the planes prepared for a frame, or null when none were. */
function preparedSize(frame: VideoFrame): { width: number; height: number } | null {
  const planes = copied.get(frame);
  return planes === undefined ? null : { width: planes.width, height: planes.height };
}

/** The plane set for a frame's prepared planes: `current` when their size matches, else a new one for the mesh. */
function planeSetFor(current: PlaneSet, frame: VideoFrame, mesh: Mesh<MeshGeometry, Shader>): PlaneSet {
  const size = preparedSize(frame);
  if (size === null || (size.width === current.width && size.height === current.height)) return current;
  const next = new PlaneSet(size.width, size.height);
  mesh.shader = next.shader;
  current.destroy();
  return next;
}

const quad = (positions: Float32Array, uvs: Float32Array) => new MeshGeometry({ positions, uvs, indices: new Uint32Array([0, 1, 2, 0, 2, 3]) });

/** Converts a node's frames into an RGB texture of the frame's size, for drawing that reads the picture as a texture. */
export class PlaneConverter {
  private planes: PlaneSet;
  private readonly mesh: Mesh<MeshGeometry, Shader>;
  readonly target: RenderTexture;

  constructor(readonly width: number, readonly height: number) {
    this.planes = new PlaneSet(width, height);
    const geometry = quad(new Float32Array([0, 0, width, 0, width, height, 0, height]), new Float32Array([0, 0, 1, 0, 1, 1, 0, 1]));
    this.mesh = new Mesh({ geometry, shader: this.planes.shader });
    this.target = RenderTexture.create({ width, height });
  }

  /** Draws the frame's planes into the target, when they were prepared; false otherwise. */
  convert(frame: VideoFrame, renderer: Renderer): boolean {
    this.planes = planeSetFor(this.planes, frame, this.mesh);
    if (!this.planes.load(frame, renderer)) return false;
    renderer.render({ container: this.mesh, target: this.target, clear: false });
    return true;
  }

  destroy(): void {
    this.mesh.geometry.destroy();
    this.mesh.destroy();
    this.planes.destroy();
    this.target.destroy(true);
  }
}

/**
 * A layer's video frames drawn from their planes where the layer is drawn, in one pass: a quad over the
 * visible rectangle of the picture (picture pixels, the anchor at the origin), as a sprite of it would be.
 */
export class PlaneMesh {
  private planes: PlaneSet;
  private readonly positions = new Float32Array(8);
  private readonly uvs = new Float32Array(8);
  readonly display: Mesh<MeshGeometry, Shader>;
  /** The frame whose planes are on the device, drawn again without uploading. */
  private shown: VideoFrame | null = null;
  private placed = '';

  constructor(readonly width: number, readonly height: number) {
    this.planes = new PlaneSet(width, height);
    this.display = new Mesh({ geometry: quad(this.positions, this.uvs), shader: this.planes.shader });
  }

  /** Readies the frame for drawing over `visible` about `anchor`; false when its planes are not on hand. */
  show(frame: VideoFrame, renderer: Renderer, visible: { x: number; y: number; width: number; height: number }, anchor: { x: number; y: number }): boolean {
    if (frame !== this.shown) {
      this.planes = planeSetFor(this.planes, frame, this.display);
      if (!this.planes.load(frame, renderer)) return false;
      this.shown = frame;
    }
    const key = `${visible.x},${visible.y},${visible.width},${visible.height},${anchor.x},${anchor.y}`;
    if (key !== this.placed) {
      this.placed = key;
      const left = -anchor.x * visible.width;
      const top = -anchor.y * visible.height;
      const [right, bottom] = [left + visible.width, top + visible.height];
      this.positions.set([left, top, right, top, right, bottom, left, bottom]);
      const [u0, v0] = [visible.x / this.width, visible.y / this.height];
      const [u1, v1] = [(visible.x + visible.width) / this.width, (visible.y + visible.height) / this.height];
      this.uvs.set([u0, v0, u1, v0, u1, v1, u0, v1]);
      const geometry = this.display.geometry;
      geometry.getBuffer('aPosition').update();
      geometry.getBuffer('aUV').update();
    }
    return true;
  }

  /** Whether this frame can be drawn: its planes were prepared, or they are the ones on the device. */
  has(frame: VideoFrame): boolean {
    return frame === this.shown || planesReady(frame);
  }

  destroy(): void {
    this.display.geometry.destroy();
    this.display.destroy();
    this.planes.destroy();
    this.shown = null;
  }
}
