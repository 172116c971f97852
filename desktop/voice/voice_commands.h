// The voice commands: `voice_speak`, `voice_rest`, `voice_end` and `voice_clone_keep`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/speech/worker_lines.h"
#include "desktop/ipc/command_error.h"
#include "desktop/ipc/dispatcher.h"

namespace durira::voice {

inline constexpr size_t kMostCharacters = 20000;

// Steps 2 to 5 of a take: the first rule the request breaks.
std::optional<ipc::CodedError> take_request_problem(std::string_view text, std::string_view voice, double speed);
// The take answer: the facts' length (u32 little-endian), the facts as compact JSON, the WAV file.
std::optional<std::string> take_answer(const speech::TakeFacts& facts, std::string_view wav);
// "take-{pid}-{n}.wav", n counting every take path chosen by this process.
std::string next_take_name();

void register_voice_commands(ipc::Dispatcher& dispatcher);

}  // namespace durira::voice
