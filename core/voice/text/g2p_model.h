// The neural letter-to-sound model: its checkpoint (a stored ZIP of float32 .npy arrays) and the greedy GRU
// encoder-decoder that spells a word as ARPAbet phones.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace durira::voice {

struct NpyArray {
  std::vector<uint64_t> shape;
  std::vector<float> values;  // C order
};

struct Matrix {
  std::vector<float> values;  // row-major
  size_t rows = 0, columns = 0;
  const float* row(size_t j) const { return values.data() + j * columns; }
};

struct GruLayer {
  Matrix w_ih, w_hh;
  std::vector<float> b_ih, b_hh;
};

struct G2pModel {
  Matrix enc_emb;
  GruLayer encoder;
  Matrix dec_emb;
  GruLayer decoder;
  Matrix fc_w;
  std::vector<float> fc_b;
  size_t hidden() const { return encoder.w_hh.columns; }
};

Result<G2pModel> load_g2p_checkpoint(std::span<const uint8_t> bytes);
Result<NpyArray> read_npy_array(std::span<const uint8_t> entry);

// At most 20 phones for the lower-case letters of a word.
std::vector<std::string> g2p_spell(const G2pModel& model, std::string_view letters);

std::vector<float> gru_step(const GruLayer& layer, std::span<const float> x, std::span<const float> h);
std::vector<float> matrix_vector(const Matrix& w, std::span<const float> x, std::span<const float> b);

// The phone of a decoder id from 4 to 73.
std::string_view g2p_phone(size_t id);

}  // namespace durira::voice
