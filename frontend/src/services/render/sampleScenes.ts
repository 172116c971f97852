// The two sample pictures of the picker thumbnails, drawn on 320 × 180 canvases: "park" (sky, sun,
// hill, grass, a path, flowers and a person) and "lake" (sky, water and a sail).

export const NO_SAMPLE_CANVAS = 'no 2D canvas for a sample picture';

type Context = OffscreenCanvasRenderingContext2D;

function canvas(paint: (g: Context) => void): Promise<ImageBitmap> {
  const surface = new OffscreenCanvas(320, 180);
  const g = surface.getContext('2d');
  if (g === null) throw new Error(NO_SAMPLE_CANVAS);
  paint(g);
  return createImageBitmap(surface);
}

function sky(g: Context, top: string, bottom: string, to: number): void {
  const gradient = g.createLinearGradient(0, 0, 0, to);
  gradient.addColorStop(0, top);
  gradient.addColorStop(1, bottom);
  g.fillStyle = gradient;
  g.fillRect(0, 0, 320, to);
}

function disc(g: Context, x: number, y: number, r: number, colour: string): void {
  g.fillStyle = colour;
  g.beginPath();
  g.arc(x, y, r, 0, Math.PI * 2);
  g.fill();
}

export function drawPark(): Promise<ImageBitmap> {
  return canvas((g) => {
    sky(g, '#3d8bfd', '#bfe3ff', 120);
    disc(g, 250, 40, 20, '#fff2a8');
    g.fillStyle = '#5cae4a';
    g.beginPath();
    g.moveTo(0, 120);
    g.quadraticCurveTo(120, 60, 320, 110);
    g.lineTo(320, 180);
    g.lineTo(0, 180);
    g.fill();
    g.fillStyle = '#3f8f35';
    g.fillRect(0, 140, 320, 40);
    g.fillStyle = '#d9c08c';
    g.beginPath();
    g.moveTo(140, 180);
    g.quadraticCurveTo(170, 140, 200, 118);
    g.lineTo(212, 120);
    g.quadraticCurveTo(190, 150, 190, 180);
    g.fill();
    const flowers = ['#ff5c8a', '#ffd166', '#ffffff', '#c77dff'];
    for (let i = 0; i < 18; i += 1) disc(g, 12 + ((i * 53) % 300), 150 + ((i * 37) % 26), 3, flowers[i % flowers.length]);
    // A person standing on the path.
    disc(g, 92, 108, 7, '#f1c27d');
    g.fillStyle = '#e63946';
    g.fillRect(85, 115, 14, 22);
    g.fillStyle = '#1d3557';
    g.fillRect(86, 137, 5, 14);
    g.fillRect(93, 137, 5, 14);
  });
}

export function drawLake(): Promise<ImageBitmap> {
  return canvas((g) => {
    sky(g, '#ff9a62', '#ffd9a0', 100);
    const water = g.createLinearGradient(0, 100, 0, 180);
    water.addColorStop(0, '#2a6f97');
    water.addColorStop(1, '#013a63');
    g.fillStyle = water;
    g.fillRect(0, 100, 320, 80);
    g.fillStyle = '#ffffff';
    g.beginPath();
    g.moveTo(160, 40);
    g.lineTo(160, 110);
    g.lineTo(200, 110);
    g.fill();
    g.fillStyle = '#6b4226';
    g.fillRect(140, 110, 70, 8);
  });
}
