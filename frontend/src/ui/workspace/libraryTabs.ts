// The library drawer's tabs, in order, with their icons and group headings.
import { AudioLines, Blend, BookOpen, Captions, Film, Images, LayoutTemplate, Music, Palette, PenTool, PersonStanding, Sparkles, Sticker, Type, Wallpaper, type IconNode } from 'lucide';

export type StudioName = 'story' | 'whiteboard' | 'stickman' | 'images';

export interface LibraryTab {
  readonly name: string;
  readonly icon: IconNode;
  /** The heading shown above this tab. */
  readonly group?: string;
  readonly studio?: StudioName;
}

export const LIBRARY_TABS: readonly LibraryTab[] = [
  { name: 'Media', icon: Film },
  { name: 'Story', icon: BookOpen, group: 'Studios', studio: 'story' },
  { name: 'Whiteboard', icon: PenTool, studio: 'whiteboard' },
  { name: 'Stickman', icon: PersonStanding, studio: 'stickman' },
  { name: 'AI images', icon: Images, studio: 'images' },
  { name: 'Templates', icon: LayoutTemplate },
  { name: 'Text', icon: Type, group: 'Edit' },
  { name: 'Text to speech', icon: AudioLines },
  { name: 'Captions', icon: Captions },
  { name: 'Audio', icon: Music },
  { name: 'Stickers', icon: Sticker },
  { name: 'Backgrounds', icon: Wallpaper },
  { name: 'Effects', icon: Sparkles },
  { name: 'Filters', icon: Palette },
  { name: 'Transitions', icon: Blend },
];

export function tabIcon(name: string): IconNode {
  return LIBRARY_TABS.find((tab) => tab.name === name)?.icon ?? Film;
}

/** The drawer's first tab: the one asked for when it names a tab, else "Media". */
export function firstTab(asked: string | null | undefined): string {
  return LIBRARY_TABS.some((tab) => tab.name === asked) ? (asked as string) : 'Media';
}
