// Cutting a text into pieces a cloud voice takes, and the 16-bit mono WAV files the voices give.

/** Pieces of at most `limit` characters, cut at sentence ends, else between words. */
export function cutText(text: string, limit: number): string[] {
  const collapsed = text.replace(/\s+/g, ' ').trim();
  if (collapsed === '') return [];
  if (collapsed.length <= limit) return [collapsed];
  const sentences = collapsed.match(/[^.!?]*[.!?]+["'”’)\]}»]*\s*|[^.!?]+$/g) ?? [collapsed];
  const pieces: string[] = [];
  let piece = '';
  const push = () => {
    if (piece.trim() !== '') pieces.push(piece.trim());
    piece = '';
  };
  for (const sentence of sentences) {
    if ((piece + sentence).trim().length <= limit) {
      piece += sentence;
      continue;
    }
    push();
    if (sentence.trim().length <= limit) {
      piece = sentence;
      continue;
    }
    for (const word of sentence.trim().split(' ')) {
      if (piece !== '' && piece.length + 1 + word.length > limit) push();
      piece = piece === '' ? word : `${piece} ${word}`;
    }
    piece += ' ';
  }
  push();
  return pieces;
}

export { WAV_HEADER_BYTES, readWav, writeWav } from '../../../model/sound/wav';

export function joinBytes(parts: readonly Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((sum, p) => sum + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}
