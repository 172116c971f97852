// What the preview draws over its canvas: safe areas, composition guides and snap lines, the chosen
// layers' outlines, the handles of the chosen layer, its crop and its mask, and the inline title editor.
import type { PointerEvent as ReactPointerEvent } from 'react';
import type { ClipMask } from '../../model/document/project';
import {
  cropHandleTitle, handleTitle, quadBounds, type CanvasGuides, type Crop, type Guide, type Handle, type Point, type Quad, type View,
} from '../../model/preview/canvas';
import { maskHandles, maskOutline, maskSpace, MASK_HANDLE_TITLES, type MaskHandleKind, type MaskSpace, type TextInk } from '../../model/preview/maskHandles';
import { boxQuad, type PictureBox } from '../../model/preview/panelRules';
import { MASK_TEXT_PIXELS, maskFont, maskText } from '../../model/render/masks';
import type { DrawnLayer } from '../../services/preview/previewEngine';

const HANDLES: readonly Handle[] = ['top-left', 'top', 'top-right', 'right', 'bottom-right', 'bottom', 'bottom-left', 'left'];
const TURN_OFFSET = 24;
const SAFE_INSETS = [0.035, 0.05];

/** The least size of the inline title editor, in screen pixels. */
const EDITOR_MIN = { width: 120, height: 40 };

/** Frame pixels to the drawing region's pixels. */
export interface ScreenSpace {
  readonly view: View;
  toScreen(p: Point): Point;
  polygon(quad: Quad): string;
}

export function screenSpace(view: View): ScreenSpace {
  const toScreen = (p: Point) => ({ x: view.left + p.x * view.scale, y: view.top + p.y * view.scale });
  return { view, toScreen, polygon: (quad) => quad.map((p) => toScreen(p)).map((p) => `${p.x},${p.y}`).join(' ') };
}

let inkCanvas: CanvasRenderingContext2D | null = null;

/** A text mask's ink at 100 pixels, measured in the page; null where it cannot be. */
function measureInk(mask: ClipMask): TextInk | null {
  if (mask.type !== 'text' || typeof document === 'undefined') return null;
  inkCanvas ??= document.createElement('canvas').getContext('2d');
  const g = inkCanvas;
  const text = maskText(mask);
  if (g === null || text === '') return null;
  const face = maskFont(mask);
  g.font = `${face.weight} ${MASK_TEXT_PIXELS}px "${face.family}"`;
  const ink = g.measureText(text);
  return { width: ink.actualBoundingBoxLeft + ink.actualBoundingBoxRight, height: ink.actualBoundingBoxAscent + ink.actualBoundingBoxDescent };
}

export const handlePoint = (quad: Quad, handle: Handle): Point => {
  const mid = (a: Point, b: Point) => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });
  switch (handle) {
    case 'top-left': return quad[0];
    case 'top': return mid(quad[0], quad[1]);
    case 'top-right': return quad[1];
    case 'right': return mid(quad[1], quad[2]);
    case 'bottom-right': return quad[2];
    case 'bottom': return mid(quad[2], quad[3]);
    case 'bottom-left': return quad[3];
    default: return mid(quad[3], quad[0]);
  }
};

const centreOf = (quad: Quad): Point => ({ x: (quad[0].x + quad[2].x) / 2, y: (quad[0].y + quad[2].y) / 2 });
const quadRotation = (quad: Quad) => (Math.atan2(quad[1].y - quad[0].y, quad[1].x - quad[0].x) * 180) / Math.PI;

interface Region {
  readonly width: number;
  readonly height: number;
}

