// The plane copier's worker: copies each frame it is handed out as tightly packed I420 planes, halved when
// asked, into the buffer that came with it (or a new one), closes the frame and transfers the bytes back.
// Frames are copied one at a time, in arrival order, so one scratch buffer serves the halving.
import { halveI420, tightOffsets } from '../../model/render/yuv';

export interface PlaneCopyRequest {
  readonly id: number;
  readonly frame: VideoFrame;
  readonly half: boolean;
  readonly buffer: ArrayBuffer | null;
}

export type PlaneCopyAnswer =
  | { readonly id: number; readonly buffer: ArrayBuffer; readonly width: number; readonly height: number }
  | { readonly id: number; readonly error: string };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PlaneCopyRequest>) => void) | null;
  postMessage(message: PlaneCopyAnswer, transfer: Transferable[]): void;
};

const tightLayout = (width: number, height: number): PlaneLayout[] => {
  const [y, u, v] = tightOffsets(width, height);
  return [{ offset: y, stride: width }, { offset: u, stride: width / 2 }, { offset: v, stride: width / 2 }];
};

let scratch: Uint8Array | null = null;
let turn: Promise<void> = Promise.resolve();

async function copy({ id, frame, half, buffer }: PlaneCopyRequest): Promise<void> {
  try {
    const rect = frame.visibleRect;
    if (rect === null) throw new Error('the frame has no visible rectangle');
    const [width, height] = half ? [rect.width / 2, rect.height / 2] : [rect.width, rect.height];
    const size = (width * height * 3) / 2;
    const bytes = buffer !== null && buffer.byteLength === size ? new Uint8Array(buffer) : new Uint8Array(size);
    if (half) {
      const full = size * 4;
      if (scratch === null || scratch.length !== full) scratch = new Uint8Array(full);
      await frame.copyTo(scratch, { layout: tightLayout(rect.width, rect.height) });
      halveI420(scratch, rect.width, rect.height, bytes);
    } else {
      await frame.copyTo(bytes, { layout: tightLayout(width, height) });
    }
    scope.postMessage({ id, buffer: bytes.buffer, width, height }, [bytes.buffer]);
  } catch (error) {
    scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) }, []);
  } finally {
    frame.close();
  }
}

scope.onmessage = ({ data }) => {
  turn = turn.then(() => copy(data));
};
