// The base caption styles: how each turns words into events and which tags mark the spoken word.

export type CaptionRender = 'word' | 'line' | 'karaoke';

export type StyleTags = { readonly prefix: string } | { readonly active: string; readonly reset: string };

export interface BaseStyle {
  readonly key: string;
  readonly name: string;
  readonly family: string;
  readonly defaultColor: string;
  readonly defaultHighlight: string;
  readonly upper: boolean;
  readonly italic: boolean;
  readonly weight: 'bold' | 'normal';
  readonly activeEffect: string;
  readonly blurb: string;
  readonly render: CaptionRender;
  readonly tags: StyleTags;
  readonly wordsPerCard?: number;
  readonly darkOnly: boolean;
  readonly retired: boolean;
}

export const FAMILY_LABELS: Readonly<Record<string, string>> = {
  classic: 'Classic', viral: 'Viral creators', animated: 'Animated', motion: 'Real Motion', neon: 'Neon',
  variant: 'Variants', template: 'Templates', cinematic: 'Cinematic',
};

// Flags: C capitals, I italic, N weight normal, 1 one word per card, D dark only, R retired.
type Row = [key: string, name: string, family: string, render: CaptionRender, colours: string, effect: string, flags: string, tags: string | [string, string]];

const CL = '\\c{ass_color}';
const CH = '\\c{ass_highlight}';
const OB = '\\3c{outline_color}\\bord{outline_width}';
const b = (body: string) => `{{${body}}}`;

