import { describe, expect, it } from 'vitest';
import { pathSegments, readSvg, svgPolylines } from './svg';

const svg = (body: string, box = 'viewBox="0 0 100 100"') => `<svg xmlns="http://www.w3.org/2000/svg" ${box}>${body}</svg>`;

describe('SVG reader', () => {
  it('reads every outline shape in document order with its weight', () => {
    const shapes = readSvg(svg(
      '<g style="stroke-width: 1.5"><path d="M10 10 L90 10"/><rect x="5" y="5" width="20" height="10" rx="3"/></g>' +
      '<circle cx="50" cy="50" r="10" stroke-width="9"/><ellipse cx="20" cy="80" rx="8" ry="4"/>' +
      '<line x1="0" y1="0" x2="3px" y2="4"/><polyline points="0,0 10,0 10,10"/><polygon points="0 0 5 0 5 5"/>',
    ));
    expect(shapes.map((s) => s.weight)).toEqual([1.5, 1.5, 1, 1, 1, 1, 1]);
    expect(shapes[2].segments[0]).toHaveLength(4);
    expect(shapes[6].segments[0]).toHaveLength(3);
  });

  it('translates by the view box and reads a root without one in a 100 box', () => {
    const [line] = svgPolylines(svg('<path d="M110 220 L160 220"/>', 'viewBox="100 200 50 50"'));
    expect(line.points[0]).toEqual([10, 20]);
    expect(line.points.at(-1)).toEqual([60, 20]);
    expect(line.points).toHaveLength(10);
    expect(svgPolylines('<svg><line x1="0" y1="0" x2="10" y2="0"/></svg>')).toHaveLength(1);
  });

  it('places points evenly: a circle of radius 100 gets 125 points on its outline', () => {
    const [ring] = svgPolylines(svg('<circle cx="500" cy="500" r="100"/>', 'viewBox="0 0 1000 1000"'));
    expect(ring.points).toHaveLength(125);
    for (const [x, y] of ring.points) expect(Math.hypot(x - 500, y - 500)).toBeCloseTo(100, 6);
  });

  it('reads path commands: relative, smooth, quadratic and arcs', () => {
    const subs = pathSegments('m10 10 h10 v10 c0 5 5 5 5 0 s5 -5 5 0 q5 5 10 0 t10 0 a5 5 0 0 1 10 0 z M0 0 l1 1');
    expect(subs).toHaveLength(2);
    expect(subs[0].map((s) => s.kind)).toEqual(['line', 'line', 'cubic', 'cubic', 'quad', 'quad', 'arc', 'line']);
    const smooth = subs[0][3];
    expect(smooth.kind === 'cubic' && smooth.c1).toEqual([25, 15]);
    // A zero radius or coincident ends make an empty arc.
    expect(pathSegments('M0 0 A0 5 0 0 1 10 0 A5 5 0 0 1 10 0')[0]).toBeUndefined();
  });

  it('keeps the segments before a path fault', () => {
    expect(pathSegments('M0 0 L10 0 L20')[0]).toHaveLength(1);
    expect(pathSegments('M0 0 L10 0 X 5 5')[0]).toHaveLength(1);
  });

  it('a length in em loses that shape only', () => {
    const shapes = readSvg(svg('<rect width="2em" height="3"/><circle r="4" cx="5" cy="5"/><line x2="NaN"/>'));
    expect(shapes).toHaveLength(1);
  });

  it.each([
    ['<svg viewBox="0 0 1 1"><path d="M0 0 L1 1"></svg>'],
    ['<svg viewBox="0 0 1 1"></g></svg>'],
    ['<svg viewBox="0 0 1 1"/><svg/>'],
    ['text<svg viewBox="0 0 1 1"/>'],
    ['<svg viewBox="0 0 1 1"><!-- no end'],
    ['<svg viewBox="0 0 1 1"><path d="M0 0 L&bogus; 1"/></svg>'],
    ['<svg viewBox="0 0 1 1"><path d=M0/></svg>'],
  ])('unreadable documents draw nothing: %s', (text) => {
    expect(readSvg(text)).toEqual([]);
  });

  it('a repeated attribute is read again keeping the first', () => {
    const shapes = readSvg(svg('<line x1="0" y1="0" x2="10" X2="99" y2="0"/>'));
    expect(shapes).toHaveLength(1);
    const seg = shapes[0].segments[0][0];
    expect(seg.kind === 'line' && seg.p1).toEqual([10, 0]);
  });

  it('skips scripts, foreign objects, images, uses and definitions', () => {
    const text = svg('<script>alert(1)</script><foreignObject><div xmlns="http://www.w3.org/1999/xhtml"><svg><line x2="5"/></svg></div></foreignObject>' +
      '<image href="x.png" width="10" height="10"/><use href="#a"/><defs><path id="a" d="M0 0 L5 5"/></defs><line x2="7" y2="0"/>');
    expect(readSvg(text)).toHaveLength(1);
  });

  it('survives hostile input: deep nesting, 90,000 characters, huge and zero arcs', () => {
    const deep = svg('<g>'.repeat(20000) + '<line x2="5"/>' + '</g>'.repeat(20000));
    expect(deep.length).toBeGreaterThan(90000);
    expect(readSvg(deep)).toEqual([]);
    const arcs = svg(Array.from({ length: 2000 }, (_, i) => `<path d="M0 0 A1e300 1e300 0 1 1 ${i} 1 A0 0 0 0 1 5 5 C1e200 0 -1e200 5 3 3"/>`).join(''));
    expect(arcs.length).toBeGreaterThan(90000);
    const lines = svgPolylines(arcs);
    expect(lines.length).toBeLessThanOrEqual(400);
    for (const l of lines) for (const [x, y] of l.points) expect(Number.isFinite(x) && Number.isFinite(y)).toBe(true);
    expect(readSvg(42)).toEqual([]);
  }, 60_000);
});
