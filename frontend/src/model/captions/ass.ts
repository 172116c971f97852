// The override-tag language caption styles are written in: ASS colours, tag templates, and the
// parser that turns blocks of tags into style records.

export interface Colour {
  readonly hex: string;
  readonly opacity: number;
}

/** What a word looks like; `transforms` animate towards partial records. */
export interface StyleRecord {
  font: string;
  fontSize: number;
  fill: Colour;
  secondary: Colour;
  outlineColor: Colour;
  shadowColor: Colour;
  outline: number;
  outlineX: number;
  outlineY: number;
  shadow: number;
  blur: number;
  bold: boolean;
  italic: boolean;
  underline: boolean;
  scaleX: number;
  scaleY: number;
  spacing: number;
  rotation: number;
  opacity: number;
  fade: { inMs: number; outMs: number } | null;
  karaokeCs: number | null;
  transforms: Transform[];
}

export type PartialRecord = Partial<Omit<StyleRecord, 'transforms'>>;

export interface Transform {
  readonly startMs: number;
  readonly endMs: number;
  readonly to: PartialRecord;
}

const hex2 = (n: number) => Math.round(n).toString(16).toUpperCase().padStart(2, '0');

/** "#rrggbb" as an ASS colour "&H00BBGGRR"; anything else reads as white. */
export function toAss(colour: string): string {
  const h = colour.replace(/^#+/, '');
  const six = /^[0-9a-fA-F]{6}$/.test(h) ? h.toUpperCase() : 'FFFFFF';
  return `&H00${six.slice(4, 6)}${six.slice(2, 4)}${six.slice(0, 2)}`;
}

const ASS_COLOUR = /^&H([0-9a-fA-F]{2})?([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})&?$/;

/** An ASS colour as a colour with its opacity. */
export function fromAss(text: string): Colour {
  const m = ASS_COLOUR.exec(text);
  if (m === null) throw new Error(`not an ASS colour: ${text}`);
  const alpha = m[1] === undefined ? 0 : parseInt(m[1], 16);
  return { hex: `#${m[4]}${m[3]}${m[2]}`.toLowerCase(), opacity: 1 - alpha / 255 };
}

export const colourHex = (c: Colour) => c.hex;
export { hex2 };

export type TemplateValues = Readonly<Record<string, string | number>>;

/** Fills a stored tag template: "{{" and "}}" are literal braces, "{name}" a value. */
export function fillTemplate(template: string, values: TemplateValues): string {
  return template.replace(/\{\{|\}\}|\{([a-z_]+)\}/g, (all, name: string | undefined) => {
    if (all === '{{') return '{';
    if (all === '}}') return '}';
    const v = values[name!];
    if (v === undefined) throw new Error(`caption template has no value for {${name}`);
    return String(v);
  });
}

const NUM = '-?\\d+(?:\\.\\d+)?';
const COLOUR_TAG = '&H[0-9a-fA-F]{6,8}&?';

interface TagRule {
  readonly re: RegExp;
  readonly apply: (m: RegExpExecArray, into: PartialRecord) => void;
}

const num = (m: RegExpExecArray, i = 1) => Number(m[i]);

const RULES: readonly TagRule[] = [
  { re: new RegExp(`^\\\\fscx(${NUM})`), apply: (m, r) => { r.scaleX = num(m); } },
  { re: new RegExp(`^\\\\fscy(${NUM})`), apply: (m, r) => { r.scaleY = num(m); } },
  { re: new RegExp(`^\\\\fsp(${NUM})`), apply: (m, r) => { r.spacing = num(m); } },
  { re: new RegExp(`^\\\\fs(${NUM})`), apply: (m, r) => { r.fontSize = num(m); } },
  { re: new RegExp(`^\\\\frz(${NUM})`), apply: (m, r) => { r.rotation = num(m); } },
  { re: new RegExp(`^\\\\xbord(${NUM})`), apply: (m, r) => { r.outlineX = num(m); } },
  { re: new RegExp(`^\\\\ybord(${NUM})`), apply: (m, r) => { r.outlineY = num(m); } },
  { re: new RegExp(`^\\\\bord(${NUM})`), apply: (m, r) => { r.outline = r.outlineX = r.outlineY = num(m); } },
  { re: new RegExp(`^\\\\blur(${NUM})`), apply: (m, r) => { r.blur = num(m); } },
  { re: new RegExp(`^\\\\shad(${NUM})`), apply: (m, r) => { r.shadow = num(m); } },
  { re: /^\\alpha&H([0-9a-fA-F]{2})&/, apply: (m, r) => { r.opacity = 1 - parseInt(m[1]!, 16) / 255; } },
  { re: new RegExp(`^\\\\1?c(${COLOUR_TAG})`), apply: (m, r) => { r.fill = fromAss(m[1]!); } },
  { re: new RegExp(`^\\\\2c(${COLOUR_TAG})`), apply: (m, r) => { r.secondary = fromAss(m[1]!); } },
  { re: new RegExp(`^\\\\3c(${COLOUR_TAG})`), apply: (m, r) => { r.outlineColor = fromAss(m[1]!); } },
  { re: new RegExp(`^\\\\4c(${COLOUR_TAG})`), apply: (m, r) => { r.shadowColor = fromAss(m[1]!); } },
  { re: /^\\b([01])/, apply: (m, r) => { r.bold = m[1] === '1'; } },
  { re: /^\\i([01])/, apply: (m, r) => { r.italic = m[1] === '1'; } },
  { re: /^\\u([01])/, apply: (m, r) => { r.underline = m[1] === '1'; } },
  { re: /^\\fn([^\\}]+)/, apply: (m, r) => { r.font = m[1]!; } },
  { re: new RegExp(`^\\\\fad\\((${NUM}),(${NUM})\\)`), apply: (m, r) => { r.fade = { inMs: num(m, 1), outMs: num(m, 2) }; } },
  { re: new RegExp(`^\\\\k(${NUM})`), apply: (m, r) => { r.karaokeCs = num(m); } },
];

