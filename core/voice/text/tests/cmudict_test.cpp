// The real CMU pronouncing dictionary, installed from npm by the build (see tests/dictionary).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/voice/text/phonemizer.h"

namespace durira::voice {
namespace {

// Parses the file once, on the first call, and shares the result between the tests.
const PronunciationDictionary& cmudict() {
  static const PronunciationDictionary dictionary = [] {
    std::ifstream in(DURIRA_CMUDICT, std::ios::binary);
    // An ASSERT cannot be used here, as it returns void and the lambda returns a dictionary. With
    // the file missing, the failure is recorded and an empty text is parsed.
    EXPECT_TRUE(in) << "missing " << DURIRA_CMUDICT << " (core/voice/text/tests/dictionary/install.sh writes it)";
    return parse_cmudict(std::string(std::istreambuf_iterator<char>(in), {}));
  }();
  return dictionary;
}

TEST(Cmudict, LoadsTheWholeDictionary) {
  const PronunciationDictionary& dictionary = cmudict();
  EXPECT_GT(dictionary.size(), 120000u);
  EXPECT_EQ(dictionary.at("hello"), (std::vector<std::string>{"HH", "AH0", "L", "OW1"}));
  // Alternative pronunciations such as "a(2)" must not show up as words under their numbered
  // spelling.
  EXPECT_FALSE(dictionary.contains("a(2)"));
}

TEST(Cmudict, CommonWordsGiveTheirPhonemes) {
  struct Case {
    const char* word;
    const char* phonemes;
  };
  // The words cover the flap (water, party), the syllabic l and n (little, button), secondary
  // stress (yesterday) and short words expected without a stress mark (the, a, his).
  const Case cases[] = {
      {"hello", "həlˈO"},
      {"world", "wˈɜɹld"},
      {"water", "wˈɔɾəɹ"},
      {"little", "lˈɪɾᵊl"},
      {"button", "bˈʌɾᵊn"},
      {"bottle", "bˈɑɾᵊl"},
      {"party", "pˈɑɹɾi"},
      {"the", "ðə"},
      {"a", "ɐ"},
      {"his", "hɪz"},
      {"cats", "kˈæts"},
      {"voice", "vˈYs"},
      {"think", "θˈɪŋk"},
      {"judge", "ʤˈʌʤ"},
      {"measure", "mˈɛʒəɹ"},
      {"church", "ʧˈɜɹʧ"},
      {"computer", "kəmpjˈuɾəɹ"},
      {"beautiful", "bjˈuɾəfᵊl"},
      {"yesterday", "jˈɛstəɹdˌA"},
      {"often", "ˈɔfᵊn"},
      {"thousand", "θˈWzənd"},
      {"nothing", "nˈʌθɪŋ"},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup_word(cmudict(), c.word), c.phonemes) << c.word;
}

TEST(Cmudict, SentencesOfCommonWordsAreNotGuessed) {
  GuessedWords guessed;
  PhonemeContext context{cmudict(), nullptr};
  // "The" is found although the keys are lower case, and the full stop follows the last phoneme
  // without a space.
  EXPECT_EQ(phonemize_sentence(context, "The voice of the little water.", guessed), "ðə vˈYs əv ðə lˈɪɾᵊl wˈɔɾəɹ.");
  EXPECT_TRUE(guessed.empty());
}

}  // namespace
}  // namespace durira::voice
