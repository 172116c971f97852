// The library drawer's tabs, in order, with their icons and group headings.
import { AudioLines, Blend, BookOpen, Captions, Film, Images, LayoutTemplate, Music, Palette, PenTool, PersonStanding, Sparkles, Sticker, Type, Wallpaper, type IconNode } from 'lucide';
import type { StudioName } from '../studio/studios';

export interface LibraryTab {
  readonly name: string;
  readonly icon: IconNode;
  /** The heading shown above this tab. */
  readonly group?: string;
  readonly studio?: StudioName;
  /** The part of the editor the tab holds, as its placeholder names it; studio tabs have their panel. */
  readonly what?: string;
}

export const LIBRARY_TABS: readonly LibraryTab[] = [
  { name: 'Media', icon: Film, what: 'The media library' },
  { name: 'Story', icon: BookOpen, group: 'Studios', studio: 'story' },
  { name: 'Whiteboard', icon: PenTool, studio: 'whiteboard' },
  { name: 'Stickman', icon: PersonStanding, studio: 'stickman' },
  { name: 'AI images', icon: Images, studio: 'images' },
  { name: 'Templates', icon: LayoutTemplate, what: 'The template library' },
  { name: 'Text', icon: Type, group: 'Edit', what: 'The text preset library' },
  { name: 'Text to speech', icon: AudioLines, what: 'Text to speech' },
  { name: 'Captions', icon: Captions, what: 'Captioning' },
  { name: 'Audio', icon: Music, what: 'The sound library' },
  { name: 'Stickers', icon: Sticker, what: 'The sticker library' },
  { name: 'Backgrounds', icon: Wallpaper, what: 'The background library' },
  { name: 'Effects', icon: Sparkles, what: 'The effect library' },
  { name: 'Filters', icon: Palette, what: 'The colour filter library' },
  { name: 'Transitions', icon: Blend, what: 'The transition library' },
];

export function tabIcon(name: string): IconNode {
  return LIBRARY_TABS.find((tab) => tab.name === name)?.icon ?? Film;
}

/** The drawer's first tab: the one asked for when it names a tab, else "Media". */
export function firstTab(asked: string | null | undefined): string {
  return LIBRARY_TABS.some((tab) => tab.name === asked) ? (asked as string) : 'Media';
}
