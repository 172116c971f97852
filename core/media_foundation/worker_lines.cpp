/*
 * Turns worker records into single-line JSON and back. Writing goes from a visitor over the
 * variant to one function per record, which builds its object field by field and wraps it under
 * the variant's name. Reading parses the line, refuses repeated keys and anything but a single-key
 * object, then picks the record reader by that key. The record readers look fields up by name
 * through a shared helper and give nothing as soon as one field is missing or of the wrong type,
 * so no half-filled record is returned. Field names and their order appear in both halves and must
 * stay in step.
 */
#include "core/media_foundation/worker_lines.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

namespace durira::media {

namespace {

using nlohmann::json;

void append_exponent(std::string& out, int exponent) {
  out += 'e';
  out += std::to_string(exponent);
}

}  // namespace

// Takes the shortest digits that read back as the same double and places the decimal point itself,
// since to_chars alone would give forms such as 1e+00. With 12.5, to_chars gives 1.25e+01, so
// digits is 125, exp10 is 1, k is -1 and kk is 2, and the result is 12.5.
std::string json_number(double value) {
  // JSON has no spelling for NaN or infinity, so both become null.
  if (!std::isfinite(value)) return "null";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  char buf[64];
  // Shortest round-trip digits in scientific form: d[.ddd]e±xx.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, end - buf);
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  // atoi copes with the sign and leading zero of exponents such as +01 or -07. The copy into a
  // string gives it the terminating null that a string_view lacks.
  int exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());
  int length = static_cast<int>(digits.size());
  int k = exp10 - (length - 1);  // value = digits × 10^k
  int kk = length + k;           // 10^(kk-1) <= value < 10^kk
  // Whole values below 10^16 are padded with zeros: 1e15 has k 15 and kk 16, giving a 1, fifteen
  // zeros and .0. The .0 keeps the number a float in the text.
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(kk - length, '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, kk);
    out += '.';
    out += digits.substr(kk);
  } else if (kk > -5 && kk <= 0) {
    // Small values get -kk zeros after the point: 0.00001 has kk -4, so four zeros precede the 1.
    // At 0.000001 kk is -5 and the exponent form takes over.
    out += "0.";
    out.append(-kk, '0');
    out += digits;
  } else if (length == 1) {
    // A lone digit takes no point, as in 1e16, where kk is 17 and the exponent kk - 1 is 16.
    out += digits;
    append_exponent(out, kk - 1);
  } else {
    out += digits[0];
    out += '.';
    out += digits.substr(1);
    append_exponent(out, kk - 1);
  }
  return out;
}

