// Effect bodies are written once in a small GLSL subset and turned into WGSL line by line. The subset:
// float, int and vec2/3/4 only; one typed, initialised local per line; typed constants; functions
// with a float or vector result; counted loops over an int.

export const SHADING_TYPES: Readonly<Record<string, string>> = {
  float: 'f32',
  int: 'i32',
  vec2: 'vec2<f32>',
  vec3: 'vec3<f32>',
  vec4: 'vec4<f32>',
};

export class WgslRewriteError extends Error {
  override name = 'WgslRewriteError';
}

export function wgslType(type: string): string {
  const mapped = Object.hasOwn(SHADING_TYPES, type) ? SHADING_TYPES[type] : undefined;
  if (mapped === undefined) throw new WgslRewriteError(`no WGSL type for "${type}"`);
  return mapped;
}

// Words that may begin a statement without declaring anything.
const STATEMENT_WORDS = new Set(['return', 'else', 'if', 'for', 'while', 'break', 'continue', 'discard']);

const CONSTANT = /^(\s*)const\s+(\w+)\s+(\w+)\s*=\s*(.*)$/;
const FUNCTION = /^(\s*)(\w+)\s+(\w+)\s*\(([^()]*)\)\s*(\{?)\s*$/;
const LOOP = /\bfor\s*\(\s*(\w+)\s+(\w+)\s*=/;
const LOCAL = /^(\s*)(\w+)\s+(\w+)\s*=\s*(.*)$/;

/** Renames the two-argument atan to atan2, finding its arguments by their brackets. */
function twoArgumentAtan(line: string): string {
  return line.replace(/\batan\s*\(/g, (match: string, offset: number) => {
    let depth = 0;
    for (let i = offset + match.length - 1; i < line.length; i += 1) {
      const ch = line[i];
      if (ch === '(') depth += 1;
      else if (ch === ')' && --depth === 0) break;
      else if (ch === ',' && depth === 1) return 'atan2(';
    }
    return 'atan(';
  });
}

function expressions(line: string): string {
  return twoArgumentAtan(
    line
      .replace(/\bvec([234])\s*\(/g, 'vec$1<f32>(')
      .replace(/\bfloat\s*\(/g, 'f32(')
      .replace(/\bint\s*\(/g, 'i32('),
  );
}

function parameters(list: string): string {
  const trimmed = list.trim();
  if (trimmed === '') return '';
  return trimmed.split(',').map((p) => {
    const parts = p.trim().split(/\s+/);
    if (parts.length !== 2) throw new WgslRewriteError(`a parameter is not a type and a name: "${p.trim()}"`);
    return `${parts[1]}: ${wgslType(parts[0])}`;
  }).join(', ');
}

export function rewriteLine(line: string): string {
  const constant = CONSTANT.exec(line);
  if (constant !== null) {
    const [, indent, type, name, rest] = constant;
    return `${indent}const ${name}: ${wgslType(type)} = ${expressions(rest)}`;
  }
  const header = FUNCTION.exec(line);
  if (header !== null && !STATEMENT_WORDS.has(header[2])) {
    const [, indent, type, name, params, brace] = header;
    return `${indent}fn ${name}(${parameters(params)}) -> ${wgslType(type)}${brace === '' ? '' : ' {'}`;
  }
  const loop = LOOP.exec(line);
  if (loop !== null) {
    if (loop[1] !== 'int') throw new WgslRewriteError(`a loop counter must be an int, not "${loop[1]}"`);
    return expressions(line.replace(LOOP, `for (var ${loop[2]}: i32 =`));
  }
  const local = LOCAL.exec(line);
  if (local !== null && !STATEMENT_WORDS.has(local[2])) {
    const [, indent, type, name, rest] = local;
    return `${indent}var ${name}: ${wgslType(type)} = ${expressions(rest)}`;
  }
  return expressions(line);
}

/** The WGSL text of a GLSL-subset source; fails with the first line it cannot translate. */
export function toWgsl(source: string): string {
  return source.split('\n').map(rewriteLine).join('\n');
}
