/*
 * Checks that a checkpoint of float32 arrays in a ZIP archive loads into a model, and that the
 * model spells words as phones. Small helpers write .npy arrays and whole archives byte by byte,
 * so a test can damage one field and compare the exact error sentence. Fixture files supply a
 * model with random weights and the results expected from it. The tests cover the path from single
 * arrays through the archive to the GRU steps and the decoding loop.
 */
#include "core/voice/text/g2p_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace durira::voice {
namespace {

using Bytes = std::vector<uint8_t>;

// A missing fixture records a failure and yields no bytes; the test goes on with an empty vector.
Bytes fixture(const std::string& name) {
  std::ifstream in(std::string(DURIRA_VOICE_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian, as both .npy and ZIP require: 0x1234 is stored as 0x34, 0x12. put32 writes its
// low half first for the same reason.
void put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Writes the magic, the version, the header length and the header, then value_bytes zero bytes.
// The length takes two bytes in version 1 and four in later versions. The byte count is
// independent of the shape in the header, so the two can be made to disagree.
Bytes npy(const std::string& header, size_t value_bytes, uint8_t version = 1) {
  Bytes b = {0x93, 'N', 'U', 'M', 'P', 'Y', version, 0};
  if (version == 1) {
    put16(b, static_cast<uint32_t>(header.size()));
  } else {
    put32(b, static_cast<uint32_t>(header.size()));
  }
  b.insert(b.end(), header.begin(), header.end());
  b.resize(b.size() + value_bytes, 0);
  return b;
}

Bytes float_npy(const std::vector<size_t>& shape, float fill = 0.25f) {
  std::string dims;
  size_t count = 1;
  for (size_t n : shape) {
    dims += std::to_string(n) + ", ";
    count *= n;
  }
  // Drops the last ", ", and a single dimension then gets its comma back, as a Python tuple needs
  // it: {29, 3} gives (29, 3), {6} gives (6,). An empty shape gives () and, as count starts at 1,
  // one value.
  if (!dims.empty()) dims.resize(dims.size() - 2);
  if (shape.size() == 1) dims += ",";
  Bytes b = npy("{'descr': '<f4', 'fortran_order': False, 'shape': (" + dims + "), }\n", 0);
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits;
    // Copies the bit pattern of the float so it can be written low byte first: 0.25 is 0x3E800000
    // and becomes 00 00 80 3E.
    std::memcpy(&bits, &fill, 4);
    put32(b, bits);
  }
  return b;
}

struct ZipEntry {
  std::string name;
  Bytes data;
  // 0 means stored; 8 would be deflate.
  uint16_t method = 0;
};

// A stored ZIP archive, as numpy's savez writes one.
Bytes zip(const std::vector<ZipEntry>& entries, const std::string& comment = "") {
  // The local headers and data go straight to out while the directory is collected beside it,
  // because it must follow all the data and name the offset of each local header.
  Bytes out, directory;
  for (const ZipEntry& e : entries) {
    uint32_t offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50);
    // Version 20, no flags, the method, then zeros for the time, date and checksum. The tests
    // expect archives with a zero checksum to load.
    put16(out, 20), put16(out, 0), put16(out, e.method), put32(out, 0), put32(out, 0);
    put32(out, static_cast<uint32_t>(e.data.size())), put32(out, static_cast<uint32_t>(e.data.size()));
    put16(out, static_cast<uint32_t>(e.name.size())), put16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());
    // The fixed part of a directory entry is 46 bytes. Tests patch it by position: method at 10,
    // compressed size at 20, plain size at 24, name length at 28, local header offset at 42.
    put32(directory, 0x02014b50);
    put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, e.method);
    put32(directory, 0), put32(directory, 0);
    put32(directory, static_cast<uint32_t>(e.data.size())), put32(directory, static_cast<uint32_t>(e.data.size()));
    put16(directory, static_cast<uint32_t>(e.name.size())), put16(directory, 0), put16(directory, 0);
    put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, offset);
    directory.insert(directory.end(), e.name.begin(), e.name.end());
  }
  uint32_t directory_at = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  // The end record is 22 bytes plus the comment, with the entry count at 8 and 10, the directory
  // size at 12 and its offset at 16.
  put32(out, 0x06054b50);
  put16(out, 0), put16(out, 0), put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(directory.size())), put32(out, directory_at);
  put16(out, static_cast<uint32_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
  return out;
}

