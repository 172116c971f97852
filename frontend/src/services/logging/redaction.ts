// Hides the open project's names in lines the page logs.

export const REDACTED = '[name]';

let expressions: RegExp[] = [];

/** A media path's last component without the "-" and 12 hexadecimal digits the import added. */
export function mediaDisplayName(path: string): string {
  const file = lastComponent(path);
  const dot = file.lastIndexOf('.');
  const stem = dot > 0 ? file.slice(0, dot) : file;
  const extension = dot > 0 ? file.slice(dot) : '';
  return stem.replace(/-[0-9a-f]{12}$/, '') + extension;
}

function lastComponent(path: string): string {
  const parts = path.split('/');
  return parts[parts.length - 1];
}

function withoutExtension(name: string): string | null {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : null;
}

export interface ProjectNames {
  /** The folder name the host reports. */
  projectName: string;
  /** The name in the project document, or the empty text. */
  documentName: string;
  /** The project-relative paths of the document's media entries. */
  mediaPaths: readonly string[];
}

export function namesToRedact({ projectName, documentName, mediaPaths }: ProjectNames): string[] {
  const names = [projectName, documentName];
  for (const path of mediaPaths) {
    for (const name of [lastComponent(path), mediaDisplayName(path)]) {
      names.push(name);
      const bare = withoutExtension(name);
      if (bare !== null) names.push(bare);
    }
  }
  return names;
}

function literal(name: string): RegExp {
  return new RegExp(name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'gi');
}

/** Replaces the redaction list: trimmed, unique, at least 3 characters, longest first. */
export function setRedactedNames(names: readonly string[]): void {
  const unique = [...new Set(names.map((name) => name.trim()))].filter((name) => name.length >= 3);
  // Array sort is stable, so names of equal length keep their order.
  unique.sort((a, b) => b.length - a.length);
  expressions = unique.map(literal);
}

export function redactNames(text: string): string {
  let out = text;
  for (const expression of expressions) out = out.replace(expression, REDACTED);
  return out;
}