const TRANSFORM = new RegExp(`^\\\\t\\((${NUM}),(${NUM}),((?:\\\\[^\\\\()]*(?:\\([^()]*\\))?)*)\\)`);

/** Reads the tags of one block's inside into a partial record, collecting transforms. */
function readTags(body: string, into: PartialRecord, transforms: Transform[] | null): void {
  let rest = body;
  while (rest !== '') {
    const t = transforms === null ? null : TRANSFORM.exec(rest);
    if (t !== null) {
      const to: PartialRecord = {};
      readTags(t[3]!, to, null);
      transforms!.push({ startMs: Number(t[1]), endMs: Number(t[2]), to });
      rest = rest.slice(t[0].length);
      continue;
    }
    const rule = RULES.find((r) => r.re.test(rest));
    const m = rule?.re.exec(rest);
    if (rule === undefined || m == null) throw new Error(`unknown caption override at ${JSON.stringify(rest)}`);
    rule.apply(m, into);
    rest = rest.slice(m[0].length);
  }
}

/** Parses override text (blocks in braces, merged left to right) into a partial record and its transforms. */
export function parseOverrides(text: string): { record: PartialRecord; transforms: Transform[] } {
  const record: PartialRecord = {};
  const transforms: Transform[] = [];
  if (text === '') return { record, transforms };
  if (!/^(\{[^{}]*\})+$/.test(text)) throw new Error(`not an override block: ${JSON.stringify(text)}`);
  for (const block of text.match(/\{[^{}]*\}/g)!) readTags(block.slice(1, -1), record, transforms);
  return { record, transforms };
}

/** The record with the override text laid over it; transforms accumulate. */
export function withOverrides(base: StyleRecord, text: string): StyleRecord {
  const { record, transforms } = parseOverrides(text);
  return { ...base, ...record, transforms: [...base.transforms, ...transforms] };
}
