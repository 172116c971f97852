// A stock clip as the libraries' searches answer it, shared by the adapters and the rules that choose clips.

export type StockOrientation = 'any' | 'landscape' | 'portrait' | 'square';

export interface StockClip {
  provider: 'pexels' | 'pixabay';
  clipId: string;
  previewUrl: string;
  thumbUrl: string;
  hdUrl: string;
  duration: number;
  width: number;
  height: number;
  tags: string[];
  attribution: { photographer?: string; photographerUrl?: string; sourceUrl?: string };
  fileSizeBytes?: number;
}
