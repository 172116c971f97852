/*
 * Follows text through the phonemizer from the bottom up: parsing the dictionary, turning its
 * phones into IPA, looking up single words, and finally whole sentences. The sentence tests run on
 * one small dictionary with no letter-to-sound model, so a word that cannot be found or split is
 * spelled letter by letter. Such words are collected in a list that keeps growing over the calls
 * of one test, which is why some tests clear it or check it only at certain points.
 */
#include "core/voice/text/phonemizer.h"

#include <gtest/gtest.h>

namespace durira::voice {
namespace {

// Several entries exist to set traps: a second pronunciation in brackets, a trailing # comment, a
// repeated word in other case, a cut-off "broken(" and blank lines. The entries from ABCD to QRST
// give every half its own sound, so the result of a compound shows which split was chosen.
const char* const kDictionary =
    ";;; a small dictionary in the voice pack's format\n"
    "HIS  HH IH1 Z\n"
    "HIS(1)  HH IH0 Z\n"
    "THE  DH AH0\n"
    "CAT  K AE1 T\n"
    "CATS  K AE1 T S # later a comment\n"
    "DOG  D AO1 G\n"
    "BOX  B AA1 K S\n"
    "JUDGE  JH AH1 JH\n"
    "LITTLE  L IH1 T AH0 L\n"
    "WATER  W AO1 T ER0\n"
    "PARTY  P AA1 R T IY0\n"
    "BUTTON  B AH1 T AH0 N\n"
    "FIRST  F ER1 S T\n"
    "PHONE  F OW1 N\n"
    "HTML  EY1 CH T IY1 EH1 M EH1 L\n"
    "PARSER  P AA1 R S ER0\n"
    "SUNFLOWER  S AH1 N F L AW2 ER0\n"
    "SNOW  S N OW1\n"
    "BALL  B AO1 L\n"
    "SNOWBALL  S N OW1 B AO2 L\n"
    "WORK  W ER1 K\n"
    "BOOK  B UH1 K\n"
    "HEAD  HH EH1 D\n"
    "HEADWORK  HH EH1 D W ER2 K\n"
    "BOOKWORK  B UH1 K W ER2 K\n"
    "TEXT  T EH1 K S T\n"
    "BOOKS  B UH1 K S\n"
    "US  AH1 S\n"
    "ID  IH1 D\n"
    "NASA  N AE1 S AH0\n"
    "HELLO  HH AH0 L OW1\n"
    "WORLD  W ER1 L D\n"
    "THIS  DH IH1 S\n"
    "IS  IH1 Z\n"
    "ROCK  R AA1 K\n"
    "STAR  S T AA1 R\n"
    "ROCKSTAR  R AA1 K S T AA2 R\n"
    "ABCD  EY1\n"
    "EFGHIJ  B IY1\n"
    "ABCDEF  S IY1\n"
    "GHIJ  D IY1\n"
    "ABCDE  F IY1\n"
    "FGHIJ  G IY1\n"
    "KLMN  K EY1\n"
    "OPQRST  L EY1\n"
    "KLMNOP  M EY1\n"
    "QRST  N EY1\n"
    "Cat  K AA1 T\n"
    "broken(\n"
    "\n"
    "   \t \n";

class Phonemizer : public ::testing::Test {
 protected:
  // Must stay declared before the context, since members are initialised in declaration order and
  // the context is built from it. The test framework makes a new fixture for each test, so guesses
  // do not leak between tests.
  PronunciationDictionary dictionary = parse_cmudict(kDictionary);
  PhonemeContext context{dictionary, nullptr};
  GuessedWords guessed;
  std::string sentence(std::string_view text) { return phonemize_sentence(context, text, guessed); }
};

TEST_F(Phonemizer, ReadsTheDictionaryFile) {
  EXPECT_EQ(dictionary.at("his"), (std::vector<std::string>{"HH", "IH1", "Z"}));
  EXPECT_EQ(dictionary.at("cats"), (std::vector<std::string>{"K", "AE1", "T", "S"}));
  EXPECT_EQ(dictionary.at("cat"), (std::vector<std::string>{"K", "AE1", "T"}));  // the first spelling wins
  // A bracketed variant is dropped rather than stored under its own key, and "his" keeps IH1 from
  // its first line.
  EXPECT_FALSE(dictionary.contains("his(1)"));
  EXPECT_FALSE(dictionary.contains(";;;"));
  EXPECT_FALSE(dictionary.contains("broken("));
  EXPECT_TRUE(parse_cmudict("").empty());
  // Covers a carriage return before the newline, an ideographic space as separator, a key whose
  // accented capitals need Unicode lower-casing, and a last line with no newline.
  PronunciationDictionary crlf = parse_cmudict("ONE  W AH1 N\r\nTWO\u3000T UW1\r\n\u00C9T\u00C9 EY0 T EY1");
  EXPECT_EQ(crlf.at("one"), (std::vector<std::string>{"W", "AH1", "N"}));
  EXPECT_EQ(crlf.at("two"), (std::vector<std::string>{"T", "UW1"}));
  EXPECT_EQ(crlf.at("\u00E9t\u00E9"), (std::vector<std::string>{"EY0", "T", "EY1"}));
  // A word without phones still gets an entry, with an empty list.
  EXPECT_TRUE(parse_cmudict("WORD").at("word").empty());
}

TEST_F(Phonemizer, ConvertsPhonesWithFlapsAndSyllabicConsonants) {
  auto ipa = [](std::vector<std::string> phones) { return arpabet_to_ipa(phones); };
  // Two rules meet here: T before an unstressed vowel becomes the flap ɾ, and AH0 before L shrinks
  // to ᵊ. PARTY below shows that the flap also follows R.
  EXPECT_EQ(ipa({"L", "IH1", "T", "AH0", "L"}), "lˈɪɾᵊl");
  EXPECT_EQ(ipa({"W", "AO1", "T", "ER0"}), "wˈɔɾəɹ");
  EXPECT_EQ(ipa({"P", "AA1", "R", "T", "IY0"}), "pˈɑɹɾi");
  EXPECT_EQ(ipa({"B", "AH1", "T", "AH0", "N"}), "bˈʌɾᵊn");
  EXPECT_EQ(ipa({"AH2", "ER1", "ER2", "EY2", "AW", "OY1", "UW0"}), "ˌʌˈɜɹˌɜɹˌAWˈYu");
  // The unknown phone XX adds nothing, while the digit on the consonant T1 is ignored.
  EXPECT_EQ(ipa({"CH", "DH", "HH", "JH", "NG", "SH", "TH", "ZH", "G", "R", "Y", "XX", "T1"}), "ʧðhʤŋʃθʒɡɹjt");
  // A T that opens the word is not flapped, though the vowel after it still shrinks.
  EXPECT_EQ(ipa({"T", "AH0", "N"}), "tᵊn");
  EXPECT_EQ(ipa({"IH1", "AH0", "N"}), "ˈɪən");  // the phone two before carries a stress digit
  EXPECT_EQ(ipa({"AH0", "N"}), "ən");
  EXPECT_EQ(ipa({}), "");
}

TEST_F(Phonemizer, WeakFormsFunctionWordsAndSuffixes) {
  struct Case {
    const char* word;
    const char* phonemes;
  };
  // "a" and "from" are missing from the dictionary, so their weak forms are built in; "his" and
  // "this" lose the stress that their entries carry. "dogs" is found as "dog" plus a suffix. "iss"
  // gives ˈɪzɪz because its stem takes the stressed dictionary entry, not the weak form.
  const Case cases[] = {
      {"the", "ðə"},       {"a", "ɐ"},           {"from", "fɹəm"},   {"his", "hɪz"},     {"is", "ɪz"},
      {"this", "ðɪs"},     {"cat", "kˈæt"},      {"cat's", "kˈæts"}, {"dogs", "dˈɔɡz"},  {"dogs'", "dˈɔɡz"},
      {"boxs", "bˈɑksɪz"}, {"judges", "ʤˈʌʤɪz"}, {"iss", "ˈɪzɪz"},   {"books", "bˈʊks"},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup_word(dictionary, c.word), c.phonemes) << c.word;
  EXPECT_FALSE(lookup_word(dictionary, "zzz"));
  // A lone "s" leaves no stem to look up.
  EXPECT_FALSE(lookup_word(dictionary, "s"));
  EXPECT_EQ(lookup_word(PronunciationDictionary{}, "the"), "ðə");
  EXPECT_FALSE(lookup_word(PronunciationDictionary{}, "cat"));
  // The suffix follows the last sound: s after a voiceless one, ɪz after a hissing one, z
  // otherwise, even when there is just a stress mark.
  EXPECT_EQ(plural_suffix("kˈæt"), "s");
  EXPECT_EQ(plural_suffix("ʤˈʌʤ"), "ɪz");
  EXPECT_EQ(plural_suffix("dˈɔɡ"), "z");
  EXPECT_EQ(plural_suffix("ˈ"), "z");
}

TEST_F(Phonemizer, SpellsAcronymsUsAndIdAndReportsGuesses) {
  // Capitals decide: "US" and "ID" are spelled although the dictionary holds "us" and "id", and
  // neither counts as a guess.
  EXPECT_EQ(sentence("US"), "jˈu ˈɛs");
  EXPECT_EQ(sentence("ID"), "ˈI dˈi");
  EXPECT_EQ(sentence("IDs"), "ˈI dˈiz");
  EXPECT_EQ(sentence("us id"), "ʌs ˈɪd");
  EXPECT_TRUE(guessed.empty());
  EXPECT_EQ(sentence("URLs"), "jˈu ˈɑɹ ˈɛlz");
  EXPECT_EQ(sentence("GPU"), "ʤˈi pˈi jˈu");
  EXPECT_EQ(sentence("zorp"), "zˈi ˈO ˈɑɹ pˈi");  // no letter-to-sound model: spelled
  // Guesses keep the order and case of the text, and "URLs" is listed without its plural s.
  EXPECT_EQ(guessed, (GuessedWords{"URL", "GPU", "zorp"}));
  EXPECT_EQ(spell_letters("w-X1y"), "dˈʌbᵊljˌu ˈɛks wˈI");
}

TEST_F(Phonemizer, SentencesKeepPunctuationAndDropOtherMarks) {
  EXPECT_EQ(sentence("Hello, world!"), "həlˈO, wˈɜɹld!");
  EXPECT_EQ(sentence("\"cat\" (dog) 42 [box]"), "kˈæt dˈɔɡ bˈɑks");
  EXPECT_EQ(sentence("'cat' '''"), "kˈæt");
  EXPECT_EQ(sentence("cat\u2014dog\u2026 cat; dog: cat?"), "kˈæt\u2014 dˈɔɡ\u2026 kˈæt; dˈɔɡ: kˈæt?");
  EXPECT_EQ(sentence("cat-dog"), "kˈæt dˈɔɡ");
  // The mark U+E000 directly before a word has it spelled despite its dictionary entry. It affects
  // that one word and loses its effect when a space follows. The list checked at the end shows
  // that such spelling is not a guess.
  EXPECT_EQ(sentence("\uE000nasa"), "ˈɛn ˈA ˈɛs ˈA");
  EXPECT_EQ(sentence("\uE000 nasa"), "nˈæsə");
  EXPECT_EQ(sentence("\uE000nasa nasa"), "ˈɛn ˈA ˈɛs ˈA nˈæsə");
  EXPECT_EQ(sentence(""), "");
  EXPECT_EQ(sentence("... !"), "...!");
  // The accented letter ends the word, so just "caf" is spelled and reported.
  EXPECT_EQ(sentence("caf\u00E9 cat"), "sˈi ˈA ˈɛf kˈæt");
  EXPECT_EQ(guessed, (GuessedWords{"caf"}));
}

TEST_F(Phonemizer, CamelCaseAndCompoundWords) {
  // The split falls before the last capital of a run, giving HTML and Parser. HTML then uses its
  // dictionary entry, hence no spaces between its letters.
  EXPECT_EQ(sentence("HTMLParser"), "ˈAʧtˈiˈɛmˈɛl pˈɑɹsəɹ");
  EXPECT_EQ(sentence("iPhone"), "ˈI fˈOn");
  EXPECT_EQ(guessed, (GuessedWords{"i"}));
  guessed.clear();
  EXPECT_EQ(sentence("textbook"), "tˈɛkstbˈʊk");
  EXPECT_EQ(sentence("snowballwork"), "snˈObˌɔlwˈɜɹk");
  // The split with the longest shorter half wins; of equal ones the leftmost.
  EXPECT_EQ(sentence("abcdefghij"), "fˈiɡˈi");
  // Both possible splits, 4+6 and 6+4, have a shorter half of four letters, so the left one, klmn
  // and opqrst, is taken. In the row above, 5+5 beats 4+6 and 6+4.
  EXPECT_EQ(sentence("klmnopqrst"), "kˈAlˈA");
  EXPECT_TRUE(guessed.empty());
  EXPECT_EQ(sentence("catsdog"), "sˈi ˈA tˈi ˈɛs dˈi ˈO ʤˈi");  // seven letters: no compound search
  EXPECT_EQ(guessed, (GuessedWords{"catsdog"}));
}

}  // namespace
}  // namespace durira::voice