/** The safe areas, the rule of thirds, the grid and the lines a move snaps to. */
export function FrameGuides({ screen, frame, region, safeAreas, guides, snapped }: {
  screen: ScreenSpace; frame: Region; region: Region; safeAreas: boolean; guides: CanvasGuides; snapped: readonly Guide[];
}) {
  const { view } = screen;
  const frameRect = { x: view.left, y: view.top, width: frame.width * view.scale, height: frame.height * view.scale };
  return (
    <>
      {safeAreas && SAFE_INSETS.map((inset) => (
        <rect key={inset} className="preview-safe" x={frameRect.x + frameRect.width * inset} y={frameRect.y + frameRect.height * inset}
          width={frameRect.width * (1 - 2 * inset)} height={frameRect.height * (1 - 2 * inset)} />
      ))}
      {guides.thirds && [1, 2].map((k) => (
        <g key={k} className="preview-thirds">
          <line x1={frameRect.x + (frameRect.width * k) / 3} x2={frameRect.x + (frameRect.width * k) / 3} y1={frameRect.y} y2={frameRect.y + frameRect.height} />
          <line y1={frameRect.y + (frameRect.height * k) / 3} y2={frameRect.y + (frameRect.height * k) / 3} x1={frameRect.x} x2={frameRect.x + frameRect.width} />
        </g>
      ))}
      {guides.grid && Array.from({ length: 9 }, (_, i) => i + 1).map((k) => (
        <g key={k} className="preview-grid">
          <line x1={frameRect.x + (frameRect.width * k) / 10} x2={frameRect.x + (frameRect.width * k) / 10} y1={frameRect.y} y2={frameRect.y + frameRect.height} />
          <line y1={frameRect.y + (frameRect.height * k) / 10} y2={frameRect.y + (frameRect.height * k) / 10} x1={frameRect.x} x2={frameRect.x + frameRect.width} />
        </g>
      ))}
      {snapped.map((guide) => {
        const at = guide.axis === 'x' ? frameRect.x + guide.at * view.scale : frameRect.y + guide.at * view.scale;
        return guide.axis === 'x'
          ? <line key={`x${guide.at}`} className={`preview-snap preview-snap-${guide.kind}`} x1={at} x2={at} y1={0} y2={region.height} />
          : <line key={`y${guide.at}`} className={`preview-snap preview-snap-${guide.kind}`} y1={at} y2={at} x1={0} x2={region.width} />;
      })}
    </>
  );
}

export function SelectionOutlines({ screen, selection, layers }: { screen: ScreenSpace; selection: ReadonlySet<string>; layers: readonly DrawnLayer[] }) {
  return (
    <>
      {[...selection].map((id) => {
        const layer = layers.find((l) => l.clipId === id);
        return layer === undefined ? null : <polygon key={id} className="preview-outline" points={screen.polygon(layer.quad)} />;
      })}
    </>
  );
}

/** The picture's whole box, the part the crop keeps, and a handle on each edge and corner of it. */
export function CropHandles({ screen, box, crop, onHandle }: {
  screen: ScreenSpace; box: PictureBox; crop: Crop; onHandle: (event: ReactPointerEvent, handle: Handle) => void;
}) {
  const kept = boxQuad(box, crop);
  return (
    <g className="preview-crop">
      <polygon className="preview-crop-box" points={screen.polygon(boxQuad(box))} />
      <polygon className="preview-crop-kept" points={screen.polygon(kept)} />
      {HANDLES.map((handle) => {
        const p = screen.toScreen(handlePoint(kept, handle));
        return (
          <rect key={handle} className="preview-handle" x={p.x - 5} y={p.y - 5} width={10} height={10} role="button" aria-label={cropHandleTitle(handle)}
            onPointerDown={(e) => onHandle(e, handle)}>
            <title>{cropHandleTitle(handle)}</title>
          </rect>
        );
      })}
    </g>
  );
}

/** The mask's outline within the layer and its handles, in the layer's own space. */
export function MaskOverlay({ screen, mask, quad, scale, onHandle }: {
  screen: ScreenSpace; mask: ClipMask; quad: Quad; scale: readonly [number, number];
  onHandle: (event: ReactPointerEvent, handle: MaskHandleKind, space: MaskSpace) => void;
}) {
  const space = maskSpace(quad, scale);
  const ink = measureInk(mask);
  const downPixels = Math.hypot(space.down.x, space.down.y) / (space.height || 1);
  const above = TURN_OFFSET / (screen.view.scale * (downPixels || 1));
  return (
    <g className="preview-mask">
      <clipPath id="preview-mask-layer"><polygon points={screen.polygon(quad)} /></clipPath>
      <g clipPath="url(#preview-mask-layer)">
        {maskOutline(mask, space, ink).map((outline, i) => {
          const points = outline.points.map((p) => screen.toScreen(p)).map((p) => `${p.x},${p.y}`).join(' ');
          return outline.closed ? <polygon key={i} className="preview-mask-outline" points={points} /> : <polyline key={i} className="preview-mask-outline" points={points} />;
        })}
      </g>
      {maskHandles(mask, space, above, ink).map(({ kind, at }) => {
        const p = screen.toScreen(at);
        const title = MASK_HANDLE_TITLES[kind];
        const down = (e: ReactPointerEvent) => onHandle(e, kind, space);
        return kind === 'turn' || kind === 'move'
          ? <circle key={kind} className={`preview-handle preview-mask-${kind}`} cx={p.x} cy={p.y} r={6} role="button" aria-label={title} onPointerDown={down}><title>{title}</title></circle>
          : <rect key={kind} className="preview-handle" x={p.x - 5} y={p.y - 5} width={10} height={10} role="button" aria-label={title} onPointerDown={down}><title>{title}</title></rect>;
      })}
    </g>
  );
}