std::string json_string(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  // Reading bytes as unsigned matters: as signed chars, the bytes of a multi-byte UTF-8 character
  // could be negative and pass the test for control characters.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

namespace {

// Builds one record's object with its fields in the order they are added.
class ObjectWriter {
 public:
  // Inserts json_value as it stands, so text must go through json_string first. The other
  // overloads turn their value into JSON and end here.
  ObjectWriter& field(std::string_view name, const std::string& json_value) {
    out_ += first_ ? "" : ",";
    first_ = false;
    out_ += json_string(name);
    out_ += ':';
    out_ += json_value;
    return *this;
  }
  // Callers widen 32-bit fields to uint64_t themselves, because a uint32_t would convert equally
  // well to uint64_t, double or bool and the call would be ambiguous.
  ObjectWriter& field(std::string_view name, uint64_t v) { return field(name, std::to_string(v)); }
  ObjectWriter& field(std::string_view name, double v) { return field(name, json_number(v)); }
  // The explicit std::string is needed: a plain character pointer converts to bool before it
  // converts to std::string, so this overload would call itself without end.
  ObjectWriter& field(std::string_view name, bool v) { return field(name, std::string(v ? "true" : "false")); }
  ObjectWriter& field(std::string_view name, std::optional<double> v) {
    return field(name, v ? json_number(*v) : std::string("null"));
  }
  std::string done() { return out_ + "}"; }

 private:
  std::string out_ = "{";
  bool first_ = true;
};

// Expects data to be finished JSON. For example, progress and 1.0 give {"progress":1.0}.
std::string tagged(std::string_view variant, const std::string& data) {
  return "{" + json_string(variant) + ":" + data + "}";
}

std::string video_json(const NativeVideo& v) {
  return ObjectWriter()
      .field("codec", json_string(v.codec))
      .field("width", uint64_t{v.width})
      .field("height", uint64_t{v.height})
      .field("fps", v.fps)
      .field("interlaced", v.interlaced)
      .field("decodable", v.decodable)
      .done();
}

std::string audio_json(const NativeAudio& a) {
  return ObjectWriter()
      .field("codec", json_string(a.codec))
      .field("channels", uint64_t{a.channels})
      .field("sampleRate", uint64_t{a.sampleRate})
      .field("decodable", a.decodable)
      .done();
}

}  // namespace

std::string progress_line_json(double share) { return tagged("progress", json_number(share)); }

// Absent parts are written as null so that the three keys are present in each probe; read_probe
// accepts null and a missing key alike.
std::string native_probe_json(const NativeProbe& p) {
  return ObjectWriter()
      .field("durationSeconds", p.durationSeconds)
      .field("video", p.video ? video_json(*p.video) : std::string("null"))
      .field("audio", p.audio ? audio_json(*p.audio) : std::string("null"))
      .done();
}

std::string converted_json(const Converted& c) {
  return ObjectWriter()
      .field("width", uint64_t{c.width})
      .field("height", uint64_t{c.height})
      .field("durationSeconds", c.durationSeconds)
      .field("videoFrames", c.videoFrames)
      .field("audioSeconds", c.audioSeconds)
      .field("hardware", c.hardware)
      .done();
}

std::string worker_line_json(const MediaWorkerLine& line) {
  // std::visit needs an overload for each alternative, so a new variant without one here fails to
  // compile.
  struct Visitor {
    std::string operator()(const ProgressLine& p) { return progress_line_json(p.share); }
    std::string operator()(const NativeProbe& p) { return tagged("probe", native_probe_json(p)); }
    std::string operator()(const Converted& c) { return tagged("done", converted_json(c)); }
    std::string operator()(const FailedLine& f) { return tagged("failed", json_string(f.text)); }
  };
  return std::visit(Visitor{}, line);
}

namespace {

// A record read from an object (fields in any order, unknown keys skipped) or from an array of its
// field values in the declared order.
class RecordReader {
 public:
  // Keeps only a reference to value, so the parsed JSON must outlive the reader. The order of
  // fields is what gives array elements their meaning.
  RecordReader(const json& value, std::vector<std::string_view> fields) : value_(value), fields_(std::move(fields)) {}

  // Must hold before get is used: for an array, the equal length is what keeps get's index in
  // range. Extra keys in an object do not matter here.
  bool shape_ok() const {
    if (value_.is_object()) return true;
    return value_.is_array() && value_.size() == fields_.size();
  }

  // The field's value, or nullptr when it is absent.
  const json* get(std::string_view name) const {
    if (value_.is_array()) {
      for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == name) return &value_[i];
      return nullptr;
    }
    auto it = value_.find(std::string(name));
    return it == value_.end() ? nullptr : &*it;
  }

 private:
  const json& value_;
  std::vector<std::string_view> fields_;
};

template <class T>
bool read_unsigned(const json* v, T& out) {
  // The parser marks a number as unsigned only when it is whole and has no minus sign, so -2, 2.5
  // and 2.0 are all refused.
  if (!v || !v->is_number_unsigned()) return false;
  auto n = v->get<uint64_t>();
  // Refuses a value too large for the field instead of letting the cast wrap it: 4294967296 would
  // become 0 in a uint32_t.
  if (n > std::numeric_limits<T>::max()) return false;
  out = static_cast<T>(n);
  return true;
}

bool read_float(const json* v, double& out) {
  // Whole numbers count too, so 1 reads as 1.0. Null does not, so a required float written from
  // NaN cannot be read back.
  if (!v || !v->is_number()) return false;
  out = v->get<double>();
  return true;
}

// Absent or null reads as none.
bool read_optional_float(const json* v, std::optional<double>& out) {
  if (!v || v->is_null()) {
    out.reset();
    return true;
  }
  double d;
  if (!read_float(v, d)) return false;
  out = d;
  return true;
}

bool read_bool(const json* v, bool& out) {
  if (!v || !v->is_boolean()) return false;
  out = v->get<bool>();
  return true;
}

bool read_text(const json* v, std::string& out) {
  if (!v || !v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

std::optional<NativeVideo> read_video(const json& value) {
  RecordReader r(value, {"codec", "width", "height", "fps", "interlaced", "decodable"});
  NativeVideo v;
  // shape_ok comes first because the lookups rely on it, and the chain stops at the first field
  // that fails. Only fps may be missing or null.
  if (r.shape_ok() && read_text(r.get("codec"), v.codec) && read_unsigned(r.get("width"), v.width) &&
      read_unsigned(r.get("height"), v.height) && read_optional_float(r.get("fps"), v.fps) &&
      read_bool(r.get("interlaced"), v.interlaced) && read_bool(r.get("decodable"), v.decodable))
    return v;
  return std::nullopt;
}

std::optional<NativeAudio> read_audio(const json& value) {
  RecordReader r(value, {"codec", "channels", "sampleRate", "decodable"});
  NativeAudio a;
  if (r.shape_ok() && read_text(r.get("codec"), a.codec) && read_unsigned(r.get("channels"), a.channels) &&
      read_unsigned(r.get("sampleRate"), a.sampleRate) && read_bool(r.get("decodable"), a.decodable))
    return a;
  return std::nullopt;
}

std::optional<NativeProbe> read_probe(const json& value) {
  RecordReader r(value, {"durationSeconds", "video", "audio"});
  NativeProbe p;
  if (!r.shape_ok() || !read_optional_float(r.get("durationSeconds"), p.durationSeconds)) return std::nullopt;
  // A missing or null video leaves the optional empty, but one that is present and malformed fails
  // the whole probe rather than passing as a file without video.
  if (const json* v = r.get("video"); v && !v->is_null()) {
    p.video = read_video(*v);
    if (!p.video) return std::nullopt;
  }
  if (const json* a = r.get("audio"); a && !a->is_null()) {
    p.audio = read_audio(*a);
    if (!p.audio) return std::nullopt;
  }
  return p;
}

std::optional<Converted> read_converted(const json& value) {
  RecordReader r(value, {"width", "height", "durationSeconds", "videoFrames", "audioSeconds", "hardware"});
  Converted c;
  // All six fields are required, and null is not accepted for either duration.
  if (r.shape_ok() && read_unsigned(r.get("width"), c.width) && read_unsigned(r.get("height"), c.height) &&
      read_float(r.get("durationSeconds"), c.durationSeconds) && read_unsigned(r.get("videoFrames"), c.videoFrames) &&
      read_float(r.get("audioSeconds"), c.audioSeconds) && read_bool(r.get("hardware"), c.hardware))
    return c;
  return std::nullopt;
}

}  // namespace

std::optional<MediaWorkerLine> read_worker_line(std::string_view line) {
  // The parser keeps the last of repeated keys, so repeats are caught while parsing.
  std::vector<std::set<std::string>> open_objects;
  bool repeated = false;
  // Keeps one set of keys per open object, so codec may occur in both video and audio while a
  // second codec within video counts as a repeat.
  auto watch = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == json::parse_event_t::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == json::parse_event_t::key && !open_objects.empty()) {
      if (!open_objects.back().insert(parsed.get<std::string>()).second) repeated = true;
    }
    // Returning false would make the parser drop the value, so a repeat is only noted and judged
    // after the parse.
    return true;
  };
  // Without exceptions, malformed text or anything but whitespace after the value gives a
  // discarded result, which the next check turns into nothing.
  json value = json::parse(line.begin(), line.end(), watch, /*allow_exceptions=*/false);
  // The size test alone would miss two progress keys, since the parser merges them into one entry.
  // Exactly one entry also makes begin() below valid.
  if (value.is_discarded() || repeated || !value.is_object() || value.size() != 1) return std::nullopt;
  auto first = value.begin();
  const std::string& key = first.key();
  const json& data = first.value();
  if (key == "progress") {
    // Accepts whole numbers as well as floats, but not the null that a NaN share is written as.
    if (!data.is_number()) return std::nullopt;
    return ProgressLine{data.get<double>()};
  }
  if (key == "probe") {
    if (auto p = read_probe(data)) return *p;
    return std::nullopt;
  }
  if (key == "done") {
    if (auto c = read_converted(data)) return *c;
    return std::nullopt;
  }
  if (key == "failed") {
    if (!data.is_string()) return std::nullopt;
    return FailedLine{data.get<std::string>()};
  }
  return std::nullopt;
}

}  // namespace durira::media
