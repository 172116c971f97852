// Rewrites a text into plain spoken English words and cuts it into sentences.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace durira::voice {

// Symbols to words, typographic quotes and dashes to plain ones, accented Latin letters to ASCII, "..." to "…".
std::u32string map_characters(std::u32string_view text);
// Abbreviations, titles, month names and currency codes written out, word by word.
std::u32string expand_words(std::u32string_view text);
// The three passes: map_characters, expand_words, read_numbers.
std::string normalise_text(std::string_view text);
// The sentences of a normalised text, trimmed, none empty.
std::vector<std::string> split_sentences(std::string_view text);

}  // namespace durira::voice