// The twelve arrays of a model with hidden size 2 and embeddings of 3.
std::vector<ZipEntry> small_model() {
  // A GRU keeps three weight blocks in one matrix, so hidden size 2 gives 3 * 2 = 6 rows. The 29
  // rows of enc_emb and the 74 of dec_emb are the numbers of letter and phone ids.
  return {{"enc_emb.npy", float_npy({29, 3})}, {"enc_w_ih.npy", float_npy({6, 3})}, {"enc_w_hh.npy", float_npy({6, 2})},
          {"enc_b_ih.npy", float_npy({6})},    {"enc_b_hh.npy", float_npy({6})},    {"dec_emb.npy", float_npy({74, 3})},
          {"dec_w_ih.npy", float_npy({6, 3})}, {"dec_w_hh.npy", float_npy({6, 2})}, {"dec_b_ih.npy", float_npy({6})},
          {"dec_b_hh.npy", float_npy({6})},    {"fc_w.npy", float_npy({74, 2})},    {"fc_b.npy", float_npy({74})}};
}

// Returns "loaded" on success, so one comparison covers both outcomes and a failure prints the
// actual sentence.
std::string load_error(const Bytes& bytes) {
  Result<G2pModel> model = load_g2p_checkpoint(bytes);
  return model ? "loaded" : model.error();
}

// An empty text gives no pieces and a separator at the end adds none, but empty pieces in the
// middle are kept.
std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string piece; std::getline(in, piece, at);) out.push_back(piece);
  return out;
}

TEST(G2pModel, SpellsAsThePlainNumpyComputationOnTheSameWeights) {
  Result<G2pModel> model = load_g2p_checkpoint(fixture("g2p_random.npz"));
  ASSERT_TRUE(model) << model.error();
  EXPECT_EQ(model->hidden(), 128u);
  std::ifstream expected(std::string(DURIRA_VOICE_FIXTURES) + "/g2p_expected.txt");
  size_t words = 0;
  for (std::string line; std::getline(expected, line);) {
    std::vector<std::string> fields = split(line, '\t');
    ASSERT_GE(fields.size(), 2u);
    std::string kind = fields[0], word = fields[1];
    // The third field is absent for a word that spells to nothing, which must compare equal to an
    // empty list.
    std::vector<std::string> values = fields.size() > 2 ? split(fields[2], ' ') : std::vector<std::string>{};
    if (kind == "spell") {
      EXPECT_EQ(g2p_spell(*model, word), values) << word;
      ++words;
      continue;
    }
    if (kind != "logits") continue;
    // The first decoder step's logits, computed here step by step.
    std::vector<float> h(model->hidden(), 0.0f);
    // Letter rows start at 3: 'a' is row 3 and 'z' row 28, the last one, so the word must be lower
    // case. 64 is the embedding width of this fixture.
    for (char c : word) h = gru_step(model->encoder, {model->enc_emb.row(static_cast<size_t>(c - 'a') + 3), 64}, h);
    h = gru_step(model->encoder, {model->enc_emb.row(2), 64}, h);
    // The decoder starts from the encoder's final state, so h must be carried over and not reset.
    h = gru_step(model->decoder, {model->dec_emb.row(2), 64}, h);
    std::vector<float> logits = matrix_vector(model->fc_w, h, model->fc_b);
    // Must stop the test on a mismatch, because the loop indexes values by the number of logits.
    ASSERT_EQ(values.size(), logits.size());
    for (size_t i = 0; i < logits.size(); ++i) EXPECT_NEAR(logits[i], std::stof(values[i]), 1e-4) << word << i;
  }
  // Without this count an unreadable or empty list of expected results would pass with nothing
  // compared.
  EXPECT_EQ(words, 14u);
}

TEST(G2pModel, MatrixVectorAccumulatesInDoublePrecision) {
  // Floats near 1e8 are 8 apart, so a float sum would lose the first 1. In double the row gives
  // 1e8 + 1 - 1e8 + 1 = 2, and the bias makes it 2.5.
  Matrix w{{1e8f, 1.0f, -1e8f, 1.0f}, 1, 4};
  std::vector<float> x = {1, 1, 1, 1}, b = {0.5f};
  EXPECT_EQ(matrix_vector(w, x, b)[0], 2.5f);
  EXPECT_EQ(matrix_vector(w, std::vector<float>{1, 1}, b)[0], 1e8f + 1.5f);  // only as far as the vector goes
}

TEST(G2pModel, DecodingStopsAfterTwentyStepsAndSkipsIdsBelowFour) {
  // Every weight here is 0.25, not zero. The rows of fc_w are alike, so the logits still tie and
  // the biases alone decide below.
  Bytes all_zero = zip(small_model());
  Result<G2pModel> model = load_g2p_checkpoint(all_zero);
  ASSERT_TRUE(model) << model.error();
  // Every logit equal: the lowest index wins, id 0, which says nothing, twenty times.
  EXPECT_TRUE(g2p_spell(*model, "").empty());
  model->fc_b[4 + 69] = 1.0f;  // ZH wins every step
  // The end id never wins here, so only the limit of 20 steps stops the loop.
  EXPECT_EQ(g2p_spell(*model, "abc").size(), 20u);
  EXPECT_EQ(g2p_spell(*model, "abc")[0], "ZH");
  model->fc_b[3] = 2.0f;  // the end wins at once
  EXPECT_TRUE(g2p_spell(*model, "abc").empty());
  // Comparisons with NaN are false, so the end id cannot win and ZH with its bias of 1 is chosen
  // again.
  model->fc_b[3] = NAN;
  EXPECT_EQ(g2p_spell(*model, "a").front(), "ZH");
  EXPECT_EQ(g2p_phone(4), "AA0");
  EXPECT_EQ(g2p_phone(65), "UW");
  EXPECT_EQ(g2p_phone(73), "ZH");
}

