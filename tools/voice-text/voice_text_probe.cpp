// durira-voice-text: prints what the voice text pipeline makes of a text, for checking it from outside.
//   durira-voice-text --dictionary cmudict.dict [--g2p g2p_en.npz] [TEXT...]   (the text from standard input
//   when none is given)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/utf8.h"
#include "core/voice/text/chunks.h"
#include "core/voice/text/normalise.h"

namespace {

// Gives nullopt only when the file cannot be opened; an empty file gives an empty string. Binary
// mode keeps the checkpoint's bytes unchanged on platforms that translate line ends.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Exit status 2 marks a wrong command line, apart from the 1 returned when an input cannot be
// loaded.
int usage() {
  std::cerr << "usage: durira-voice-text --dictionary FILE [--g2p FILE] [TEXT...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace durira::voice;
  std::string dictionary_path, g2p_path, text;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // An option given last, with no value after it, fails this test and falls to the next branch,
    // which prints the usage. Text starting with two dashes can therefore only come through
    // standard input.
    if ((arg == "--dictionary" || arg == "--g2p") && i + 1 < argc) {
      (arg == "--g2p" ? g2p_path : dictionary_path) = argv[++i];
    } else if (arg.starts_with("--")) {
      return usage();
    } else {
      if (!text.empty()) text += ' ';
      text += arg;
    }
  }
  // Checked before standard input is read, so a missing option is reported without waiting for
  // text.
  if (dictionary_path.empty()) return usage();
  if (text.empty()) text.assign(std::istreambuf_iterator<char>(std::cin), {});

  std::optional<std::string> dictionary_text = read_file(dictionary_path);
  if (!dictionary_text) {
    std::cerr << "cannot read the dictionary " << dictionary_path << "\n";
    return 1;
  }
  PronunciationDictionary dictionary = parse_cmudict(durira::utf8::repair(*dictionary_text));
  std::optional<G2pModel> model;
  if (!g2p_path.empty()) {
    std::optional<std::string> bytes = read_file(g2p_path);
    if (!bytes) {
      std::cerr << "cannot read the checkpoint " << g2p_path << "\n";
      return 1;
    }
    // The span borrows the buffer of `bytes`, which lives only to the end of this block.
    auto loaded =
        load_g2p_checkpoint(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    if (!loaded) {
      std::cerr << loaded.error() << "\n";
      return 1;
    }
    model = std::move(loaded).value();
  }
  // Without --g2p the pointer is null. Otherwise it points into `model`, which must stay unchanged
  // while the context is in use.
  PhonemeContext context{dictionary, model ? &*model : nullptr};

  std::string normalised = normalise_text(text);
  std::cout << "normalised: " << normalised << "\n";
  for (const std::string& sentence : split_sentences(normalised)) std::cout << "sentence: " << sentence << "\n";
  // Takes the text as given, not the normalised string printed above.
  ChunkedText chunked = kokoro_chunks(context, text);
  for (const PhonemeChunk& chunk : chunked.chunks) {
    std::cout << "chunk: " << chunk.phonemes << "\nids:";
    for (int64_t id : chunk.ids) std::cout << ' ' << id;
    std::cout << "\n";
  }
  for (const std::string& word : chunked.guessed) std::cout << "guessed: " << word << "\n";
  return 0;
}