/** The chosen layer's eight scale handles and its turn handle, set outside the layer where it fits in the region. */
export function TransformHandles({ screen, quad, region, onScale, onTurn }: {
  screen: ScreenSpace; quad: Quad; region: Region;
  onScale: (event: ReactPointerEvent, handle: Handle, centre: Point, rotation: number) => void;
  onTurn: (event: ReactPointerEvent, centre: Point) => void;
}) {
  const centre = centreOf(quad);
  const rotation = quadRotation(quad);
  const top = handlePoint(quad, 'top');
  const away = { x: top.x - centre.x, y: top.y - centre.y };
  const size = Math.hypot(away.x, away.y) || 1;
  let turnAt = screen.toScreen(top);
  const out = { x: turnAt.x + (away.x / size) * TURN_OFFSET, y: turnAt.y + (away.y / size) * TURN_OFFSET };
  const inside = out.x >= 8 && out.y >= 8 && out.x <= region.width - 8 && out.y <= region.height - 8;
  turnAt = inside ? out : { x: turnAt.x - (away.x / size) * TURN_OFFSET, y: turnAt.y - (away.y / size) * TURN_OFFSET };
  return (
    <g>
      {HANDLES.map((handle) => {
        const p = screen.toScreen(handlePoint(quad, handle));
        return (
          <rect key={handle} className="preview-handle" x={p.x - 5} y={p.y - 5} width={10} height={10} role="button" aria-label={handleTitle(handle)}
            onPointerDown={(e) => onScale(e, handle, centre, rotation)}>
            <title>{handleTitle(handle)}</title>
          </rect>
        );
      })}
      <circle className="preview-handle preview-turn" cx={turnAt.x} cy={turnAt.y} r={6} role="button" aria-label="Drag to turn; Shift turns by 15°"
        onPointerDown={(e) => onTurn(e, centre)}>
        <title>Drag to turn; Shift turns by 15°</title>
      </circle>
    </g>
  );
}

/** A text box over the title's layer with its words; Enter or leaving it keeps them, Escape drops them. */
export function InlineTitleEditor({ screen, quad, text, onChange, onEnd }: {
  screen: ScreenSpace; quad: Quad; text: string; onChange: (text: string) => void; onEnd: (keep: boolean) => void;
}) {
  const b = quadBounds(quad);
  const a = screen.toScreen({ x: b.left, y: b.top });
  const width = Math.max(EDITOR_MIN.width, (b.right - b.left) * screen.view.scale);
  const height = Math.max(EDITOR_MIN.height, (b.bottom - b.top) * screen.view.scale);
  return (
    <textarea
      className="preview-inline-text"
      aria-label="The text's words"
      style={{ left: a.x, top: a.y, width, height }}
      value={text}
      ref={(element) => {
        if (element !== null && document.activeElement !== element) {
          element.focus();
          element.select();
        }
      }}
      onChange={(e) => onChange(e.currentTarget.value)}
      onPointerDown={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          e.preventDefault();
          onEnd(false);
        } else if (e.key === 'Enter' && !e.shiftKey) {
          e.preventDefault();
          onEnd(true);
        }
      }}
      onKeyUp={(e) => e.stopPropagation()}
      onBlur={() => onEnd(true)}
    />
  );
}
