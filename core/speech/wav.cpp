/*
 * Converts between mono 16-bit PCM WAV bytes and float samples, entirely in memory. Reading walks
 * the chunks after the 12-byte RIFF header, remembers the format and decodes the first data chunk
 * it reaches, so the format has to come before the sound. Writing emits a 44-byte header followed
 * by the samples. Both directions handle numbers byte by byte in little-endian order, so the byte
 * order of the host does not matter.
 */
#include "core/speech/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace durira::speech {

namespace {

// The caller must make sure that at + 1 lies inside the bytes. Going through uint8_t keeps bytes
// of 0x80 and above from being sign-extended; the bytes 34 12 (hex) give 0x1234.
uint16_t u16_at(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t u32_at(std::string_view b, size_t at) {
  return u16_at(b, at) | static_cast<uint32_t>(u16_at(b, at + 2)) << 16;
}

void put_u16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void put_u32(std::string& out, uint32_t v) {
  put_u16(out, static_cast<uint16_t>(v & 0xFFFF));
  put_u16(out, static_cast<uint16_t>(v >> 16));
}

struct Format {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
};

}  // namespace

Result<WavSound> wav_read_mono16(std::string_view b) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return fail("it is not a WAV file");
  if (b.size() < 20) return fail("it has no sound in it");
  std::optional<Format> format;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    std::string_view id = b.substr(at, 4);
    uint64_t size = u32_at(b, at + 4);
    size_t body = at + 8;
    if (id == "fmt ") {
      if (body + 16 > b.size()) return fail("its format is cut short");
      format = Format{u16_at(b, body), u16_at(b, body + 2), u32_at(b, body + 4), u16_at(b, body + 14)};
    } else if (id == "data") {
      if (!format) return fail("its sound comes before its format");
      if (format->tag != 1 || format->bits != 16)
        return fail("its sound is not 16-bit PCM (format " + std::to_string(format->tag) + ", " +
                    std::to_string(format->bits) + " bits)");
      if (format->channels != 1) return fail("it has " + std::to_string(format->channels) + " channels, not one");
      if (format->rate == 0) return fail("its sample rate is 0");
      // A size larger than the bytes present is cut to what is there, and an odd last byte is
      // dropped: a claimed 1000 with 7 bytes left gives 6 bytes, so 3 samples.
      uint64_t length = std::min<uint64_t>(size, b.size() - body) & ~uint64_t{1};
      WavSound sound{std::vector<float>(length / 2), format->rate};
      for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<float>(static_cast<int16_t>(u16_at(b, body + 2 * i))) / 32768.0f;
      return sound;
    }
    // Chunks are padded to an even length, so a size of 3 moves on by 4 bytes. The sum is 64-bit
    // so that a huge size cannot wrap round to an earlier position.
    uint64_t next = body + size + (size & 1);
    if (next > b.size()) break;
    at = static_cast<size_t>(next);
  }
  return fail("it has no sound in it");
}

std::string wav_write_mono16(const std::vector<float>& samples, uint32_t sample_rate) {
  uint64_t bytes = 2 * static_cast<uint64_t>(samples.size());
  uint32_t data_size = samples.size() < (uint64_t{1} << 31) ? static_cast<uint32_t>(bytes) : 4294967259u;
  std::string out;
  out.reserve(44 + bytes);
  out += "RIFF";
  put_u32(out, data_size + 36);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, 1);
  put_u32(out, sample_rate);
  put_u32(out, sample_rate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  out += "data";
  put_u32(out, data_size);
  for (float s : samples) {
    // Scaling by 32767 keeps 1.0 inside int16_t, whose largest value that is; -1.0 becomes -32767.
    double v = std::round(std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0);
    // Converting NaN to an integer is undefined, so such a sample is written as silence.
    if (std::isnan(v)) v = 0;
    put_u16(out, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0))));
  }
  return out;
}

}  // namespace durira::speech