TEST(G2pModel, ReadsArchivesWithCommentsDuplicatesAndExtraArrays) {
  std::vector<ZipEntry> entries = small_model();
  // The name is already in the archive with 0.25; the later entry must win.
  entries.push_back({"fc_b.npy", float_npy({74}, 0.75f)});
  entries.push_back({"extra", float_npy({})});
  // This name also resolves to enc_emb, and being later it replaces the first array.
  entries.push_back({"enc_emb.npy.npy", float_npy({29, 3}, 0.5f)});
  // The comment of 300 bytes moves the end record away from the last 22 bytes, so the loader has
  // to search for it.
  Result<G2pModel> model = load_g2p_checkpoint(zip(entries, std::string(300, 'c')));
  ASSERT_TRUE(model) << model.error();
  EXPECT_EQ(model->fc_b[0], 0.75f);
  EXPECT_EQ(model->enc_emb.values[0], 0.5f);

  // An array the model does not need is still read: with 15 of its 16 bytes it fails the whole
  // checkpoint.
  entries.push_back({"bad_extra", float_npy({2, 2})});
  entries.back().data.pop_back();
  EXPECT_EQ(load_error(zip(entries)), "the checkpoint's bad_extra: its values do not fill its shape");
}

TEST(G2pModel, RefusesBrokenCheckpointsWithTheirSentences) {
  EXPECT_EQ(load_error(fixture("g2p_deflated.npz")), "the checkpoint's enc_emb.npy is compressed");
  EXPECT_EQ(load_error(fixture("g2p_missing_fc_b.npz")), "the checkpoint has no fc_b");
  EXPECT_EQ(load_error(fixture("g2p_float64.npz")),
            "the checkpoint's dec_w_hh.npy: it is not float32 in C order: "
            "{'descr': '<f8', 'fortran_order': False, 'shape': (384, 128), }");
  Bytes real = fixture("g2p_random.npz");
  EXPECT_EQ(load_error(Bytes(real.begin(), real.begin() + 100000)), "the checkpoint is not a zip");
  // 21 bytes is one less than the smallest possible end record.
  EXPECT_EQ(load_error(Bytes(real.begin(), real.begin() + 21)), "the checkpoint is not a zip");
  EXPECT_EQ(load_error({}), "the checkpoint is not a zip");

  std::vector<ZipEntry> entries = small_model();
  Bytes good = zip(entries);
  ASSERT_EQ(load_error(good), "loaded");
  // Patches a fresh copy of the good archive, so each case below has only its own damage.
  auto with = [&](size_t at, std::initializer_list<uint8_t> patch) {
    Bytes b = good;
    std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  // Valid only because this archive has no comment. Three bytes of the offset are enough for an
  // archive this small.
  const size_t record = good.size() - 22;
  const size_t directory = good[record + 16] | (good[record + 17] << 8) | (good[record + 18] << 16);
  EXPECT_EQ(load_error(with(record + 16, {0xF0, 0xFF, 0xFF, 0x00})), "the checkpoint's directory is broken");
  EXPECT_EQ(load_error(with(directory + 28, {0xFF, 0xFF})), "the checkpoint's directory is cut short");
  EXPECT_EQ(load_error(with(directory + 10, {8, 0})), "the checkpoint's enc_emb.npy is compressed");
  // The method still says stored, but a compressed size that differs from the plain size counts as
  // compression.
  EXPECT_EQ(load_error(with(directory + 20, {1, 0, 0, 0})), "the checkpoint's enc_emb.npy is compressed");
  EXPECT_EQ(load_error(with(directory + 42, {1, 0, 0, 0})), "the checkpoint's enc_emb.npy is not where it says");
  // Both sizes are changed alike to get past the comparison of sizes and reach the check against
  // the end of the file.
  EXPECT_EQ(load_error(with(directory + 20, {0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F})),
            "the checkpoint's enc_emb.npy is cut short");
  EXPECT_EQ(load_error(Bytes(good.begin(), good.end() - 23)), "the checkpoint is not a zip");
  EXPECT_EQ(load_error(with(record + 10, {13, 0})), "the checkpoint's directory is broken");  // one entry too many

  // Swaps one array of the small model for another, so the sentence returned depends on that
  // array's shape alone.
  auto replaced = [&](const std::string& name, Bytes data) {
    std::vector<ZipEntry> changed = small_model();
    for (ZipEntry& e : changed) {
      if (e.name == name) e.data = std::move(data);
    }
    return load_error(zip(changed));
  };
  EXPECT_EQ(replaced("fc_b.npy", float_npy({74, 1})), "a bias is not a vector");
  EXPECT_EQ(replaced("enc_emb.npy", float_npy({29 * 3})), "a weight is not a matrix");
  // 28 rows instead of 29 letter ids. The cases after it break the hidden size 2, the embedding
  // width 3 and the 74 phone ids in turn.
  EXPECT_EQ(replaced("enc_emb.npy", float_npy({28, 3})), "the checkpoint's weights do not fit together");
  EXPECT_EQ(replaced("dec_w_hh.npy", float_npy({6, 3})), "the checkpoint's weights do not fit together");
  EXPECT_EQ(replaced("dec_w_ih.npy", float_npy({6, 4})), "the checkpoint's weights do not fit together");
  EXPECT_EQ(replaced("fc_b.npy", float_npy({73})), "the checkpoint's weights do not fit together");
}

TEST(G2pModel, ReadsOnlyFloat32ArraysInCOrder) {
  struct Case {
    Bytes entry;
    const char* reason;  // nullptr: read
  };
  const std::string f4 = "{'descr': '<f4', 'fortran_order': False, ";
  // A shape of (2, 3) needs exactly 2 * 3 * 4 = 24 bytes, so 23 and 25 are refused. The three
  // factors of 4294967296 multiply to 2^96, which wraps to 0 in 64 bits and must not pass for an
  // empty array. A dimension of 0 is fine with no bytes, and () holds one value.
  const Case cases[] = {
      {Bytes{0x93, 'N', 'U', 'M', 'P'}, "it is not a .npy array"},
      {Bytes{'P', 'K', 3, 4, 0, 0, 0, 0}, "it is not a .npy array"},
      {Bytes{0x93, 'N', 'U', 'M', 'P', 'Y'}, "its .npy version is unknown"},
      {Bytes{0x93, 'N', 'U', 'M', 'P', 'Y', 4, 0, 0, 0}, "its .npy version is unknown"},
      {Bytes{0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0, 5}, "the checkpoint is cut short"},
      {Bytes{0x93, 'N', 'U', 'M', 'P', 'Y', 2, 0, 5, 0, 0}, "the checkpoint is cut short"},
      {Bytes{0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0, 50, 0, '{'}, "its header is cut short"},
      {npy("  {'descr': '<f4', 'fortran_order': True, 'shape': (2,), }  \n", 8),
       "it is not float32 in C order: {'descr': '<f4', 'fortran_order': True, 'shape': (2,), }"},
      {npy(f4 + "}", 4), "its shape is missing"},
      {npy(f4 + "'shape': (2, x), }", 8), "its shape is not numbers"},
      {npy(f4 + "'shape': (-2,), }", 8), "its shape is not numbers"},
      {npy(f4 + "'shape': (99999999999999999999,), }", 8), "its shape is not numbers"},
      {npy(f4 + "'shape': (4294967296, 4294967296, 4294967296), }", 8), "its values do not fill its shape"},
      {npy(f4 + "'shape': (2, 3), }", 23), "its values do not fill its shape"},
      {npy(f4 + "'shape': (2, 3), }", 25), "its values do not fill its shape"},
      {npy(f4 + "'shape': (2, 3), }", 24), nullptr},
      {npy(f4 + "'shape': (+2, 3,), }", 24, 2), nullptr},
      {npy(f4 + "'shape': (), }", 4, 3), nullptr},
      {npy(f4 + "'shape': (0, 5), }", 0), nullptr},
  };
  for (const Case& c : cases) {
    Result<NpyArray> array = read_npy_array(c.entry);
    if (c.reason) {
      ASSERT_FALSE(array) << c.reason;
      EXPECT_EQ(array.error(), c.reason);
    } else {
      EXPECT_TRUE(array) << array.error();
    }
  }
  Result<NpyArray> scalar = read_npy_array(npy(f4 + "'shape': (), }", 4));
  ASSERT_TRUE(scalar);
  EXPECT_TRUE(scalar->shape.empty());
  EXPECT_EQ(scalar->values.size(), 1u);
  Result<NpyArray> vector = read_npy_array(float_npy({3}, 1.5f));
  ASSERT_TRUE(vector);
  EXPECT_EQ(vector->shape, std::vector<uint64_t>{3});
  EXPECT_EQ(vector->values, (std::vector<float>{1.5f, 1.5f, 1.5f}));
}

}  // namespace
}  // namespace durira::voice
