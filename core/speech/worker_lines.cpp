/*
 * Turns requests and answers into single JSON lines and back. Writers choose the tag from the
 * variant's alternative and build the text by hand, which fixes the field order. Readers first
 * split a line into a name and its data with read_tagged, then accept only the names that belong
 * to their own message type and check the data field by field. A line is taken whole or not at
 * all: one bad field or list item yields nothing instead of a partial message.
 */
#include "core/speech/worker_lines.h"

#include "core/base/utf8.h"
#include "core/media_foundation/worker_lines.h"
#include "core/speech/json_reading.h"

namespace durira::speech {

namespace {

using media::json_number;
using media::json_string;

// The data must already be JSON text, since it is inserted as it stands; only the name is quoted
// here.
std::string tagged(std::string_view name, const std::string& data) {
  return "{" + json_string(name) + ":" + data + "}\n";
}
std::string bare(std::string_view name) { return json_string(name) + "\n"; }

std::string word_json(const TimedWord& w) {
  return "{\"text\":" + json_string(w.text) + ",\"start\":" + json_number(w.start) + ",\"end\":" + json_number(w.end) +
         "}";
}

std::string heard_json(const Heard& h) {
  std::string words = "[";
  // The comma goes before each item but the first, so an empty list comes out as [].
  for (size_t i = 0; i < h.words.size(); ++i) words += (i ? "," : "") + word_json(h.words[i]);
  return "{\"text\":" + json_string(h.text) + ",\"words\":" + words + "]}";
}

std::string spoke_json(const TakeFacts& t) {
  std::string guessed = "[";
  for (size_t i = 0; i < t.guessed.size(); ++i) guessed += (i ? "," : "") + json_string(t.guessed[i]);
  return "{\"seconds\":" + json_number(t.seconds) + ",\"guessed\":" + guessed + "]}";
}

// One overload for each alternative of SpeechSaid and VoiceSaid. The visitors in write_line choose
// by type, so a new alternative without an overload here does not compile.
std::string said_line(const Ready&) { return bare("ready"); }
std::string said_line(const Progress& p) { return media::progress_line_json(p.share) + "\n"; }
std::string said_line(const Failed& f) { return tagged("failed", json_string(f.text)); }
std::string said_line(const Heard& h) { return tagged("heard", heard_json(h)); }
std::string said_line(const TakeFacts& t) { return tagged("spoke", spoke_json(t)); }

// The variant's name and its data (null for a variant without data), or nothing when the value is
// not an externally tagged variant.
struct Tagged {
  std::string name;
  Json data;
};

std::optional<Tagged> read_tagged(std::string_view line) {
  // The line feed has to go first, since a carriage return is at the end only once it is removed.
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  auto value = read_json_value(line);
  if (!value) return std::nullopt;
  // A bare string gets null data, so "stop" and {"stop":null} look the same to the readers, which
  // then decide whether null is acceptable for that name.
  if (value->is_string()) return Tagged{value->get<std::string>(), nullptr};
  // Exactly one key is required, because with two it would be unclear which names the variant.
  if (value->is_object() && value->size() == 1) return Tagged{value->begin().key(), value->begin().value()};
  return std::nullopt;
}

bool is_unit(const Tagged& t) { return t.data.is_null(); }

std::optional<TimedWord> read_word(const Json& value) {
  // The order of the names matters: in the array form they give the positions, so ["a", 0.1, 0.3]
  // is text, start, end. The shape is checked before any field is fetched.
  RecordFields r(value, {"text", "start", "end"});
  if (r.shape_error()) return std::nullopt;
  auto text = r.text("text");
  auto start = r.number("start");
  auto end = r.number("end");
  if (!text || !start || !end) return std::nullopt;
  return TimedWord{*text, *start, *end};
}

std::optional<Heard> read_heard(const Json& value) {
  RecordFields r(value, {"text", "words"});
  if (r.shape_error()) return std::nullopt;
  auto text = r.text("text");
  const Json* words = r.get("words");
  if (!text || !words || !words->is_array()) return std::nullopt;
  Heard heard{*text, {}};
  for (const Json& w : *words) {
    auto word = read_word(w);
    // One unreadable word rejects the whole answer, so the words never silently lack one that was
    // sent.
    if (!word) return std::nullopt;
    heard.words.push_back(std::move(*word));
  }
  return heard;
}

std::optional<TakeFacts> read_spoke(const Json& value) {
  RecordFields r(value, {"seconds", "guessed"});
  if (r.shape_error()) return std::nullopt;
  auto seconds = r.number("seconds");
  const Json* guessed = r.get("guessed");
  if (!seconds || !guessed || !guessed->is_array()) return std::nullopt;
  TakeFacts facts{*seconds, {}};
  for (const Json& g : *guessed) {
    if (!g.is_string()) return std::nullopt;
    facts.guessed.push_back(g.get<std::string>());
  }
  return facts;
}

std::optional<Speak> read_speak(const Json& value) {
  // This order fixes the array form too: ["Hi", "af_bella", 1, "/t.wav"] is text, voice, speed,
  // to. All four fields are required, so the default speed in Speak is not used for a line without
  // one.
  RecordFields r(value, {"text", "voice", "speed", "to"});
  if (r.shape_error()) return std::nullopt;
  auto text = r.text("text");
  auto voice = r.text("voice");
  auto speed = r.number("speed");
  auto to = r.text("to");
  if (!text || !voice || !speed || !to) return std::nullopt;
  return Speak{*text, *voice, *speed, *to};
}

// The forms both answer types share: ready, progress and failed.
template <class Said>
std::optional<Said> read_shared_said(const Tagged& t) {
  // "ready" must come without data, while the other two need data of the right type. A name that
  // matches none of these ends as nothing, which is how an answer of the other worker is refused.
  if (t.name == "ready" && is_unit(t)) return Ready{};
  if (t.name == "progress" && t.data.is_number()) return Progress{t.data.get<double>()};
  if (t.name == "failed" && t.data.is_string()) return Failed{t.data.get<std::string>()};
  return std::nullopt;
}

}  // namespace

Result<std::string> write_line(const SpeechAsked& asked) {
  if (std::holds_alternative<Stop>(asked)) return bare("stop");
  const auto& path = std::get<Recognise>(asked).path;
  // JSON text has to be valid Unicode, and a path altered to fit would name a different file, so
  // the request fails before anything is written.
  if (!utf8::is_valid(path)) return fail(std::string(kInvalidPathText));
  return tagged("recognise", json_string(path));
}

std::string write_line(const SpeechSaid& said) {
  return std::visit([](const auto& s) { return said_line(s); }, said);
}

Result<std::string> write_line(const VoiceAsked& asked) {
  if (std::holds_alternative<Stop>(asked)) return bare("stop");
  const auto& s = std::get<Speak>(asked);
  // Only the output path is checked here; the text and voice go straight to json_string.
  if (!utf8::is_valid(s.to)) return fail(std::string(kInvalidPathText));
  return tagged("speak", "{\"text\":" + json_string(s.text) + ",\"voice\":" + json_string(s.voice) +
                             ",\"speed\":" + json_number(s.speed) + ",\"to\":" + json_string(s.to) + "}");
}

std::string write_line(const VoiceSaid& said) {
  return std::visit([](const auto& s) { return said_line(s); }, said);
}

std::optional<SpeechAsked> read_speech_asked(std::string_view line) {
  auto t = read_tagged(line);
  if (!t) return std::nullopt;
  if (t->name == "stop" && is_unit(*t)) return Stop{};
  if (t->name == "recognise" && t->data.is_string()) return Recognise{t->data.get<std::string>()};
  return std::nullopt;
}

std::optional<SpeechSaid> read_speech_said(std::string_view line) {
  auto t = read_tagged(line);
  if (!t) return std::nullopt;
  if (t->name == "heard") {
    // Null data means that the name came without a record, so it is refused before the fields are
    // looked at.
    if (t->data.is_null()) return std::nullopt;
    if (auto h = read_heard(t->data)) return *h;
    return std::nullopt;
  }
  return read_shared_said<SpeechSaid>(*t);
}

std::optional<VoiceAsked> read_voice_asked(std::string_view line) {
  auto t = read_tagged(line);
  if (!t) return std::nullopt;
  if (t->name == "stop" && is_unit(*t)) return Stop{};
  if (t->name == "speak" && !t->data.is_null()) {
    // A record that cannot be read falls through to the final return, just like an unknown name.
    if (auto s = read_speak(t->data)) return *s;
  }
  return std::nullopt;
}

std::optional<VoiceSaid> read_voice_said(std::string_view line) {
  auto t = read_tagged(line);
  if (!t) return std::nullopt;
  if (t->name == "spoke") {
    if (t->data.is_null()) return std::nullopt;
    if (auto s = read_spoke(t->data)) return *s;
    return std::nullopt;
  }
  return read_shared_said<VoiceSaid>(*t);
}

}  // namespace durira::speech
