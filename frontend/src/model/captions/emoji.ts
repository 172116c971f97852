// The emoji shown above the spoken word by the emoji effect.

const ROWS: readonly [string, string][] = [
  ['money cash rich dollar dollars pay paid price cost profit sale sales', '💰'],
  ['fire hot lit burn burning spicy', '🔥'],
  ['love loved heart lovely adore', '❤️'],
  ['laugh funny lol haha joke', '😂'],
  ['wow amazing incredible insane crazy unbelievable', '🤯'],
  ['idea think thought smart brain learn learned', '💡'],
  ['win won winner best top first champion goal', '🏆'],
  ['fast quick speed now today', '⚡'],
  ['time clock wait later minute minutes hour hours', '⏰'],
  ['food eat eating delicious tasty cook cooking', '😋'],
  ['happy smile great good nice yes', '😄'],
  ['sad sorry bad lost fail failed', '😢'],
  ['music song sing dance', '🎵'],
  ['world earth global travel', '🌍'],
  ['phone call text message', '📱'],
  ['work job business office', '💼'],
  ['rocket launch grow growth up', '🚀'],
  ['look see watch eye eyes', '👀'],
  ['stop no never warning danger', '⛔'],
  ['check done right correct true', '✅'],
];

const TABLE = ROWS.map(([words, emoji]) => [new Set(words.split(' ')), emoji] as const);

export function wordEmoji(word: string): string {
  const bare = word.toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');
  return TABLE.find(([words]) => words.has(bare))?.[1] ?? '✨';
}
