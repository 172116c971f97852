// Built-in drawings of people and scenes in a 1000 × 1000 box: cast figures placed on the ground
// line (scaled about their feet), then the scene's own outlines. Built on first use and kept.
import { figure } from './figure';
import type { BuiltInDrawing } from './icons';

/** A figure at a centre x and a scale, its feet staying on the ground line. */
type Placed = readonly [name: string, x: number, scale: number];

interface Scene {
  readonly figures: readonly Placed[];
  /** Outlines drawn after the figures: polygons, polylines and ellipses in the 1000 box. */
  readonly extras?: string;
  readonly fills?: readonly (readonly [number, number, string])[];
}

const GROUND = 968;
const one = (name: string): Scene => ({ figures: [[name, 500, 1]] });

const CHART = '<polyline points="120,120 120,860 900,860"/><polygon points="200,700 300,700 300,860 200,860"/><polygon points="380,560 480,560 480,860 380,860"/>' +
  '<polygon points="560,400 660,400 660,860 560,860"/><polygon points="740,240 840,240 840,860 740,860"/><polyline points="180,600 420,450 600,300 860,140"/><polyline points="780,140 860,140 860,220"/>';
const BOARD = (x0: number, x1: number) => `<polygon points="${x0},120 ${x1},120 ${x1},520 ${x0},520"/><polyline points="${x0 + 40},440 ${x0 + 120},360 ${x0 + 200},400 ${x1 - 60},200"/>`;

