// A plain 2D-canvas renderer of export frames: the background, then each layer's picture, shape or text placed by
// its transform, letterboxed into the output frame. It stands in for the effect compositor where that is absent.

import type { SequenceBackground } from '../../model/document/project';
import type { RenderLayer } from '../../model/plan';
import type { Picture } from '../media/mediaLibrary';
import type { RendererOptions } from './exportEngine';
import { BACKDROP_KEY, type ExportRenderer } from './renderExport';

export function canvasRenderer({ width, height, output, canvas }: RendererOptions): ExportRenderer {
  canvas.width = output.width;
  canvas.height = output.height;
  const context = canvas.getContext('2d', { alpha: false });
  if (context === null) throw new Error('this computer cannot draw the export: no 2D canvas');
  const g = context;
  const problems: string[] = [];

  const place = (layer: RenderLayer) => {
    const t = layer.transform;
    g.translate(width / 2 + t.x * width, height / 2 + t.y * height);
    g.rotate((t.rotation * Math.PI) / 180);
    g.scale(t.scaleX, t.scaleY);
    g.globalAlpha *= t.opacity;
  };

  const drawPicture = (picture: Picture, cover: boolean) => {
    const turned = picture.rotation === 90 || picture.rotation === 270;
    const w = turned ? picture.height : picture.width;
    const h = turned ? picture.width : picture.height;
    const k = cover ? Math.max(width / w, height / h) : Math.min(width / w, height / h);
    g.save();
    g.rotate((picture.rotation * Math.PI) / 180);
    if (picture.flip) g.scale(-1, 1);
    const dw = picture.width * k;
    const dh = picture.height * k;
    g.drawImage(picture.source, -dw / 2, -dh / 2, dw, dh);
    g.restore();
  };

  const draw = (layers: readonly RenderLayer[], pictures: ReadonlyMap<string, Picture>) => {
    for (const layer of layers) {
      g.save();
      place(layer);
      if (layer.kind === 'media') {
        const picture = pictures.get(layer.clipId);
        if (picture !== undefined) drawPicture(picture, false);
      } else if (layer.kind === 'shape') {
        g.fillStyle = layer.fill;
        g.strokeStyle = layer.fill;
        if (layer.shape === 'ellipse') {
          g.beginPath();
          g.ellipse(0, 0, width / 2, height / 2, 0, 0, 2 * Math.PI);
          g.fill();
        } else if (layer.shape === 'line') {
          g.lineWidth = Math.max(2, height / 100);
          g.beginPath();
          g.moveTo(-width / 2, 0);
          g.lineTo(width / 2, 0);
          g.stroke();
        } else {
          g.fillRect(-width / 2, -height / 2, width, height);
        }
      } else if (layer.kind === 'text') {
        const size = (layer.style.size * Math.min(width, height)) / 1080;
        g.font = `${layer.style.italic ? 'italic ' : ''}${layer.style.weight} ${size}px "${layer.style.font}", sans-serif`;
        g.textAlign = 'center';
        g.textBaseline = 'middle';
        g.fillStyle = layer.style.fill.kind === 'solid' ? layer.style.fill.colour : '#ffffff';
        g.fillText(layer.text, 0, 0);
      } else if (layer.kind === 'compound') {
        g.translate(-width / 2, -height / 2);
        draw(layer.layers, pictures);
      }
      g.restore();
    }
  };

  return {
    canvas,
    lost: new Promise<string>(() => {}),
    render: (layers, pictures, background: SequenceBackground) => {
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.globalAlpha = 1;
      g.fillStyle = '#000000';
      g.fillRect(0, 0, output.width, output.height);
      g.setTransform(output.scaleX, 0, 0, output.scaleY, output.x, output.y);
      g.fillStyle = background.kind === 'colour' ? background.colour : '#000000';
      g.fillRect(0, 0, width, height);
      const backdrop = pictures.get(BACKDROP_KEY);
      if (backdrop !== undefined) {
        g.save();
        g.translate(width / 2, height / 2);
        drawPicture(backdrop, true);
        g.restore();
      }
      g.save();
      g.beginPath();
      g.rect(0, 0, width, height);
      g.clip();
      draw(layers, pictures);
      g.restore();
    },
    whenReady: () => null,
    takeProblems: () => problems.splice(0),
    destroy: () => {
      canvas.width = 0;
      canvas.height = 0;
    },
  };
}
