/*
 * Turns raw text into plain words for speech and cuts text into sentences. The text passes through
 * three stages in a fixed order: single characters are replaced, then white-space separated words
 * are expanded, then read_numbers writes out the digits. Each stage relies on the one before: word
 * expansion expects plain quotes and spaces, and number reading expects currency signs and full
 * month names where codes and short forms stood. Word expansion looks at the neighbours of a word,
 * because the same abbreviation reads differently before a digit or a capital. Sentence splitting
 * is a separate step that cuts at full stops, so it relies on abbreviations having lost theirs.
 */
#include "core/voice/text/normalise.h"

#include <array>
#include <optional>

#include "core/base/utf8.h"
#include "core/voice/text/number_reading.h"
#include "core/voice/text/unicode.h"

namespace durira::voice {
namespace {

struct Transliteration {
  std::u32string_view sources;
  std::u32string_view replacement;
};
const std::array<Transliteration, 23> kTransliterations = {{
    {U"\u00DF", U"ss"},
    {U"\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u0101\u0103\u0105", U"a"},
    {U"\u00E6", U"ae"},
    {U"\u00E7\u0107\u0109\u010D", U"c"},
    {U"\u00F0\u010F\u0111", U"d"},
    {U"\u00E8\u00E9\u00EA\u00EB\u0113\u0115\u0117\u0119\u011B", U"e"},
    {U"\u011D\u011F\u0121\u0123", U"g"},
    {U"\u0125\u0127", U"h"},
    {U"\u00EC\u00ED\u00EE\u00EF\u0129\u012B\u012D\u012F\u0131", U"i"},
    {U"\u0135", U"j"},
    {U"\u0137", U"k"},
    {U"\u013A\u013C\u013E\u0140\u0142", U"l"},
    {U"\u00F1\u0144\u0146\u0148", U"n"},
    {U"\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8\u014D\u014F\u0151", U"o"},
    {U"\u0153", U"oe"},
    {U"\u0155\u0157\u0159", U"r"},
    {U"\u015B\u015D\u015F\u0161\u0219", U"s"},
    {U"\u0163\u0165\u0167\u021B", U"t"},
    {U"\u00FE", U"th"},
    {U"\u00F9\u00FA\u00FB\u00FC\u0169\u016B\u016D\u016F\u0171\u0173", U"u"},
    {U"\u0175", U"w"},
    {U"\u00FD\u00FF\u0177", U"y"},
    {U"\u017A\u017C\u017E", U"z"},
}};

// Expects a character that is already lower-cased. The two bounds are the smallest and largest
// sources in the table, so a row with a source outside them also needs the bounds widened, or it
// is never reached.
std::optional<std::u32string_view> transliteration_of(char32_t lower) {
  if (lower < 0xDF || lower > 0x021B) return std::nullopt;
  for (const Transliteration& row : kTransliterations) {
    if (row.sources.find(lower) != std::u32string_view::npos) return row.replacement;
  }
  return std::nullopt;
}

bool is_dash_between_digits(char32_t c) { return c == 0x2012 || c == 0x2013 || c == 0x2015; }

// Appends the replacement of one character. The neighbours are the raw input characters, not their
// mapped forms, and are 0 at the ends of the text. Words put in place of symbols carry a space on
// both sides so that "R&D" becomes "R and D"; doubled spaces are harmless to expand_words, which
// takes a run of white space as one gap.
void map_one(std::u32string& out, char32_t c, char32_t previous, char32_t next) {
  switch (c) {
    // Kept apart from other white space, which becomes a plain space below, because
    // split_sentences ends a sentence at a newline.
    case U'\n': out += c; return;
    case U'#':
      if (is_ascii_digit(next)) {
        out += U" number ";
      } else if (is_ascii_letter(next) || (next >= 0xAA && is_alphabetic(next))) {
        out += U" hashtag ";
      } else {
        out += c;
      }
      return;
    case U'&': out += U" and "; return;
    case U'+': out += U" plus "; return;
    case U'=': out += U" equals "; return;
    case U'@': out += U" at "; return;
    case U'~': out += is_ascii_digit(next) ? std::u32string_view(U" about ") : std::u32string_view(U"~"); return;
    case U'*':
    case U'<':
    case U'>':
    case U'^':
    case U'_':
    case U'|': out += U' '; return;
    case 0x0060:
    case 0x00B4:
    case 0x2018:
    case 0x2019:
    case 0x2032:
    case 0x02BC: out += U'\''; return;
    case 0x00AB:
    case 0x00BB:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033: out += U'"'; return;
    case 0x00D7: out += U" times "; return;
    default: break;
  }
  if (is_dash_between_digits(c)) {
    out += is_ascii_digit(previous) && is_ascii_digit(next) ? U'-' : char32_t{0x2014};
    return;
  }
  if (c >= 0x80 && is_space(c)) {
    out += U' ';
    return;
  }
  if (c < 0x80) {
    out += is_space(c) ? U' ' : c;
    return;
  }
  char32_t lower = lower_first(c);
  if (std::optional<std::u32string_view> ascii = transliteration_of(lower)) {
    size_t first = out.size();
    out += *ascii;
    if (lower != c) out[first] = out[first] - 32;
    return;
  }
  out += c;
}

// The facts about a neighbouring word that the rules ask for.
struct WordLook {
  bool exists = false;
  bool digit = false;  // begins with 0-9
  bool upper = false;  // begins with an upper-case letter
  bool ends_with_letter = false;
};

bool is_upper_letter(char32_t c) { return is_ascii_upper(c) || (c >= 0xC0 && is_uppercase(c)); }

// Skips leading marks, so "(Paul" counts as upper and "$5" as a digit word. The ending is judged
// on the very last character instead: "Hello," does not end with a letter, which is how a comma
// cuts a word off from the next one.
WordLook look_at(std::u32string_view word) {
  WordLook look;
  look.exists = true;
  for (char32_t c : word) {
    if (!is_letter_or_digit(c)) continue;
    look.digit = is_ascii_digit(c);
    look.upper = is_upper_letter(c);
    break;
  }
  look.ends_with_letter = !word.empty() && is_alphabetic(word.back());
  return look;
}

// The full stop is left out on purpose of the matching: it stays in the core, since the tables
// tell "Ltd." and "vs." from the bare forms. For "(Ltd.)," the core is "Ltd." and the suffix is
// "),".
bool is_suffix_mark(char32_t c) {
  switch (c) {
    case U'!':
    case U'"':
    case U'\'':
    case U')':
    case U',':
    case U':':
    case U';':
    case U'?':
    case U']':
    case U'}': return true;
    default: return false;
  }
}

struct Pair {
  std::u32string_view from, to;
};

// Used only before a number. Each code becomes a sign that is then glued to the number, so the
// sign must be one that the currency table of number reading knows.
const Pair kCurrencyCodes[] = {
    {U"Rs", U"\u20A8"},  {U"USD", U"$"},      {U"US$", U"$"},      {U"CAD", U"$"},      {U"AUD", U"$"},
    {U"GBP", U"\u00A3"}, {U"EUR", U"\u20AC"}, {U"JPY", U"\u00A5"}, {U"INR", U"\u20B9"}, {U"PKR", U"\u20A8"},
    {U"Rs.", U"\u20A8"}, {U"AED", U"\uE001"}, {U"Dhs", U"\uE001"}, {U"SAR", U"\uE002"},
};
const Pair kAlways[] = {
    {U"vs", U"versus"},    {U"cf.", U"compare"},          {U"e.g.", U"for example"},
    {U"i.e.", U"that is"}, {U"approx", U"approximately"},
};
const Pair kBeforeNumber[] = {
    {U"p.", U"page"},     {U"pp.", U"pages"},   {U"No.", U"number"},  {U"no.", U"number"},  {U"Nos.", U"numbers"},
    {U"Fig.", U"figure"}, {U"Vol.", U"volume"}, {U"Ch.", U"chapter"}, {U"Ep.", U"episode"}, {U"Pt.", U"part"},
};
// "May" needs no row, as it is already the full name. The full names matter beyond speech: number
// reading looks for them to read "March 5" with an ordinal.
const Pair kMonths[] = {
    {U"Jan", U"January"},    {U"Feb", U"February"}, {U"Mar", U"March"},    {U"Apr", U"April"},
    {U"Jun", U"June"},       {U"Jul", U"July"},     {U"Aug", U"August"},   {U"Sep", U"September"},
    {U"Sept", U"September"}, {U"Oct", U"October"},  {U"Nov", U"November"}, {U"Dec", U"December"},
};
const Pair kTitles[] = {
    {U"Mr", U"mister"},      {U"Mrs", U"missus"},    {U"Ms", U"miz"},       {U"Dr", U"doctor"},
    {U"Prof", U"professor"}, {U"St", U"saint"},      {U"Mt", U"mount"},     {U"Gen", U"general"},
    {U"Capt", U"captain"},   {U"Lt", U"lieutenant"}, {U"Sgt", U"sergeant"}, {U"Col", U"colonel"},
    {U"Gov", U"governor"},   {U"Sen", U"senator"},   {U"Rev", U"reverend"}, {U"Fr", U"father"},
    {U"Pres", U"president"},
};
// These match only with their full stop, because that stop may also end the sentence; expand_core
// marks them as carried.
const Pair kWithFullStop[] = {
    {U"Co.", U"company"},       {U"Corp.", U"corporation"},
    {U"Inc.", U"incorporated"}, {U"Ltd.", U"limited"},
    {U"Jr.", U"junior"},        {U"Sr.", U"senior"},
    {U"Bros.", U"brothers"},    {U"Ave.", U"avenue"},
    {U"Rd.", U"road"},          {U"Blvd.", U"boulevard"},
    {U"Dept.", U"department"},  {U"etc.", U"et cetera"},
    {U"vs.", U"versus"},        {U"approx.", U"approximately"},
};

template <size_t N>
const Pair* find(const Pair (&table)[N], std::u32string_view word) {
  for (const Pair& pair : table) {
    if (pair.from == word) return &pair;
  }
  return nullptr;
}

std::u32string_view without_full_stop(std::u32string_view core) {
  if (core.ends_with(U'.')) core.remove_suffix(1);
  return core;
}

// A dotted letter group such as "U.S.A." or "Ph.D": the letters lower-cased, or nothing.
std::optional<std::u32string> dotted_letters(std::u32string_view core) {
  while (core.ends_with(U'.')) core.remove_suffix(1);
  std::u32string letters;
  size_t parts = 0;
  size_t start = 0;
  for (;;) {
    size_t dot = core.find(U'.', start);
    std::u32string_view part = core.substr(start, dot == std::u32string_view::npos ? dot : dot - start);
    // An empty part means two stops in a row, and a part of three or more letters means an
    // ordinary word, as in "example.com". Both refuse the whole group.
    if (part.empty() || part.size() > 2) return std::nullopt;
    for (char32_t c : part) {
      if (!is_ascii_letter(c)) return std::nullopt;
      letters += ascii_lower(c);
    }
    ++parts;
    if (dot == std::u32string_view::npos) break;
    start = dot + 1;
  }
  // One part is just a short word before a full stop, such as "Hi.", and must not be spelled.
  if (parts < 2) return std::nullopt;
  return letters;
}

struct Token {
  std::u32string_view word, space;
};

// What becomes of the full stop inside an expanded abbreviation. A carried stop is written back
// only where expand_words finds that it may end a sentence.
enum class FullStop { dropped, carried };

struct Expansion {
  std::u32string text;
  FullStop stop = FullStop::dropped;
  bool drop_space = false;
};

// Tries the rules in order and takes the first that fits; nothing means the word is copied
// unchanged. The order matters: "e.g." and "i.e." must be found before dotted_letters, which would
// spell them, and "St." and "Dr." must be settled before the title table, which knows only one of
// their two meanings.
std::optional<Expansion> expand_core(std::u32string_view core, bool suffix_empty, const WordLook& previous,
                                     const WordLook& next) {
  if (suffix_empty && next.digit) {
    // The third field drops the space, so "USD 50" becomes "$50" and is read as one amount. The
    // suffix must be empty, since expand_words leaves it out together with the space.
    if (const Pair* code = find(kCurrencyCodes, core))
      return Expansion{std::u32string(code->to), FullStop::dropped, true};
  }
  if (const Pair* always = find(kAlways, core)) return Expansion{std::u32string(always->to)};
  if (next.digit) {
    if (const Pair* before = find(kBeforeNumber, core)) return Expansion{std::u32string(before->to)};
    if (const Pair* month = find(kMonths, without_full_stop(core))) return Expansion{std::u32string(month->to)};
  }
  if (core == U"St." || core == U"Dr.") {
    // A title needs a capital after it and no capitalised word directly before it. "St. Paul"
    // gives "saint", while in "Main St. Paul" the word "Main" makes it "street". In "Hello, St.
    // Paul" the comma breaks the link and it is "saint" again.
    bool title = next.upper && !(previous.exists && previous.upper && previous.ends_with_letter);
    if (!title) return Expansion{core == U"St." ? U"street" : U"drive", FullStop::carried};
  }
  if (const Pair* title = find(kTitles, without_full_stop(core))) {
    // Without a capital after it the word is returned as it stands, its full stop included, and no
    // later rule is tried.
    if (!next.upper) return Expansion{std::u32string(core)};
    return Expansion{std::u32string(title->to)};
  }
  if (const Pair* abbreviation = find(kWithFullStop, core)) {
    return Expansion{std::u32string(abbreviation->to), FullStop::carried};
  }
  if (std::optional<std::u32string> letters = dotted_letters(core)) {
    std::u32string text(1, kSpellMark);
    text += *letters;
    // "U.S.A." may end a sentence with its last stop, so that stop is carried. "Ph.D" has none to
    // carry.
    return Expansion{std::move(text), core.ends_with(U'.') ? FullStop::carried : FullStop::dropped};
  }
  return std::nullopt;
}

bool is_terminator(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == 0x2026; }

// Terminators are included along with quotes and brackets, so a run such as "?!" or ".)" stays
// with the sentence it closes.
bool is_closing_mark(char32_t c) {
  switch (c) {
    case U'!':
    case U'"':
    case U'\'':
    case U')':
    case U'.':
    case U'?':
    case U']':
    case 0x2026: return true;
    default: return false;
  }
}

}  // namespace

std::u32string map_characters(std::u32string_view text) {
  std::u32string mapped;
  mapped.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t previous = i > 0 ? text[i - 1] : 0;
    char32_t next = i + 1 < text.size() ? text[i + 1] : 0;
    map_one(mapped, text[i], previous, next);
  }
  // A second pass, because three stops can be seen only across characters. Four stops give one
  // ellipsis and a full stop.
  std::u32string out;
  out.reserve(mapped.size());
  for (size_t i = 0; i < mapped.size(); ++i) {
    if (mapped[i] == U'.' && i + 2 < mapped.size() && mapped[i + 1] == U'.' && mapped[i + 2] == U'.') {
      out += char32_t{0x2026};
      i += 2;
    } else {
      out += mapped[i];
    }
  }
  return out;
}

