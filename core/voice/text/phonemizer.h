// Turns one sentence of normalised English text into the phoneme string the voice model reads, from the
// pronouncing dictionary, weak forms, stress and suffix rules, spelled letters and the letter-to-sound model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/voice/text/g2p_model.h"
#include "core/voice/text/pronunciation_dictionary.h"

namespace durira::voice {

struct PhonemeContext {
  const PronunciationDictionary& dictionary;
  const G2pModel* g2p = nullptr;  // without it, unknown words are spelled
};

// Words whose pronunciation was guessed, one entry per occurrence, in text order.
using GuessedWords = std::vector<std::string>;

std::string phonemize_sentence(const PhonemeContext& context, std::string_view sentence, GuessedWords& guessed);
std::string phonemize_word(const PhonemeContext& context, std::string_view word, GuessedWords& guessed);
// Weak forms, exact entries and the suffix rules of a lower-cased word; never guesses.
std::optional<std::string> lookup_word(const PronunciationDictionary& dictionary, std::string_view word);
std::string guess_word(const PhonemeContext& context, std::string_view word, GuessedWords& guessed);
std::string spell_letters(std::string_view word);
// The marks ! , . : ; ? — … that stay in a phoneme string as tokens of their own.
bool is_phoneme_punctuation(char32_t c);
std::string_view plural_suffix(std::string_view phonemes);

}  // namespace durira::voice
