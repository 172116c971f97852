// Tone curves of the "curves" effect: points stored as text, a monotone cubic Hermite spline through
// them, and the 256 × 1 table the program samples (red, green, blue, master).

export type CurvePoint = readonly [number, number];

const unit = (n: number) => Math.min(1, Math.max(0, n));

/** Points "x,y" separated by white space, clamped to [0, 1]; unreadable pairs skipped; sorted by x. */
export function readCurve(text: unknown): CurvePoint[] {
  if (typeof text !== 'string') return [];
  const points: CurvePoint[] = [];
  for (const pair of text.trim().split(/\s+/)) {
    const parts = pair.split(',');
    if (parts.length !== 2 || parts.some((p) => p.trim() === '')) continue;
    const x = Number(parts[0]);
    const y = Number(parts[1]);
    if (Number.isFinite(x) && Number.isFinite(y)) points.push([unit(x), unit(y)]);
  }
  return points.sort((p, q) => p[0] - q[0]);
}

/** The points as stored: sorted, at most three decimals. */
export function writeCurve(points: readonly CurvePoint[]): string {
  const short = (n: number) => String(Math.round(n * 1000) / 1000);
  return [...points].sort((p, q) => p[0] - q[0]).map(([x, y]) => `${short(x)},${short(y)}`).join(' ');
}

/** The curve as a function of [0, 1]; fewer than two points give the identity; flat beyond the ends. */
export function curveFunction(input: readonly CurvePoint[]): (x: number) => number {
  // Points sharing an x keep the last one, so every segment has a width.
  const points: CurvePoint[] = [];
  for (const p of input) {
    if (points.length > 0 && points[points.length - 1][0] === p[0]) points[points.length - 1] = p;
    else points.push(p);
  }
  if (points.length < 2) return (x) => x;
  const n = points.length;
  const secant: number[] = [];
  for (let i = 0; i < n - 1; i += 1) secant.push((points[i + 1][1] - points[i][1]) / (points[i + 1][0] - points[i][0]));
  const tangent: number[] = new Array<number>(n);
  tangent[0] = secant[0];
  tangent[n - 1] = secant[n - 2];
  for (let i = 1; i < n - 1; i += 1) tangent[i] = secant[i - 1] * secant[i] <= 0 ? 0 : (secant[i - 1] + secant[i]) / 2;
  for (let i = 0; i < n - 1; i += 1) {
    if (secant[i] === 0) {
      tangent[i] = 0;
      tangent[i + 1] = 0;
      continue;
    }
    const alpha = tangent[i] / secant[i];
    const beta = tangent[i + 1] / secant[i];
    const s = alpha * alpha + beta * beta;
    if (s > 9) {
      const k = 3 / Math.sqrt(s);
      tangent[i] = k * alpha * secant[i];
      tangent[i + 1] = k * beta * secant[i];
    }
  }
  return (x) => {
    if (x <= points[0][0]) return points[0][1];
    if (x >= points[n - 1][0]) return points[n - 1][1];
    let i = 0;
    while (x > points[i + 1][0]) i += 1;
    const [x0, y0] = points[i];
    const [x1, y1] = points[i + 1];
    const h = x1 - x0;
    const t = (x - x0) / h;
    const t2 = t * t;
    const t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * tangent[i] + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * h * tangent[i + 1];
  };
}

/** RGBA bytes of the 256 × 1 curves table: red, green, blue and master at i / 255. */
export function curvesTable(red: unknown, green: unknown, blue: unknown, master: unknown): Uint8Array {
  const curves = [red, green, blue, master].map((text) => curveFunction(readCurve(text)));
  const bytes = new Uint8Array(256 * 4);
  for (let i = 0; i < 256; i += 1) {
    for (let c = 0; c < 4; c += 1) bytes[4 * i + c] = Math.round(unit(curves[c](i / 255)) * 255);
  }
  return bytes;
}

export const HUE_BANDS = [
  { key: 'red', name: 'Red', hue: 0 },
  { key: 'orange', name: 'Orange', hue: 30 },
  { key: 'yellow', name: 'Yellow', hue: 60 },
  { key: 'green', name: 'Green', hue: 120 },
  { key: 'aqua', name: 'Aqua', hue: 180 },
  { key: 'blue', name: 'Blue', hue: 225 },
  { key: 'purple', name: 'Purple', hue: 270 },
  { key: 'magenta', name: 'Magenta', hue: 315 },
] as const;

/** RGBA bytes of the 8 × 1 bands table: hue, saturation and lightness shifts (−1 to 1) and the band's centre hue. */
export function bandsTable(values: Readonly<Record<string, number | string>>): Uint8Array {
  const bytes = new Uint8Array(8 * 4);
  const shift = (v: number | string | undefined) => Math.round(((typeof v === 'number' ? v : 0) * 0.5 + 0.5) * 255);
  HUE_BANDS.forEach((band, i) => {
    bytes[4 * i] = shift(values[`${band.key}-hue`]);
    bytes[4 * i + 1] = shift(values[`${band.key}-saturation`]);
    bytes[4 * i + 2] = shift(values[`${band.key}-lightness`]);
    bytes[4 * i + 3] = Math.round((band.hue / 360) * 255);
  });
  return bytes;
}