// The tokens are views into the argument, which must outlive the call. Words without an expansion
// and the white space between words are copied exactly, so newlines survive for split_sentences.
std::u32string expand_words(std::u32string_view text) {
  std::vector<Token> tokens;
  // An empty text still yields one empty token. Leading white space also gives a first token with
  // an empty word, and that token carries the space to the output.
  for (size_t at = 0; at < text.size() || tokens.empty();) {
    size_t word_end = at;
    while (word_end < text.size() && !is_space(text[word_end])) ++word_end;
    size_t space_end = word_end;
    while (space_end < text.size() && is_space(text[space_end])) ++space_end;
    tokens.push_back({text.substr(at, word_end - at), text.substr(word_end, space_end - word_end)});
    at = space_end;
    if (at >= text.size()) break;
  }
  std::u32string out;
  out.reserve(text.size() + text.size() / 8);
  WordLook previous;
  WordLook current = tokens.empty() ? WordLook{} : look_at(tokens[0].word);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    WordLook next = i + 1 < tokens.size() ? look_at(tokens[i + 1].word) : WordLook{};
    std::u32string_view word = token.word;
    size_t prefix_end = 0;
    while (prefix_end < word.size() && !is_letter_or_digit(word[prefix_end])) ++prefix_end;
    // The scan stops at the prefix, so a word made up of marks alone has an empty core and is
    // copied unchanged.
    size_t suffix_start = word.size();
    while (suffix_start > prefix_end && is_suffix_mark(word[suffix_start - 1])) --suffix_start;
    std::u32string_view core = word.substr(prefix_end, suffix_start - prefix_end);
    std::optional<Expansion> expansion;
    if (!core.empty()) expansion = expand_core(core, suffix_start == word.size(), previous, next);
    if (!expansion) {
      out += word;
      out += token.space;
    } else {
      out += word.substr(0, prefix_end);
      out += expansion->text;
      if (!expansion->drop_space) {
        // The stop goes before the suffix, where it stood in the input. "Inc. He" gives
        // "incorporated. He", while "Inc. said" gives "incorporated said", so no false sentence
        // end is left in the middle.
        if (expansion->stop == FullStop::carried && (next.upper || !next.exists)) out += U'.';
        out += word.substr(suffix_start);
        out += token.space;
      }
    }
    // The look of the original word is kept, not of its expansion, so the rules judge neighbours
    // by what was written.
    previous = current;
    current = next;
  }
  return out;
}

