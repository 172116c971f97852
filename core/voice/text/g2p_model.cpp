/*
 * Loads a letter-to-sound network from a NumPy .npz checkpoint and uses it to spell unknown words
 * as phones. Loading walks the zip directory, reads each entry as a float32 array, picks twelve
 * arrays by name and checks that their shapes fit together. The spelling code relies on those
 * checks and indexes the weights without testing again. To spell a word, an encoder GRU reads its
 * letters into one state vector, and a decoder GRU starts from that state and picks a phone per
 * step, feeding each choice back in.
 */
#include "core/voice/text/g2p_model.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "core/base/utf8.h"
#include "core/voice/text/number_words.h"

namespace durira::voice {
namespace {

// The order is part of the checkpoint's format: entry i is the decoder's output i + 4, so output 4
// is "AA0" and output 73 is "ZH".
constexpr std::array<std::string_view, 70> kPhones = {
    "AA0", "AA1", "AA2", "AE0", "AE1", "AE2", "AH0", "AH1", "AH2", "AO0", "AO1", "AO2", "AW0", "AW1",
    "AW2", "AY0", "AY1", "AY2", "B",   "CH",  "D",   "DH",  "EH0", "EH1", "EH2", "ER0", "ER1", "ER2",
    "EY0", "EY1", "EY2", "F",   "G",   "HH",  "IH0", "IH1", "IH2", "IY0", "IY1", "IY2", "JH",  "K",
    "L",   "M",   "N",   "NG",  "OW0", "OW1", "OW2", "OY0", "OY1", "OY2", "P",   "R",   "S",   "SH",
    "T",   "TH",  "UH0", "UH1", "UH2", "UW",  "UW0", "UW1", "UW2", "V",   "W",   "Y",   "Z",   "ZH"};

// The 26 letters follow three special rows, so 'a' is row 3 and 'z' is row 28.
constexpr size_t kLetterRows = 29;
// The 70 phones above follow four special ids.
constexpr size_t kPhoneRows = 74;
// Bounds the decoder, which might otherwise not reach its stop id.
constexpr size_t kMaxPhones = 20;

const std::string kCutShort = "the checkpoint is cut short";

// Neither reader checks bounds, so callers test the range first. Putting the bytes together by
// hand reads little-endian values at any alignment on any host.
uint32_t u16_at(std::span<const uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t u32_at(std::span<const uint8_t> b, size_t at) {
  // The top byte is widened to unsigned first; shifted as an `int` it could run into the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Whether `length` bytes from `at` lie within `size`, without overflow.
bool within(size_t size, uint64_t at, uint64_t length) { return at <= size && length <= size - at; }

std::string entry_text(std::span<const uint8_t> bytes) {
  return utf8::repair(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string_view trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The data is a view into the checkpoint's bytes, which must outlive the entry.
struct Entry {
  std::string name;
  std::span<const uint8_t> data;
};

// Finds the end record from the back, then follows the central directory to each entry's data.
// Offsets and lengths come from the file, so they are tested with `within` before the bytes they
// point to are read.
Result<std::vector<Entry>> read_zip_entries(std::span<const uint8_t> bytes) {
  const size_t size = bytes.size();
  // 22 bytes is the size of an end record without a comment.
  if (size < 22) return fail("the checkpoint is not a zip");
  std::optional<size_t> record;
  // The end record may be followed by a comment of up to 65535 bytes, and 65535 + 22 is 65557. For
  // a file of 100000 bytes the search runs from 99978 down to 34443.
  size_t lowest = size > 65557 ? size - 65557 : 0;
  for (size_t at = size - 22;; --at) {
    if (u32_at(bytes, at) == 0x06054b50) {
      record = at;
      break;
    }
    // Leaves before the decrement, which would wrap around when `lowest` is 0.
    if (at == lowest) break;
  }
  if (!record) return fail("the checkpoint is not a zip");
  const uint32_t count = u16_at(bytes, *record + 10);
  // Held in 64 bits so that adding lengths to a 32-bit offset cannot wrap.
  uint64_t at = u32_at(bytes, *record + 16);
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    // The signature is tested before the full 46-byte header, so a wrong place in the file and a
    // truncated one give different errors.
    if (!within(size, at, 4) || u32_at(bytes, at) != 0x02014b50) return fail("the checkpoint's directory is broken");
    if (!within(size, at, 46)) return fail(kCutShort);
    const uint32_t method = u16_at(bytes, at + 10);
    const uint32_t compressed = u32_at(bytes, at + 20), uncompressed = u32_at(bytes, at + 24);
    const uint32_t name_length = u16_at(bytes, at + 28), extra = u16_at(bytes, at + 30),
                   comment = u16_at(bytes, at + 32);
    const uint64_t local = u32_at(bytes, at + 42);
    if (!within(size, at + 46, name_length)) return fail("the checkpoint's directory is cut short");
    std::string name = entry_text(bytes.subspan(at + 46, name_length));
    // Entries are used in place as views, so their data has to be stored uncompressed.
    if (method != 0 || compressed != uncompressed) return fail("the checkpoint's " + name + " is compressed");
    if (!within(size, local, 4) || u32_at(bytes, local) != 0x04034b50) {
      return fail("the checkpoint's " + name + " is not where it says");
    }
    if (!within(size, local, 30)) return fail(kCutShort);
    // The name and extra lengths are read again from the local header, because its extra field may
    // differ in length from the one in the directory.
    const uint64_t data = local + 30 + u16_at(bytes, local + 26) + u16_at(bytes, local + 28);
    if (!within(size, data, uncompressed)) return fail("the checkpoint's " + name + " is cut short");
    entries.push_back({std::move(name), bytes.subspan(data, uncompressed)});
    at += 46ull + name_length + extra + comment;
  }
  return entries;
}

// The caller must have checked that the array has two dimensions.
Matrix matrix_of(NpyArray&& array) {
  Matrix m;
  m.rows = array.shape[0];
  m.columns = array.shape[1];
  m.values = std::move(array.values);
  return m;
}

}  // namespace

// Takes ids 4 to 73; a smaller one would wrap around and read outside the table.
std::string_view g2p_phone(size_t id) { return kPhones[id - 4]; }

// Reads the prefix, the text header and the values in that order, and accepts an array only when
// its values fill its shape exactly. The errors say "it" or "its" because the caller puts the
// entry's name in front.
Result<NpyArray> read_npy_array(std::span<const uint8_t> entry) {
  static constexpr uint8_t kMagic[] = {0x93, 'N', 'U', 'M', 'P', 'Y'};
  if (entry.size() < 6 || std::memcmp(entry.data(), kMagic, 6) != 0) return fail("it is not a .npy array");
  if (entry.size() < 7 || entry[6] < 1 || entry[6] > 3) return fail("its .npy version is unknown");
  const bool v1 = entry[6] == 1;
  // Version 1 stores the header length in two bytes, versions 2 and 3 in four, so the header text
  // starts at byte 10 or 12.
  const size_t field_end = v1 ? 10 : 12;
  if (entry.size() < field_end) return fail(kCutShort);
  const uint64_t header_length = v1 ? u16_at(entry, 8) : u32_at(entry, 8);
  if (!within(entry.size(), field_end, header_length)) return fail("its header is cut short");
  const std::string header = entry_text(entry.subspan(field_end, header_length));
  // The header is a Python dictionary in text form, matched literally with the spacing NumPy
  // writes.
  if (header.find("'descr': '<f4'") == std::string::npos ||
      header.find("'fortran_order': False") == std::string::npos) {
    return fail("it is not float32 in C order: " + std::string(trim(header)));
  }
  const size_t shape_at = header.find("'shape': (");
  if (shape_at == std::string::npos) return fail("its shape is missing");
  // Ten is the length of the searched text, so the view starts just after the bracket.
  std::string_view shape_text = std::string_view(header).substr(shape_at + 10);
  shape_text = shape_text.substr(0, shape_text.find(')'));
  NpyArray array;
  uint64_t count = 1;
  bool overflow = false;
  while (true) {
    size_t comma = shape_text.find(',');
    std::string_view piece = trim(shape_text.substr(0, comma));
    // Empty pieces are skipped because a vector's shape has a trailing comma: "74," gives the one
    // dimension 74. Empty brackets give no dimensions and a count of 1.
    if (!piece.empty()) {
      std::optional<uint64_t> n = parse_whole(piece);
      if (!n) return fail("its shape is not numbers");
      array.shape.push_back(*n);
      // The product is tested by division before it is made; a dimension of zero is left out of
      // the test to avoid dividing by it.
      if (*n != 0 && count > UINT64_MAX / *n) overflow = true;
      count *= *n;
    }
    if (comma == std::string_view::npos) break;
    shape_text.remove_prefix(comma + 1);
  }
  const size_t values_at = field_end + header_length;
  const uint64_t value_bytes = entry.size() - values_at;
  // This comes before the resize, so the memory requested is bounded by the bytes really present.
  // The division by 4 keeps `count * 4` from wrapping.
  if (overflow || count > UINT64_MAX / 4 || value_bytes != count * 4) return fail("its values do not fill its shape");
  array.values.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // Going through an integer and `memcpy` avoids reading a float from an unaligned address.
    uint32_t bits = u32_at(entry, values_at + 4 * i);
    std::memcpy(&array.values[i], &bits, 4);
  }
  return array;
}

Result<G2pModel> load_g2p_checkpoint(std::span<const uint8_t> bytes) {
  Result<std::vector<Entry>> entries = read_zip_entries(bytes);
  if (!entries) return fail(std::move(entries).error());
  std::map<std::string, NpyArray, std::less<>> arrays;
  for (Entry& entry : *entries) {
    Result<NpyArray> array = read_npy_array(entry.data);
    if (!array) return fail("the checkpoint's " + entry.name + ": " + array.error());
    std::string key = entry.name;
    while (key.ends_with(".npy")) key.resize(key.size() - 4);
    // When two entries share a name, the later one replaces the earlier.
    arrays.insert_or_assign(std::move(key), std::move(array).value());
  }
  // The order matters: the indexes into `taken` below follow it.
  static constexpr std::array<std::string_view, 12> kNames = {"enc_emb",  "enc_w_ih", "enc_w_hh", "enc_b_ih",
                                                              "enc_b_hh", "dec_emb",  "dec_w_ih", "dec_w_hh",
                                                              "dec_b_ih", "dec_b_hh", "fc_w",     "fc_b"};
  std::array<NpyArray, 12> taken;
  for (size_t i = 0; i < kNames.size(); ++i) {
    auto found = arrays.find(kNames[i]);
    if (found == arrays.end()) return fail("the checkpoint has no " + std::string(kNames[i]));
    // The other bias names contain "_b_", but "fc_b" ends there and has to be named separately.
    // The dimension checks that follow are what lets `matrix_of` read two shape values.
    bool bias = kNames[i].find("_b_") != std::string_view::npos || kNames[i] == "fc_b";
    if (bias && found->second.shape.size() != 1) return fail("a bias is not a vector");
    if (!bias && found->second.shape.size() != 2) return fail("a weight is not a matrix");
    taken[i] = std::move(found->second);
  }
  G2pModel model;
  model.enc_emb = matrix_of(std::move(taken[0]));
  model.encoder = {matrix_of(std::move(taken[1])), matrix_of(std::move(taken[2])), std::move(taken[3].values),
                   std::move(taken[4].values)};
  model.dec_emb = matrix_of(std::move(taken[5]));
  model.decoder = {matrix_of(std::move(taken[6])), matrix_of(std::move(taken[7])), std::move(taken[8].values),
                   std::move(taken[9].values)};
  model.fc_w = matrix_of(std::move(taken[10]));
  model.fc_b = std::move(taken[11].values);

  // The hidden width is read from the encoder, and the other shapes are measured against it.
  const size_t h = model.encoder.w_hh.columns;
  const GruLayer& enc = model.encoder;
  const GruLayer& dec = model.decoder;
  bool fits = model.enc_emb.rows == kLetterRows && model.dec_emb.rows == kPhoneRows && model.fc_w.rows == kPhoneRows &&
              model.fc_b.size() == kPhoneRows;
  for (const GruLayer* layer : {&enc, &dec}) {
    // A GRU layer stacks three blocks of h rows: reset gate, update gate and candidate. With h =
    // 256 each weight has 768 rows.
    fits = fits && layer->w_ih.rows == 3 * h && layer->w_hh.rows == 3 * h && layer->b_ih.size() == 3 * h &&
           layer->b_hh.size() == 3 * h;
  }
  // The decoder starts from the encoder's state, so both need the same width; the input weights
  // must match the width of their embeddings.
  fits = fits && dec.w_hh.columns == h && model.fc_w.columns == h && enc.w_ih.columns == model.enc_emb.columns &&
         dec.w_ih.columns == model.dec_emb.columns;
  if (!fits) return fail("the checkpoint's weights do not fit together");
  return model;
}

// Computes w * x + b, summing in double and rounding to float once per row. `b` needs at least as
// many values as `w` has rows.
std::vector<float> matrix_vector(const Matrix& w, std::span<const float> x, std::span<const float> b) {
  std::vector<float> out(w.rows);
  const size_t k_end = std::min(w.columns, x.size());
  // Four rows at a time, each summed in its own order: the same result as one row after another, without waiting
  // on one chain of additions.
  size_t j = 0;
  for (; j + 4 <= w.rows; j += 4) {
    const float *r0 = w.row(j), *r1 = w.row(j + 1), *r2 = w.row(j + 2), *r3 = w.row(j + 3);
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (size_t k = 0; k < k_end; ++k) {
      const double xk = x[k];
      s0 += xk * static_cast<double>(r0[k]);
      s1 += xk * static_cast<double>(r1[k]);
      s2 += xk * static_cast<double>(r2[k]);
      s3 += xk * static_cast<double>(r3[k]);
    }
    out[j] = static_cast<float>(s0 + static_cast<double>(b[j]));
    out[j + 1] = static_cast<float>(s1 + static_cast<double>(b[j + 1]));
    out[j + 2] = static_cast<float>(s2 + static_cast<double>(b[j + 2]));
    out[j + 3] = static_cast<float>(s3 + static_cast<double>(b[j + 3]));
  }
  // Takes the rows left over from the groups of four: of 74 rows, 72 are done above and 2 here.
  for (; j < w.rows; ++j) {
    const float* row = w.row(j);
    double sum = 0;
    for (size_t k = 0; k < k_end; ++k) sum += static_cast<double>(x[k]) * static_cast<double>(row[k]);
    out[j] = static_cast<float>(sum + static_cast<double>(b[j]));
  }
  return out;
}

// Returns a new state and leaves `h` untouched, so a caller may assign the result to the vector it
// passed in.
std::vector<float> gru_step(const GruLayer& layer, std::span<const float> x, std::span<const float> h) {
  const size_t n = layer.w_hh.columns;
  std::vector<float> gi = matrix_vector(layer.w_ih, x, layer.b_ih);
  std::vector<float> gh = matrix_vector(layer.w_hh, h, layer.b_hh);
  std::vector<float> next(n);
  for (size_t k = 0; k < n; ++k) {
    float r = 1.0f / (std::exp(-(gi[k] + gh[k])) + 1.0f);
    float z = 1.0f / (std::exp(-(gi[n + k] + gh[n + k])) + 1.0f);
    // The reset gate scales the recurrent product after its bias was added, not the state before
    // the multiplication. The weights depend on this form of the GRU.
    float candidate = std::tanh(r * gh[2 * n + k] + gi[2 * n + k]);
    // An update gate near 1 keeps the old state, and one near 0 takes the candidate.
    next[k] = z * h[k] + (1.0f - z) * candidate;
  }
  return next;
}

// Expects lowercase letters; another character, capitals included, is encoded as id 1. Returns at
// most 20 phones, and possibly none.
std::vector<std::string> g2p_spell(const G2pModel& model, std::string_view letters) {
  const size_t columns = model.enc_emb.columns;
  std::vector<float> h(model.hidden(), 0.0f);
  auto encode = [&](size_t id) {
    h = gru_step(model.encoder, std::span<const float>(model.enc_emb.row(id), columns), h);
  };
  // "cat" becomes the ids 5, 3 and 22.
  for (char c : letters) encode(c >= 'a' && c <= 'z' ? static_cast<size_t>(c - 'a') + 3 : 1);
  // Id 2 closes the word for the encoder; it is fed even when there are no letters.
  encode(2);
  std::vector<std::string> phones;
  // The decoder starts from id 2 in its own table, with the encoder's last state still in `h`.
  size_t m = 2;
  for (size_t step = 0; step < kMaxPhones; ++step) {
    h = gru_step(model.decoder, std::span<const float>(model.dec_emb.row(m), model.dec_emb.columns), h);
    std::vector<float> logits = matrix_vector(model.fc_w, h, model.fc_b);
    size_t best = 0;
    std::optional<float> best_value;
    for (size_t i = 0; i < logits.size(); ++i) {
      // NaN is skipped because comparisons with it would be false and it could block later values.
      // Ties keep the lower id. If nothing is a number, the choice stays 0, which neither stops
      // the loop nor adds a phone.
      if (std::isnan(logits[i])) continue;
      if (!best_value || logits[i] > *best_value) {
        best = i;
        best_value = logits[i];
      }
    }
    m = best;
    // Id 3 is the stop sign. Ids 0 to 2 add no phone, but they still become the next step's input.
    if (m == 3) break;
    if (m >= 4) phones.emplace_back(g2p_phone(m));
  }
  return phones;
}

}  // namespace durira::voice
