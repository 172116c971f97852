// The library drawer's tabs, in order, with their icons and group headings.
import { AudioLines, Blend, BookOpen, Captions, Film, Images, LayoutTemplate, Music, Palette, PenTool, PersonStanding, Sparkles, Sticker, Type, Wallpaper, type IconNode } from 'lucide';

export type StudioName = 'story' | 'whiteboard' | 'stickman' | 'images';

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
  { name: 'Templates', icon: LayoutTemplate, what: 'The templates' },
  { name: 'Text', icon: Type, group: 'Edit', what: 'The text presets' },
  { name: 'Text to speech', icon: AudioLines, what: 'The voice tools' },
  { name: 'Captions', icon: Captions, what: 'The caption tools' },
  { name: 'Audio', icon: Music, what: 'The sound tools' },
  { name: 'Stickers', icon: Sticker, what: 'The stickers' },
  { name: 'Backgrounds', icon: Wallpaper, what: 'The backgrounds' },
  { name: 'Effects', icon: Sparkles, what: 'The effects' },
  { name: 'Filters', icon: Palette, what: 'The colour filters' },
  { name: 'Transitions', icon: Blend, what: 'The transitions' },
];

export function tabIcon(name: string): IconNode {
  return LIBRARY_TABS.find((tab) => tab.name === name)?.icon ?? Film;
}

/** The drawer's first tab: the one asked for when it names a tab, else "Media". */
export function firstTab(asked: string | null | undefined): string {
  return LIBRARY_TABS.some((tab) => tab.name === asked) ? (asked as string) : 'Media';
}