std::string normalise_text(std::string_view text) {
  std::u32string chars = utf8::decode_lossy(text);
  // Expansion must run while the digits are still digits: the rules for months, page numbers and
  // currency codes ask whether the next word begins with one.
  return read_numbers(expand_words(map_characters(chars)));
}

// Cuts at a newline, or at a terminator with its closing marks when white space or the end of the
// text follows. Pieces that are empty after trimming are dropped.
std::vector<std::string> split_sentences(std::string_view text) {
  std::u32string chars = utf8::decode_lossy(text);
  std::vector<std::string> sentences;
  auto add = [&](size_t from, size_t to) {
    std::u32string_view piece = utf8::trim_white_space(std::u32string_view(chars).substr(from, to - from));
    if (!piece.empty()) sentences.push_back(utf8::encode(piece));
  };
  size_t start = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    if (c == U'\n') {
      add(start, i);
      // The newline becomes the first character of the next piece, where trimming removes it.
      start = i;
      continue;
    }
    if (!is_terminator(c)) continue;
    size_t after = i + 1;
    while (after < chars.size() && is_closing_mark(chars[after])) ++after;
    if (after >= chars.size()) {
      add(start, chars.size());
      // Marks everything as used, so that the last line of the function does not add the same
      // piece twice.
      start = chars.size();
      break;
    }
    // Without white space after it, the stop lies inside a word, as in "example.com", and the scan
    // goes on. When a sentence does end, i is set so that the loop resumes at that white space.
    if (is_space(chars[after])) {
      add(start, after);
      start = after;
      i = after - 1;
    }
  }
  if (start < chars.size()) add(start, chars.size());
  return sentences;
}

}  // namespace durira::voice
