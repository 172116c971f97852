// The text pipeline of a take: normalised sentences turned into phonemes, then into the voice model's token ids,
// cut or joined into chunks that one model call speaks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/voice/text/phonemizer.h"

namespace durira::voice {

struct PhonemeChunk {
  std::string phonemes;
  std::vector<int64_t> ids;  // without the zeros the engine puts around them
};

struct ChunkedText {
  std::vector<PhonemeChunk> chunks;
  GuessedWords guessed;
};

ChunkedText kokoro_chunks(const PhonemeContext& context, std::string_view text);
// The token id of every phoneme character the table knows, in order; other characters are dropped.
std::vector<int64_t> phoneme_ids(std::string_view phonemes);
size_t phoneme_id_count(std::string_view phonemes);

inline constexpr size_t kWholeSentenceIds = 400;
inline constexpr size_t kRunIds = 200;
inline constexpr size_t kShortPieceIds = 20;
inline constexpr size_t kShortMergeIds = 400;

}  // namespace durira::voice
