// Timed words from the recognisers' raw output: sub-word tokens with times (the transducer), or
// plain text spread over its segment (Whisper), with phrases repeated three times or more dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/speech/worker_lines.h"

namespace durira::speech {

std::vector<TimedWord> tokens_to_words(const std::vector<std::string>& tokens, const std::vector<float>& timestamps,
                                       const std::optional<std::vector<float>>& durations, double offset);

// The indices of the words to keep, in increasing order.
std::vector<size_t> drop_repeated_phrases(const std::vector<std::string>& words);

std::string tidy_whisper_text(std::string_view text);
std::vector<TimedWord> spread_word_times(std::string_view text, double start, double end);
std::vector<TimedWord> drop_repeated_words(const std::vector<TimedWord>& words);

}  // namespace durira::speech
