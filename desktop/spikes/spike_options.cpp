/*
 * Reads the harness options in one pass over the arguments, then checks the combination once the
 * pass is over, so the order of the options does not matter. Each known option consumes the
 * argument after it, and the number options go through positive_seconds. Without `--spike` the
 * result is empty, but a malformed known option has already failed by then.
 */
#include "desktop/spikes/spike_options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/base/utf8.h"

namespace durira::spikes {
namespace {

constexpr std::array<std::string_view, 8> kOptions = {"--spike",          "--clip",           "--out",
                                                      "--label",          "--warmup-seconds", "--preview-seconds",
                                                      "--export-seconds", "--timeout-seconds"};

// The whole text must be the number: "+5" gives 5, while "+-5", "+" and "5s" give nothing.
std::optional<double> parse_number(std::string_view text) {
  // A single leading "+" reads as the number itself; from_chars takes no sign of its own but "-".
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

Result<double> positive_seconds(std::string_view option, std::string_view text) {
  const auto value = parse_number(text);
  // from_chars also accepts "inf" and "nan", so finiteness is tested apart from the sign.
  if (!value || !std::isfinite(*value) || *value <= 0)
    return fail(std::string(option) + " takes a positive number of seconds");
  return *value;
}

Result<std::optional<SpikeOptions>> read_harness_options(const std::vector<std::string>& args) {
  SpikeOptions options;
  std::optional<std::string> spike;
  bool has_clip = false, has_out = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string option = utf8::repair(args[i]);
    bool known = false;
    for (std::string_view name : kOptions) known = known || option == name;
    // Unknown arguments are passed over one at a time, without skipping a value after them.
    if (!known) continue;
    if (i + 1 == args.size()) return fail(option + " needs a value");
    // The next argument is the value even when it looks like an option: "--clip --out" sets the
    // clip to "--out". When an option is repeated, the later value replaces the earlier one.
    const std::string& value = args[++i];
    if (option == "--spike") {
      spike = value;
    } else if (option == "--clip") {
      options.clip = value;
      has_clip = true;
    } else if (option == "--out") {
      options.out = value;
      has_out = true;
    } else if (option == "--label") {
      options.label = utf8::repair(value);
    } else {
      auto seconds = positive_seconds(option, utf8::repair(value));
      if (!seconds) return fail(std::move(seconds.error()));
      if (option == "--warmup-seconds")
        options.warmup_seconds = *seconds;
      else if (option == "--preview-seconds")
        options.preview_seconds = *seconds;
      else if (option == "--export-seconds")
        options.export_seconds = *seconds;
      else {
        // A timeout longer than a millisecond count can hold is refused like any other bad value.
        if (*seconds * 1000 >= double(std::numeric_limits<std::chrono::milliseconds::rep>::max()))
          return fail(option + " takes a positive number of seconds");
        // Rounding up keeps a tiny timeout from becoming zero: 0.0004 s gives 1 ms, and 1.5 s
        // gives 1500 ms. The check above keeps the cast within range.
        options.timeout = std::chrono::milliseconds(std::chrono::milliseconds::rep(std::ceil(*seconds * 1000)));
      }
    }
  }
  if (!spike) return std::optional<SpikeOptions>();
  if (*spike != "1")
    return fail("--spike " + utf8::repair(*spike) + ": the app runs Spike 1; Spikes 2 and 4 have their own harnesses");
  if (!has_clip) return fail("--spike 1 needs --clip, the test clip (docs/spikes/spike-1.md)");
  if (!has_out) return fail("--spike 1 needs --out, where the JSON goes");
  // The defaults take part as well: "--preview-seconds 2" alone is refused, because the default
  // warm-up is 2 and equal lengths do not pass.
  if (!(options.warmup_seconds < options.preview_seconds))
    return fail("--warmup-seconds must be shorter than --preview-seconds");
  return std::optional<SpikeOptions>(std::move(options));
}

}  // namespace durira::spikes