const SCENES: Readonly<Record<string, Scene>> = {
  audience: { figures: [['cast:man.stand.happy.left', 170, 0.5], ['cast:woman_curly.stand.joy.left', 390, 0.5], ['cast:asian_man.stand.neutral.left', 610, 0.5], ['cast:teen_girl.stand.happy.left', 830, 0.5]] },
  businesswoman: one('cast:woman_pro.stand.confident.right'),
  'chart-up': { figures: [], extras: CHART, fills: [[250, 780, 'accent'], [430, 710, 'accent'], [610, 630, 'accent'], [790, 550, 'accent']] },
  checklist: {
    figures: [],
    extras: '<polygon points="220,100 780,100 780,920 220,920"/><polygon points="400,60 600,60 600,150 400,150"/>' +
      [260, 440, 620, 800].map((y) => `<polygon points="290,${y - 50} 370,${y - 50} 370,${y + 30} 290,${y + 30}"/><polyline points="300,${y - 10} 330,${y + 20} 380,${y - 60}"/><polyline points="420,${y - 10} 720,${y - 10}"/>`).join(''),
    fills: [[500, 880, 'paper'], [500, 105, 'metal']],
  },
  child: one('cast:boy.stand.happy.right'),
  'clock-person': {
    figures: [['cast:man.worried.worried.right', 380, 0.9]],
    extras: '<ellipse cx="790" cy="260" rx="150" ry="150"/><polyline points="790,170 790,260 860,300"/>',
    fills: [[740, 330, 'paper']],
  },
  couple: { figures: [['cast:man.stand.happy.right', 330, 0.92], ['cast:woman.stand.happy.left', 670, 0.92]] },
  doctor: one('cast:doctor.stand.happy.right'),
  'document-stack': {
    figures: [],
    extras: '<polygon points="260,300 700,260 740,840 300,880"/><polygon points="220,220 660,200 680,800 240,820"/><polygon points="180,140 620,140 620,760 180,760"/>' +
      '<polyline points="240,260 560,260"/><polyline points="240,360 560,360"/><polyline points="240,460 500,460"/><polyline points="240,560 540,560"/>',
    fills: [[400, 700, 'paper']],
  },
  engineer: one('cast:worker.stand.confident.right'),
  family: { figures: [['cast:man.stand.happy.right', 150, 0.85], ['cast:girl.stand.joy.right', 390, 0.85], ['cast:boy.stand.happy.left', 610, 0.85], ['cast:woman.stand.happy.left', 850, 0.85]] },
  'globe-connect': {
    figures: [],
    extras: '<ellipse cx="500" cy="500" rx="300" ry="300"/><ellipse cx="500" cy="500" rx="130" ry="300"/><polyline points="200,500 800,500"/>' +
      '<polyline points="250,330 750,330"/><polyline points="250,670 750,670"/><polyline points="120,160 300,260"/><polyline points="880,160 700,260"/><polyline points="880,860 720,730"/>' +
      '<ellipse cx="100" cy="150" rx="40" ry="40"/><ellipse cx="900" cy="150" rx="40" ry="40"/><ellipse cx="900" cy="870" rx="40" ry="40"/>',
    fills: [[330, 420, 'cool'], [100, 150, 'accent'], [900, 150, 'accent'], [900, 870, 'accent']],
  },
  'growth-arrow': {
    figures: [],
    extras: '<polygon points="100,800 420,480 560,600 760,380 700,320 900,260 840,460 780,400 560,660 420,540 160,860"/><polyline points="80,920 920,920"/>',
    fills: [[600, 520, 'foliage']],
  },
  handshake: { figures: [['cast:man_suit.present.happy.right', 290, 0.9], ['cast:woman_pro.present.happy.left', 710, 0.9]] },
  'idea-person': {
    figures: [['cast:man.idea.joy.right', 440, 0.85]],
    extras: '<polygon points="760,250 740,200 700,150 700,90 740,40 800,20 860,40 900,90 900,150 860,200 840,250"/><polyline points="760,290 840,290"/><polyline points="770,330 830,330"/>' +
      '<polyline points="660,60 620,40"/><polyline points="940,60 980,40"/><polyline points="640,160 600,170"/><polyline points="960,160 1000,170"/>',
    fills: [[800, 120, 'gold']],
  },
  'laptop-open': {
    figures: [],
    extras: '<polygon points="200,200 800,200 800,620 200,620"/><polygon points="240,240 760,240 760,580 240,580"/><polygon points="200,620 800,620 920,760 80,760"/><polyline points="430,700 570,700"/>',
    fills: [[500, 410, 'screen'], [500, 680, 'metal']],
  },
  'man-presenting': { figures: [['cast:man.present.happy.right', 280, 0.95]], extras: BOARD(520, 940), fills: [[730, 320, 'paper']] },
  'man-suit': one('cast:man_suit.stand.confident.right'),
  'man-tie-pointing': one('cast:man_suit.point.confident.right'),
  meeting: {
    figures: [['cast:man_suit.talk.happy.right', 220, 0.75], ['cast:woman_pro.stand.thinking.left', 500, 0.75], ['cast:asian_man.stand.happy.left', 780, 0.75]],
  },
  'person-celebrating': one('cast:man.cheer.joy.right'),
  'person-confused': {
    figures: [['cast:man.shrug.worried.right', 500, 0.92]],
    extras: '<polyline points="760,120 780,80 830,70 860,100 850,150 810,180 810,220"/><ellipse cx="810" cy="260" rx="10" ry="10"/>',
  },
  'person-desk': one('cast:programmer.type.happy.right'),
  'person-happy': one('cast:woman.stand.joy.right'),
  'person-pointing': one('cast:man.point.happy.right'),
  'person-presenting': { figures: [['cast:woman.present.happy.right', 280, 0.95]], extras: BOARD(520, 940), fills: [[730, 320, 'paper']] },
  'person-standing': one('cast:man.stand.neutral.right'),
  'person-thinking': {
    figures: [['cast:man.think.thinking.right', 440, 0.92]],
    extras: '<ellipse cx="800" cy="150" rx="140" ry="90"/><ellipse cx="680" cy="280" rx="26" ry="20"/><ellipse cx="640" cy="330" rx="14" ry="11"/>',
    fills: [[800, 150, 'paper']],
  },
  'person-walking': one('cast:man.walk.happy.right'),
  'person-waving': one('cast:woman.wave.happy.right'),
  'person-worried': one('cast:man.worried.worried.right'),
  'phone-hand': one('cast:woman.phone.happy.right'),
  presenter: { figures: [['cast:woman_pro.present.confident.right', 280, 0.95]], extras: BOARD(520, 940), fills: [[730, 320, 'paper']] },
  queue: { figures: [['cast:man.stand.neutral.right', 160, 0.6], ['cast:woman.stand.worried.right', 380, 0.6], ['cast:grandpa.stand.neutral.right', 600, 0.6], ['cast:student.phone.neutral.right', 820, 0.6]] },
  'shield-check': {
    figures: [],
    extras: '<polygon points="500,80 820,200 800,520 700,740 500,900 300,740 200,520 180,200"/><polyline points="340,480 460,600 680,360"/>',
    fills: [[500, 300, 'cool']],
  },
  'speech-pair': {
    figures: [['cast:man.talk.happy.right', 260, 0.75], ['cast:woman.talk.happy.left', 740, 0.75]],
    extras: '<polygon points="60,60 400,60 400,220 240,220 200,280 200,220 60,220"/><polygon points="600,80 940,80 940,240 800,240 800,300 760,240 600,240"/>',
    fills: [[230, 140, 'paper'], [770, 160, 'paper']],
  },
  student: one('cast:student.stand.happy.right'),
  'target-arrow': {
    figures: [],
    extras: '<ellipse cx="450" cy="550" rx="360" ry="360"/><ellipse cx="450" cy="550" rx="240" ry="240"/><ellipse cx="450" cy="550" rx="120" ry="120"/>' +
      '<polyline points="450,550 880,120"/><polyline points="820,120 880,120 880,180"/><polyline points="860,60 940,60 940,140"/>',
    fills: [[450, 550, 'accent'], [450, 250, 'paper']],
  },
  'teacher-presenting': { figures: [['cast:teacher.present.happy.right', 280, 0.95]], extras: BOARD(520, 940), fills: [[730, 320, 'foliage']] },
  'teacher-standing': one('cast:teacher.stand.happy.right'),
  team: { figures: [['cast:woman_pro.stand.happy.right', 250, 0.8], ['cast:man_suit.stand.confident.right', 500, 0.85], ['cast:asian_man.stand.happy.left', 750, 0.8]] },
  'woman-happy': one('cast:woman.stand.joy.right'),
  'woman-pointing': one('cast:woman.point.happy.right'),
  'woman-presenting': { figures: [['cast:woman.present.confident.right', 280, 0.95]], extras: BOARD(520, 940), fills: [[730, 320, 'paper']] },
  'woman-standing': one('cast:woman.stand.neutral.right'),
  worker: one('cast:worker.stand.happy.right'),
};

