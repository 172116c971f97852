// Normalises and phonemizes a 50,000-word English text with the real pronouncing dictionary, in words per
// second, beside espeak-ng turning the same text into IPA phonemes.
// Run: build/bench_voice_text (after a build, which installs the test dictionary)
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/voice/text/chunks.h"
#include "core/voice/text/normalise.h"

namespace {

using namespace durira::voice;
using Clock = std::chrono::steady_clock;

// The least number of words in the text. make_text adds whole sentences, so the real count usually
// ends a little higher, and the speeds are worked out from that real count.
constexpr size_t kWords = 50000;

// A narration's worth of sentences: plain prose with numbers, money, times, dates, units, abbreviations,
// acronyms and a few words no dictionary knows.
const char* const kSentences[] = {
    "The old lighthouse keeper climbed the narrow stairs every evening before the sun went down.",
    "On Jan. 5, 1998, the storm reached the coast at 10:30 pm and lasted for nearly 14 hours.",
    "Mr. Alvarez paid $1,250.75 for the boat, which was about 20% more than he had hoped.",
    "She walked 5 km to the village, where the baker sold bread for £2.50 a loaf.",
    "In the 1960s, the town had only 3,200 people; today it has more than 45,000.",
    "Dr. Okafor told the children that the water was 12°C and far too cold for swimming.",
    "They watched the 4K footage on a 55-inch screen at 60fps, and everyone agreed it looked real.",
    "The committee met on the 21st of March, approx. two weeks after the first report arrived.",
    "Call the office at 555-203-4471 if the shipment of 2,500 kg does not arrive by Friday.",
    "Her grandmother's recipe needed 3/4 of a cup of sugar, two eggs and a pinch of salt.",
    "The NASA engineers checked every valve twice, because a single leak could end the mission.",
    "When the train left the station, he waved until the last carriage disappeared behind the hills.",
    "It was raining again, so the market traders covered their stalls with heavy canvas sheets.",
    "The museum, founded in 1884, holds paintings, maps and letters from the early settlers.",
    "A quiet voice from the back of the room asked whether anyone had seen the missing keys.",
    "The company's profits rose to $5 million in 2023, e.g., through new contracts overseas.",
    "At 7:05 am the first bus arrived, carrying workers, students and a sleepy dog named Biscuit.",
    "The bridge is 1,200 ft long and was built over three years by a crew of 400 workers.",
    "Prof. Lindqvist explained that the comet returns every 76 years, give or take a few months.",
    "He bought a laptop with 16 GB of memory and a 2 TB drive for his video projects.",
    "The river flooded the lower fields, but the farmhouse on the hill stayed perfectly dry.",
    "Nobody expected the quiet librarian to win the regional chess championship that spring.",
    "Our flight to Toronto leaves at 14:45, so we should leave home no later than noon.",
    "The recipe calls for 250 ml of milk, 2 tbsp of butter and a handful of fresh blueberries.",
    "By the end of the 19th century, the factory employed nearly half of the town's families.",
    "The children built a snowman in the garden and gave it a carrot nose and a woollen scarf.",
    "Ms. Brennan counted 1,024 birds at the lake, including a rare heron with bright blue wings.",
    "The documentary, filmed in 1080p, follows a family of otters through four seasons.",
    "Tickets cost €15 for adults and €7.50 for children under 12, with free entry on Sundays.",
    "After the long winter, the first warm day brought everyone out into the streets and parks.",
    "The speed limit on the mountain road is 30 mph, and the bends are sharp and unforgiving.",
    "Zephyrine and Quillon, the two ferrets, slept curled together in a basket by the stove.",
    "The U.S. delegation arrived late, but the talks began on time at 9:00 the next morning.",
    "Sales of vinyl records doubled between 2015 and 2020, surprising many in the industry.",
    "He whispered that the treasure was buried 300 paces north of the crooked oak tree.",
    "Every morning she wrote three pages in her journal before anyone else in the house woke up.",
};

// Builds the text by drawing sentences at random until there are enough words. The seed is fixed
// and the standard defines the generator's sequence, so each run measures the same text and
// results can be compared.
std::string make_text() {
  std::mt19937 random(32);
  std::string text;
  size_t words = 0;
  const size_t count = std::size(kSentences);
  while (words < kWords) {
    std::string_view sentence = kSentences[random() % count];
    // Words in these sentences are parted by single spaces, so there is one more word than there
    // are spaces: the lighthouse sentence has 14 spaces and counts as 15 words.
    size_t sentence_words = 1 + static_cast<size_t>(std::count(sentence.begin(), sentence.end(), ' '));
    // About one sentence in five starts on a new line and the others follow a space. The first
    // gets no separator, so the text does not begin with a blank.
    if (!text.empty()) text += random() % 5 == 0 ? "\n" : " ";
    text += sentence;
    words += sentence_words;
  }
  return text;
}

// Counts the places where a run of other characters begins after a space, a newline or the start,
// so "a b\nc" gives 3 and repeated blanks add nothing. "$1,250.75" is one word here although it is
// spoken as many, so the speeds are in written words.
size_t word_count(std::string_view text) {
  size_t words = 0;
  bool in_word = false;
  for (char c : text) {
    bool space = c == ' ' || c == '\n';
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

// Ends the program when the file cannot be opened, so main uses the result without a check.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes a copy, since sorting reorders it. The list must not be empty; with 7 values the middle
// one is at index 3, and with an even number the upper of the two middle values is returned.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Times each run on a clock that never goes backwards and returns the median, so one slow run,
// such as the first with cold caches, does not shift the result. Whatever the work stores outside
// itself is left from the last run.
template <class Work>
double median_seconds(int runs, Work&& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return median(times);
}

}  // namespace

int main() {
  const std::filesystem::path source = DURIRA_SOURCE_DIR;
  PronunciationDictionary dictionary =
      parse_cmudict(read_file(source / "core/voice/text/tests/dictionary/node_modules/cmudict.dict"));
  std::string checkpoint = read_file(source / "core/voice/text/tests/fixtures/g2p_random.npz");
  // The loader is given a view of the checkpoint's bytes, so the string must live at least until
  // the call returns.
  auto model = load_g2p_checkpoint(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(checkpoint.data()), checkpoint.size()));
  if (!model) {
    std::fprintf(stderr, "%s\n", model.error().c_str());
    return 1;
  }
  // The context points at the model, which must therefore outlive each use of it below.
  PhonemeContext context{dictionary, &*model};

  const std::string text = make_text();
  const size_t words = word_count(text);
  size_t chunks = 0, guessed = 0;
  // This work is also part of kokoro_chunks, so the two times overlap and must not be added
  // together.
  const double normalise = median_seconds(7, [&] { (void)split_sentences(normalise_text(text)).size(); });
  const double ours = median_seconds(7, [&] {
    ChunkedText result = kokoro_chunks(context, text);
    chunks = result.chunks.size();
    guessed = result.guessed.size();
  });

  const std::filesystem::path input = std::filesystem::temp_directory_path() / "durira-bench-voice-text.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before espeak-ng reads it.
  std::ofstream(input, std::ios::binary) << text;
  // -q turns off the sound and the phonemes go to /dev/null, so neither playback nor a terminal is
  // timed. The quotes keep a folder name with spaces in one piece.
  const std::string command = "espeak-ng -q --ipa -v en-us -f '" + input.string() + "' > /dev/null";
  int status = 0;
  // Each run includes starting a shell and the espeak-ng process, while the work above is timed
  // inside this process.
  const double reference = median_seconds(3, [&] { status = std::system(command.c_str()); });
  std::filesystem::remove(input);

  std::printf("text: %zu words, %zu chunks, %zu guessed words\n", words, chunks, guessed);
  std::printf("normalise_text + split_sentences: median %.1f ms, %.0f words/s\n", normalise * 1e3, words / normalise);
  std::printf("kokoro_chunks (normalise, phonemize, chunk): median %.1f ms, %.0f words/s (goal 100000)\n", ours * 1e3,
              words / ours);
  // The status is the raw wait status, not the exit code: a shell that cannot find the command
  // exits with 127, which is printed here as 32512. The benchmark still succeeds, because the
  // reference is optional.
  if (status != 0 || !WIFEXITED(status)) {
    std::printf("reference espeak-ng --ipa: not available (status %d)\n", status);
    return 0;
  }
  std::printf("reference espeak-ng --ipa: median %.1f ms, %.0f words/s\n", reference * 1e3, words / reference);
  // Above 1 means this code is faster: 2 s for espeak-ng against 0.5 s here prints 4.00.
  std::printf("ratio ours / espeak-ng: %.2f\n", reference / ours);
  return 0;
}
