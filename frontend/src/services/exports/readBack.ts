// The read-back probes of a finished export, for automated checks of the file through the queue's reader: the
// same readers the media tests use, over export_size and export_read.

import { lumaOf, lumaSsim } from '../../model/media/analysis';
import { describeFrame, findFlashesAndSounds, frameImage, frameLuma, soundLoudness, soundPitch } from '../media/analysis';
import type { MediaReader } from '../project/projectHost';
import type { ExportJob, ExportReader } from './exportJobs';

async function pngOf(width: number, height: number, rgba: Uint8Array): Promise<string> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (context === null) throw new Error('no 2D canvas to draw the frame in');
  context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  return canvas.toDataURL('image/png');
}

async function pictureLuma(url: string, colorSpace: Parameters<typeof lumaOf>[1]): Promise<{ width: number; height: number; luma: Uint8Array }> {
  const image = new Image();
  image.src = url;
  await image.decode();
  const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (context === null) throw new Error('no 2D canvas to draw the picture in');
  context.drawImage(image, 0, 0);
  const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
  return { width: canvas.width, height: canvas.height, luma: lumaOf(new Uint8Array(data.buffer), colorSpace) };
}

export function readBackProbes(job: ExportJob, reader: ExportReader) {
  const media: MediaReader = reader;
  const name = job.fileName;
  const missing = (seconds: number) => new Error(`the export has no frame at ${seconds} s`);
  return {
    job,
    findFlashesAndSounds: () => findFlashesAndSounds(media, name),
    framePng: async (seconds: number) => {
      const picture = await frameImage(media, name, seconds);
      if (picture === null) throw missing(seconds);
      return pngOf(picture.width, picture.height, picture.rgba);
    },
    describeFrame: (seconds: number) => describeFrame(media, name, seconds),
    measureLoudness: async () => {
      const result = await soundLoudness(media, name);
      return result === null ? null : { integrated: result.integrated, truePeak: result.truePeak };
    },
    measurePitch: (from: number, to: number) => soundPitch(media, name, from, to),
    compareLuma: async (seconds: number, url: string) => {
      const frame = await frameLuma(media, name, seconds);
      if (frame === null) throw missing(seconds);
      const reference = await pictureLuma(url, frame.colorSpace);
      if (reference.width !== frame.width || reference.height !== frame.height) {
        throw new Error(`the frame is ${frame.width}×${frame.height}, the reference ${reference.width}×${reference.height}`);
      }
      return { ssim: lumaSsim(frame.luma, reference.luma, frame.width, frame.height), width: frame.width, height: frame.height };
    },
  };
}
