// The pronouncing dictionary of the voice pack (CMUdict format) and the conversion of its ARPAbet phones into the
// phoneme characters the voice model reads.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace durira::voice {

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Lower-cased word to its ARPAbet phones, in file order ("AH0", "T", "IY1").
using PronunciationDictionary = std::unordered_map<std::string, std::vector<std::string>, StringHash, std::equal_to<>>;

// Never fails: lines that cannot be used are skipped, and the first pronunciation of a word wins.
PronunciationDictionary parse_cmudict(std::string_view text);

// The phoneme string of the phones, with the flap and the syllabic l and n.
std::string arpabet_to_ipa(const std::vector<std::string>& phones);

}  // namespace durira::voice