export const ART_SCENE_NAMES: readonly string[] = Object.keys(SCENES);

const built = new Map<string, BuiltInDrawing>();

const place = (x: number, y: number, cx: number, scale: number): [number, number] => [(x - 500) * scale + cx, (y - GROUND) * scale + GROUND];

/** A built-in scene by library name, built on first use; nothing for any other name. */
export function artDrawing(name: string): BuiltInDrawing | null {
  if (!Object.hasOwn(SCENES, name)) return null;
  const hit = built.get(name);
  if (hit) return hit;
  const scene = SCENES[name];
  const lines: string[] = [];
  const fills: [number, number, string][] = [];
  for (const [figureName, cx, scale] of scene.figures) {
    const f = figure(figureName);
    if (!f) continue;
    for (const run of f.polylines) {
      lines.push(`<polyline points="${run.points.map(([x, y]) => place(x, y, cx, scale).map((v) => v.toFixed(1)).join(',')).join(' ')}"/>`);
    }
    for (const [x, y, material] of f.fills()) {
      const [px, py] = place(x, y, cx, scale);
      fills.push([Math.round(px * 10) / 10, Math.round(py * 10) / 10, material]);
    }
  }
  fills.push(...(scene.fills ?? []).map(([x, y, m]): [number, number, string] => [x, y, m]));
  const drawing = {
    svg: `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000" fill="none" stroke="currentColor">${lines.join('')}${scene.extras ?? ''}</svg>`,
    fills,
  };
  built.set(name, drawing);
  return drawing;
}