const ROWS: readonly Row[] = [
  ['highlight', 'Highlight', 'classic', 'word', '#FFFFFF #FFD700', 'highlight', 'R', [b(CH), b(CL)]],
  ['karaoke', 'Karaoke', 'classic', 'karaoke', '#FFFFFF #FF4500', 'gradient', '', b('\\1c{ass_color}\\2c{ass_highlight}')],
  ['block', 'Block', 'classic', 'line', '#FFFFFF #FFD700', 'plain', 'R', ''],
  ['pop', 'Pop', 'classic', 'word', '#FFFFFF #FF4500', 'scale', '', [b(`${CH}\\fscx120\\fscy120\\b1`), b(`${CL}\\fscx100\\fscy100\\b0`)]],
  ['glow', 'Glow', 'classic', 'word', '#FFFFFF #00FFFF', 'glow', 'D', [b(`${CL}\\3c{ass_highlight}\\4c{ass_highlight}\\bord{glow_outline}\\blur5\\shad0\\b1`), b(`${CL}\\3c{outline_color}\\4c&H00000000\\bord{outline_width}\\blur0\\shad0\\b0`)]],
  ['boxed', 'Boxed', 'classic', 'word', '#FFFFFF #FF1493', 'box', '', [b('\\c&H00FFFFFF\\3c{ass_highlight}\\bord8\\shad0\\xbord8\\ybord4'), b(`${CL}\\3c{outline_color}\\bord{outline_width}\\shad0\\xbord0\\ybord0`)]],
  ['underline', 'Underline', 'classic', 'word', '#FFFFFF #FFD700', 'underline', '', [b(`${CH}\\u1\\b1`), b(`${CL}\\u0\\b0`)]],
  ['wave', 'Wave', 'classic', 'word', '#FFFFFF #00CED1', 'scale', '', [b(`${CH}\\fscx110\\fsp3\\b1`), b(`${CL}\\fscx100\\fsp0\\b0`)]],
  ['yellow_punch', 'Yellow Punch', 'viral', 'word', '#FFFF00 #FFFFFF', 'scale', 'C', [b('\\c&H0000FFFF\\3c&H00000000\\bord{outline_width}\\fscx125\\fscy125\\b1'), b('\\c&H0000FFFF\\3c&H00000000\\bord{outline_width}\\fscx100\\fscy100\\b1')]],
  ['bold_italic_pop', 'Bold Italic Pop', 'viral', 'word', '#FFFFFF #00FF00', 'scale', 'CI', [b('\\c&H0000FF00\\3c&H00000000\\bord{outline_width}\\fscx115\\fscy115\\b1\\i1'), b('\\c&H00FFFFFF\\3c&H00000000\\bord{outline_width}\\fscx100\\fscy100\\b1\\i1')]],
  ['yellow_box', 'Yellow Box', 'viral', 'word', '#FFFFFF #FFFF00', 'box', 'CI', [b('\\c&H00000000\\3c&H0000FFFF\\bord8\\shad0\\xbord8\\ybord4\\b1\\i1'), b('\\c&H00FFFFFF\\3c{outline_color}\\bord{outline_width}\\shad0\\xbord0\\ybord0\\b1\\i1')]],
  ['soft_shadow_caps', 'Soft Shadow Caps', 'viral', 'word', '#FFFFFF #FFFFFF', 'plain', 'CR', [b('\\c&H00FFFFFF\\3c&H00000000\\4c&HC8000000\\bord{outline_width}\\shad3\\b1\\fscx105\\fscy105'), b('\\c&H00FFFFFF\\3c&H00000000\\4c&HC8000000\\bord{outline_width}\\shad3\\b1\\fscx100\\fscy100')]],
  ['beat_yellow', 'Beat Yellow', 'viral', 'word', '#FFFF00 #FFFF00', 'scale', 'C', [b('\\c&H0000FFFF\\3c&H00000000\\bord{outline_width}\\b1\\fscx115\\fscy115'), b('\\c&H0000FFFF\\3c&H00000000\\bord{outline_width}\\b1\\fscx100\\fscy100')]],
  ['pink_neon_glow', 'Pink Neon Glow', 'viral', 'word', '#FFFFFF #FF00FF', 'glow', 'D', [b('\\c&H00FF00FF\\3c&H00FF00FF\\4c&H00FF00FF\\bord{glow_outline}\\blur6\\shad0\\b1\\fscx115\\fscy115'), b('\\c&H00FFFFFF\\3c{outline_color}\\4c&H00000000\\bord{outline_width}\\blur0\\shad0\\b1\\fscx100\\fscy100')]],
  ['luxe_box', 'Luxe Box', 'viral', 'word', '#FFFFFF #FFFFFF', 'box', '', [b('\\c&H00000000\\3c&H00FFFFFF\\bord10\\shad0\\xbord10\\ybord6\\b1'), b('\\c&H00FFFFFF\\3c{outline_color}\\bord{outline_width}\\shad0\\xbord0\\ybord0\\b1')]],
  ['bounce', 'Bounce', 'animated', 'word', '#FFFFFF #FFD700', 'scale', '', [b(`${CH}${OB}\\fscy130\\b1`), b(`${CL}${OB}\\fscy100\\b0`)]],
  ['slide_in', 'Slide In', 'animated', 'word', '#FFFFFF #FFD700', 'scale', '', [b(`${CH}${OB}\\fscx140\\fscy100\\b1`), b(`${CL}${OB}\\fscx100\\fscy100\\b0`)]],
  ['typewriter', 'Typewriter', 'animated', 'word', '#FFFFFF #FFD700', 'highlight', 'R', [b(`${CH}\\3c&H00000000\\bord{outline_width}\\fsp1\\b1`), b(`${CL}${OB}\\fsp0\\b0`)]],
  ['pulse', 'Pulse', 'animated', 'word', '#FFFFFF #FF4500', 'scale', '', [b(`${CH}${OB}\\fscx110\\fscy110\\b1`), b(`${CL}${OB}\\fscx100\\fscy100\\b0`)]],
  ['shake', 'Shake', 'animated', 'word', '#FFFFFF #FFD700', 'highlight', 'R', [b(`${CH}${OB}\\frz3\\b1`), b(`${CL}${OB}\\frz0\\b0`)]],
  ['pop_in', 'Pop In', 'animated', 'word', '#FFFFFF #FF1493', 'scale', '', [b(`${CH}${OB}\\fscx140\\fscy140\\b1`), b(`${CL}${OB}\\fscx100\\fscy100\\b0`)]],
  ['fade_in', 'Fade In', 'animated', 'word', '#FFFFFF #FFD700', 'highlight', 'R', [b(`${CH}${OB}\\alpha&H00&\\b1`), b(`${CL}${OB}\\alpha&H40&\\b0`)]],
  ...(['Blue:#00FFFF:&H00FFFF00', 'Pink:#FF69B4:&H00B469FF', 'Green:#00FF00:&H0000FF00'].map((s): Row => {
    const [name, hl, ass] = s.split(':') as [string, string, string];
    return [`neon_${name.toLowerCase()}`, `Neon ${name}`, 'neon', 'word', `#FFFFFF ${hl}`, 'glow', 'D', [
      b(`\\c&H00FFFFFF\\3c${ass}\\4c${ass}\\bord{glow_outline}\\blur6\\shad0\\b1\\fscx110\\fscy110`),
      b('\\c&H00FFFFFF\\3c{outline_color}\\4c&H00000000\\bord{outline_width}\\blur0\\shad0\\b1\\fscx100\\fscy100')]];
  })),
  ['marker', 'Marker', 'variant', 'word', '#000000 #FFFF00', 'box', '', [b('\\c&H00000000\\3c&H0000FFFF\\bord12\\shad0\\xbord12\\ybord6\\b1'), b(`${CL}${OB}\\shad0\\xbord0\\ybord0\\b0`)]],
  ['box_solid', 'Solid Box', 'variant', 'word', '#FFFFFF #1E90FF', 'box', 'R', [b('\\c&H00FFFFFF\\3c{ass_highlight}\\bord10\\shad0\\xbord10\\ybord5'), b(`${CL}${OB}\\shad0\\xbord0\\ybord0`)]],
  ['box_rounded', 'Rounded Box', 'variant', 'word', '#FFFFFF #FF6347', 'box', '', [b('\\c&H00FFFFFF\\3c{ass_highlight}\\bord8\\shad0\\xbord12\\ybord8\\b1'), b(`${CL}${OB}\\shad0\\xbord0\\ybord0\\b0`)]],
  ['shadow_3d', '3D Shadow', 'variant', 'word', '#FFFFFF #FFD700', 'scale', 'R', [b(`${CH}\\3c&H00000000\\4c&H80000000\\bord{outline_width}\\shad6\\b1\\fscx110\\fscy110`), b(`${CL}\\3c&H00000000\\4c&H80000000\\bord{outline_width}\\shad6\\b1\\fscx100\\fscy100`)]],
  ['outlined_thick', 'Thick Outline', 'variant', 'word', '#FFFFFF #FFD700', 'highlight', '', [b(`${CH}\\3c&H00000000\\bord{glow_outline}\\b1\\fscx105\\fscy105`), b(`${CL}\\3c&H00000000\\bord{glow_outline}\\b1\\fscx100\\fscy100`)]],
  ['comic', 'Comic', 'variant', 'word', '#FFFFFF #FFFF00', 'scale', 'C', [b('\\c&H0000FFFF\\3c&H00000000\\bord{glow_outline}\\b1\\fscx115\\fscy115'), b('\\c&H00FFFFFF\\3c&H00000000\\bord{glow_outline}\\b1\\fscx100\\fscy100')]],
  ['cinematic', 'Cinematic', 'cinematic', 'line', '#FFFFFF #FFFFFF', 'plain', 'NR', b(`${CL}\\3c{outline_color}\\4c&H80000000\\bord2\\shad2`)],
  ['documentary', 'Documentary', 'cinematic', 'line', '#FFFFFF #FFFFFF', 'plain', 'INR', b(`${CL}\\3c{outline_color}\\bord2\\shad0\\i1\\fscx95\\fscy95`)],
  ['news_ticker', 'News Ticker', 'cinematic', 'line', '#FFFFFF #FF0000', 'plain', 'C', b('\\c&H00FFFFFF\\3c&H000000FF\\bord12\\shad0\\xbord12\\ybord6\\b1')],
  ['whisper', 'Whisper', 'cinematic', 'line', '#FFFFFF #FFFFFF', 'plain', 'NR', b('\\c&H00FFFFFF\\3c&H80000000\\bord1\\shad0\\fscx90\\fscy90\\alpha&H60&')],
  ['bounce_in', 'Bounce In', 'motion', 'word', '#FFFFFF #FFD700', 'scale', '', [b(`${CH}${OB}\\b1\\fscx130\\fscy130\\t(0,100,\\fscx95\\fscy95)\\t(100,200,\\fscx110\\fscy110)`), b(`${CL}${OB}\\b0\\fscx100\\fscy100`)]],
  ['scale_zero', 'Pop From Zero', 'motion', 'word', '#FFFFFF #FF4500', 'scale', 'R', [b(`${CH}${OB}\\b1\\fscx0\\fscy0\\t(0,180,\\fscx110\\fscy110)`), b(`${CL}${OB}\\b0\\fscx100\\fscy100`)]],
  ['fade_stagger', 'Fade Stagger', 'motion', 'word', '#FFFFFF #FFD700', 'highlight', 'R', [b(`${CH}${OB}\\b1\\fad(150,0)`), b(`${CL}${OB}\\b0`)]],
  ['drop_in', 'Drop In', 'motion', 'word', '#FFFFFF #1E90FF', 'scale', 'R', [b(`${CH}${OB}\\b1\\fscy30\\t(0,140,\\fscy115)\\t(140,240,\\fscy100)`), b(`${CL}${OB}\\b0\\fscy100`)]],
  ['typewriter_real', 'Typewriter (Animated)', 'motion', 'word', '#FFFFFF #FFD700', 'highlight', 'R', [b(`${CH}\\3c&H00000000\\bord{outline_width}\\b1\\fsp2\\fad(80,0)`), b(`${CL}${OB}\\b0\\fsp0`)]],
  ['stretch_in', 'Stretch In', 'motion', 'word', '#FFFFFF #FF6347', 'scale', 'R', [b(`${CH}${OB}\\b1\\fscx30\\fscy100\\t(0,160,\\fscx115)\\t(160,250,\\fscx100)`), b(`${CL}${OB}\\b0\\fscx100\\fscy100`)]],
  ['spin_in', 'Spin In', 'motion', 'word', '#FFFFFF #9370DB', 'scale', '', [b(`${CH}${OB}\\b1\\frz90\\t(0,250,\\frz0)`), b(`${CL}${OB}\\b0\\frz0`)]],
  ['flash_pop', 'Flash Pop', 'motion', 'word', '#FFFFFF #FFFFFF', 'scale', 'R', [b(`${CH}${OB}\\b1\\fscx115\\fscy115\\alpha&H80&\\t(0,90,\\alpha&H00&)`), b(`${CL}${OB}\\b0\\fscx100\\fscy100\\alpha&H00&`)]],
  ['rotate_pop', 'Rotate Pop', 'motion', 'word', '#FFFFFF #FF1493', 'scale', 'R', [b(`${CH}${OB}\\b1\\fscx50\\fscy50\\frz-15\\t(0,200,\\fscx110\\fscy110\\frz0)`), b(`${CL}${OB}\\b0\\fscx100\\fscy100\\frz0`)]],
  ['wobble', 'Wobble', 'motion', 'word', '#FFFFFF #FFD700', 'highlight', 'R', [b(`${CH}${OB}\\b1\\frz-8\\t(0,150,\\frz8)\\t(150,280,\\frz-4)\\t(280,380,\\frz0)`), b(`${CL}${OB}\\b0\\frz0`)]],
  ['news_lower_third_v2', 'News Lower-Third', 'template', 'word', '#FFFFFF #CC0000', 'box', 'C', [b('\\fnAnton\\c&H00FFFFFF\\3c&H000000FF\\4c&H40000000\\bord14\\xbord14\\ybord6\\shad2\\b1\\fscx108\\fscy108'), b('\\fnAnton\\c&H00FFFFFF\\3c&H000000FF\\4c&H40000000\\bord14\\xbord14\\ybord6\\shad2\\b1\\fscx100\\fscy100')]],
  ['speech_bubble', 'Speech Bubble', 'template', 'word', '#000000 #FFFFFF', 'box', '', [b('\\fnCaveat\\c&H00000000\\3c&H00FFFFFF\\4c&H80000000\\bord12\\xbord14\\ybord10\\shad3\\b1\\fscx108\\fscy108'), b('\\fnCaveat\\c&H00000000\\3c&H00FFFFFF\\4c&H80000000\\bord12\\xbord14\\ybord10\\shad3\\b1\\fscx100\\fscy100')]],
  ['vlog_handwriting', 'Vlog Handwriting', 'template', 'word', '#FFFFFF #FFE066', 'highlight', '', [b(`\\fnPermanent Marker${CH}\\3c&H00000000\\4c&H80000000\\bord5\\shad3\\b1\\fscx108\\fscy108`), b('\\fnPermanent Marker\\c&H00FFFFFF\\3c&H00000000\\4c&H80000000\\bord4\\shad3\\b1\\fscx100\\fscy100')]],
  ['comic_pow', 'Comic POW', 'template', 'word', '#FFFFFF #FFFF00', 'scale', 'C', [b('\\fnBangers\\c&H0000FFFF\\3c&H00000000\\bord{glow_outline}\\b1\\fscx125\\fscy125\\frz6\\t(0,140,\\frz-6)\\t(140,280,\\frz0)'), b('\\fnBangers\\c&H00FFFFFF\\3c&H00000000\\bord{outline_width}\\b1\\fscx100\\fscy100\\frz0')]],
  ['movie_subtitle_v2', 'Movie Subtitle', 'template', 'word', '#F4F4F4 #F4F4F4', 'plain', 'IN', [b('\\c&H00F4F4F4\\3c&H00000000\\4c&H80000000\\bord1\\shad2\\b0\\i1\\fscx100\\fscy100'), b('\\c&H00F4F4F4\\3c&H00000000\\4c&H80000000\\bord1\\shad2\\b0\\i0\\fscx100\\fscy100')]],
  ['gaming_caption', 'Gaming Caption', 'template', 'word', '#FFFFFF #00FFFF', 'box', 'C', [b('\\fnOswald\\c&H00000000\\3c&H00FFFF00\\bord9\\xbord11\\ybord5\\shad0\\b1\\fscx110\\fscy110'), b('\\fnOswald\\c&H00FFFFFF\\3c&H00000000\\bord{outline_width}\\shad0\\b1\\fscx100\\fscy100')]],
  ['sports_caption', 'Sports Highlight', 'template', 'word', '#FFFFFF #FF6600', 'scale', 'C', [b('\\fnAnton\\c&H000066FF\\3c&H00000000\\bord{glow_outline}\\b1\\fscx118\\fscy118'), b('\\fnAnton\\c&H00FFFFFF\\3c&H00000000\\bord{outline_width}\\b1\\fscx100\\fscy100')]],
  ['sticker_yellow', 'Yellow Sticker', 'template', 'word', '#000000 #FFD700', 'box', '', [b('\\c&H00000000\\3c&H0000FFFF\\4c&H60000000\\bord11\\xbord14\\ybord8\\shad4\\b1\\fscx108\\fscy108'), b(`${CL}${OB}\\4c&H00000000\\shad0\\xbord0\\ybord0\\b0\\fscx100\\fscy100`)]],
  ['impact_word', 'Impact Word', 'viral', 'word', '#FFFFFF #FFFFFF', 'scale', 'C1', [b(`${CL}\\3c&H00000000\\4c&H80000000\\bord{outline_width}\\shad2\\b1\\blur7\\fscx185\\fscy90\\alpha&H70&\\t(0,110,\\blur0.6\\fscx100\\fscy100\\alpha&H00&)`), '']],
  ['impact_word_glow', 'Impact Word Glow', 'viral', 'word', '#FFFFFF #FFB347', 'glow', 'C1D', [b(`${CL}\\3c{ass_highlight}\\4c&H00000000\\bord{glow_outline}\\shad0\\b1\\blur9\\fscx185\\fscy90\\alpha&H70&\\t(0,110,\\blur4\\fscx100\\fscy100\\alpha&H00&)`), '']],
  // The Story looks' own styles: heavy gold capitals that punch in, black-and-gold boxed figures, big bold
  // storytime words, and the lighter travel line.
  ['roarbold', 'Roar Bold', 'viral', 'word', '#FFFFFF #FFD700', 'scale', 'C', [b('\\c{ass_highlight}\\3c&H00000000\\4c&H80000000\\bord{glow_outline}\\shad3\\b1\\fscx135\\fscy135\\t(0,120,\\fscx115\\fscy115)'), b('\\c{ass_color}\\3c&H00000000\\4c&H80000000\\bord{glow_outline}\\shad3\\b1\\fscx100\\fscy100')]],
  ['ledgerpop', 'Ledger Pop', 'viral', 'word', '#FFFFFF #FFC83D', 'box', 'C', [b('\\c&H00000000\\3c{ass_highlight}\\bord10\\shad0\\xbord10\\ybord5\\b1\\fscx112\\fscy112'), b(`${CL}\\3c&H00000000\\bord{outline_width}\\shad0\\xbord0\\ybord0\\b1\\fscx100\\fscy100`)]],
  ['tiktok_bold', 'Big Bold', 'viral', 'word', '#FFFFFF #FFE14D', 'scale', 'C', [b(`${CH}\\3c&H00000000\\bord{glow_outline}\\shad0\\b1\\fscx118\\fscy118`), b(`${CL}\\3c&H00000000\\bord{glow_outline}\\shad0\\b1\\fscx100\\fscy100`)]],
  ['tiktok_classic', 'Clean Bold', 'viral', 'word', '#FFFFFF #FFD166', 'highlight', '', [b(`${CH}\\3c&H00000000\\4c&H80000000\\bord{outline_width}\\shad2\\b1`), b(`${CL}\\3c&H00000000\\4c&H80000000\\bord{outline_width}\\shad2\\b1`)]],
];

