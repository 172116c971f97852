// Picture files are told by name alone.

const PICTURE_EXTENSIONS = new Set(['png', 'jpg', 'jpeg', 'webp', 'gif', 'bmp']);

/** The text after the last "." of the last path component, lower-cased; none when that "." begins the name. */
export function extensionOf(path: string): string | null {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? null : name.slice(dot + 1).toLowerCase();
}

export function isPicturePath(path: string): boolean {
  const extension = extensionOf(path);
  return extension !== null && PICTURE_EXTENSIONS.has(extension);
}
