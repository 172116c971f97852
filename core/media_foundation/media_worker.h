// The media worker: the program started with --media-worker, probing or converting one file and
// answering in one JSON line per result on standard output.
//
//   --media-worker probe PATH
//   --media-worker convert SOURCE TARGET [WIDTH HEIGHT]
//
// Exit codes: 0 the answer was written, 1 the work failed or its answer could not be written,
// 2 the command line was not recognised (nothing is written).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/media_foundation/pause_gate.h"
#include "core/media_foundation/worker_lines.h"

namespace durira::media {

inline constexpr std::string_view kMediaWorkerSwitch = "--media-worker";

// Nothing unless argv[1] is --media-worker; otherwise runs the worker and gives its exit code.
std::optional<int> media_worker_main(int argc, char** argv);

int worker_probe(const std::string& path);
int worker_convert(const std::string& source, const std::string& target, std::optional<uint32_t> width,
                   std::optional<uint32_t> height);

// Decimal digits with at most one leading "+", from 2 to 16384.
std::optional<uint32_t> parse_picture_side(std::string_view text);

// Writes the line and a "\n" to standard output under one lock; true when all of it was written.
bool write_worker_line(const MediaWorkerLine& line);

// Reads "pause", "resume" and "stop" lines from `fd` until "stop", the end of input, a read error
// or a line that is not UTF-8, then closes the gate.
void convert_stdin_control(int fd, std::shared_ptr<PauseGate> gate);

}  // namespace durira::media