const BLURBS: Readonly<Record<string, string>> = {
  word: 'The spoken word stands out as it is said.',
  line: 'Whole lines, shown card by card.',
  karaoke: 'Words fill with colour as they are sung.',
};

export const BASE_STYLES: readonly BaseStyle[] = ROWS.map(([key, name, family, render, colours, activeEffect, flags, tags]) => {
  const [defaultColor, defaultHighlight] = colours.split(' ') as [string, string];
  return {
    key, name, family, render, defaultColor, defaultHighlight, activeEffect,
    upper: flags.includes('C'), italic: flags.includes('I'), weight: flags.includes('N') ? 'normal' : 'bold',
    blurb: `${name}: ${BLURBS[render]!.charAt(0).toLowerCase()}${BLURBS[render]!.slice(1)}`,
    tags: typeof tags === 'string' ? { prefix: tags } : { active: tags[0], reset: tags[1] },
    ...(flags.includes('1') ? { wordsPerCard: 1 } : {}),
    darkOnly: flags.includes('D'), retired: flags.includes('R'),
  };
});

const BY_KEY = new Map(BASE_STYLES.map((s) => [s.key, s]));

export const isBaseStyle = (key: string) => BY_KEY.has(key);

/** The base style of a key; unknown keys fall back to "highlight". */
export const baseStyle = (key: string): BaseStyle => BY_KEY.get(key) ?? BY_KEY.get('highlight')!;
