// Where floating things go: tooltips, menus and select lists, always 8 pixels inside the viewport.

export const MARGIN = 8;

export interface Rect {
  top: number;
  left: number;
  bottom: number;
  right: number;
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

export type Side = 'top' | 'bottom';
export type Align = 'center' | 'start';

export interface Placed {
  top: number;
  left: number;
  side: Side;
}

function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

export function placeBeside(anchor: Rect, element: Size, viewport: Size, side: Side, gap: number, align: Align): Placed {
  const above = anchor.top - gap - MARGIN;
  const below = viewport.height - anchor.bottom - gap - MARGIN;
  let placed = side;
  if (side === 'top' && element.height > above && below > above) placed = 'bottom';
  else if (side === 'bottom' && element.height > below && above > below) placed = 'top';
  const top = Math.max(MARGIN, placed === 'top' ? anchor.top - gap - element.height : anchor.bottom + gap);
  const start = align === 'center' ? anchor.left + anchor.width / 2 - element.width / 2 : anchor.left;
  const left = clamp(start, MARGIN, viewport.width - element.width - MARGIN);
  return { top, left, side: placed };
}

/** A context menu at a pointer: opens right and down when it fits, else left and up. */
export function placeAtPoint(x: number, y: number, element: Size, viewport: Size): { top: number; left: number } {
  const left = x + element.width <= viewport.width - MARGIN ? x : Math.max(MARGIN, x - element.width);
  let top: number;
  if (y + element.height <= viewport.height - MARGIN) top = y;
  else if (y - element.height >= MARGIN) top = y - element.height;
  else top = Math.max(MARGIN, viewport.height - MARGIN - element.height);
  return { top, left };
}

/** A submenu beside its row: to the right 2 pixels away when it fits, else to the left. */
export function placeSubmenu(row: Rect, element: Size, viewport: Size): { top: number; left: number } {
  const right = row.right + 2;
  const left = right + element.width <= viewport.width - MARGIN ? right : row.left - 2 - element.width;
  return { top: clamp(row.top - 4, MARGIN, viewport.height - MARGIN - element.height), left };
}

export function rectOf(element: Element): Rect {
  const r = element.getBoundingClientRect();
  return { top: r.top, left: r.left, bottom: r.bottom, right: r.right, width: r.width, height: r.height };
}

export function viewportSize(): Size {
  return { width: window.innerWidth, height: window.innerHeight };
}

/** Moves a floating element through the style object, which the page's security policy allows. */
export function moveTo(element: HTMLElement, position: { top: number; left: number }): void {
  element.style.setProperty('top', `${Math.round(position.top)}px`);
  element.style.setProperty('left', `${Math.round(position.left)}px`);
}
