// Pack files judged ready by their receipts, and the speech runtime's manifest and check.
#include <gtest/gtest.h>

#include <fstream>

#include "core/project/tests/scratch.h"
#include "core/speech/receipts.h"
#include "core/speech/runtime.h"

namespace durira::speech {
namespace {

using durira::testing::ScratchFolder;
constexpr auto write = durira::testing::write_file;

// The digest is made up and does not belong to the bytes; only the size is real. The tests can
// still find the file ready, which shows that readiness rests on the receipt and not on hashing
// the file again.
ModelFile model_of(const std::string& bytes) {
  return ModelFile{"tokens", "v1", "https://example.org/t", std::string(64, 'a'), "MIT", bytes.size()};
}

// The file must already exist, since its modification time is read and used unchecked. After a
// later write to the file, the receipt has to be written again.
void write_receipt_for(const ModelFile& file, const std::filesystem::path& path) {
  write(receipt_path(path), receipt_json({file.sha256, file.size_bytes, *modified_nanoseconds(path)}));
}

TEST(Receipts, WrittenAndReadBack) {
  // The time is 2^64 + 5, too large for 64 bits, so the field must be wider than that.
  Receipt r{std::string(64, 'f'), 12, (static_cast<unsigned __int128>(1) << 64) + 5};
  EXPECT_EQ(receipt_json({"ab", 3, 17}), "{\"sha256\":\"ab\",\"size\":3,\"modified\":17}");
  // Reading accepts another field order, an unknown field and white space at the end. A missing
  // field, a negative size or a second JSON value makes it fail.
  EXPECT_TRUE(read_receipt("{\"modified\":1,\"size\":2,\"sha256\":\"x\",\"other\":true} \n"));
  EXPECT_FALSE(read_receipt("{\"sha256\":\"x\",\"size\":2}"));
  EXPECT_FALSE(read_receipt("{\"sha256\":\"x\",\"size\":-2,\"modified\":1}"));
  EXPECT_FALSE(read_receipt("{\"sha256\":\"x\",\"size\":2,\"modified\":1} {}"));
  EXPECT_TRUE(receipt_json(r).starts_with("{\"sha256\":\"ffff"));
}

// Starts from a ready file and spoils one thing at a time: the digest, the time, the size and
// finally the receipt's text.
TEST(Receipts, AFileIsReadyOnlyWhileItsReceiptMatches) {
  ScratchFolder scratch;
  auto path = scratch.path() / "tokens.txt";
  std::string bytes = "0123456789";
  write(path, bytes);
  ModelFile file = model_of(bytes);
  EXPECT_FALSE(model_file_ready(file, path));
  write_receipt_for(file, path);
  EXPECT_TRUE(model_file_ready(file, path));
  EXPECT_EQ(model_file_held(file, path), bytes.size());

  ModelFile upper = file;
  // Digests are compared with case, so the same digits in capitals do not match.
  upper.sha256 = std::string(64, 'A');
  EXPECT_FALSE(model_file_ready(upper, path));

  // Zero time: only a file modified at exactly 1970-01-01 00:00 would match.
  write(receipt_path(path), receipt_json({file.sha256, file.size_bytes, 0}));
  EXPECT_FALSE(model_file_ready(file, path));

  write_receipt_for(file, path);
  // The file is now 9 bytes long where the model and receipt say 10. It no longer counts as held,
  // and with no partial file beside it the answer is 0.
  std::filesystem::resize_file(path, bytes.size() - 1);
  EXPECT_FALSE(model_file_ready(file, path));
  EXPECT_EQ(model_file_held(file, path), 0u);
  auto part = path;
  // Appends to the name without a slash, which gives "tokens.txt.part".
  part += ".part";
  write(part, "1234");
  EXPECT_EQ(model_file_held(file, path), 4u);
  // A partial file longer than the model counts only up to the model's size: 50 bytes are reported
  // as 10.
  write(part, std::string(50, 'x'));
  EXPECT_EQ(model_file_held(file, path), bytes.size());

  write(path, bytes);  // same length, new time
  // One nanosecond of difference is enough to refuse the file.
  write(receipt_path(path), receipt_json({file.sha256, file.size_bytes, *modified_nanoseconds(path) + 1}));
  EXPECT_FALSE(model_file_ready(file, path));
  // A receipt cut off in the middle counts as no match and raises no error.
  write(receipt_path(path), "{\"sha256\":");
  EXPECT_FALSE(model_file_ready(file, path));
}

// The argument is the inside of the list, its objects already joined by commas; an empty text
// gives an empty list.
std::string manifest_text(const std::string& files) {
  return "{\"version\":\"1.13.8\",\"commit\":\"11afbd009a7f8c08f4bcf2fc1b265d0df4670fbf\",\"files\":[" + files + "]}";
}

// "null" is a successful reading without a manifest, which the worker reports as a build without
// captions, whereas a manifest with an empty list is an error. Digests are not checked for form
// here: "b" is accepted.
TEST(RuntimeManifest, ParsedStrictly) {
  auto none = runtime_manifest_parse("null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto empty = runtime_manifest_parse(manifest_text(""));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "the speech runtime's manifest lists no files");
  auto broken = runtime_manifest_parse(manifest_text("{\"name\":\"a\",\"sha256\":\"b\"}"));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "the speech runtime's manifest cannot be read: missing field `bytes`");
  auto two = runtime_manifest_parse(
      manifest_text("{\"name\":\"a\",\"sha256\":\"b\",\"bytes\":1},{\"name\":\"c\",\"sha256\":\"d\",\"bytes\":2}"));
  ASSERT_TRUE(two) << two.error();
  EXPECT_EQ((*two)->files.size(), 2u);
  EXPECT_EQ((*two)->files[1], (RuntimeFile{"c", "d", 2}));
}

// The order of the two names matters, because sherpa_bind assigns the libraries by position.
TEST(RuntimeManifest, TheBuiltInOneDescribesTheCopiedLibraries) {
  auto manifest = runtime_manifest_parse(kBuiltInRuntimeManifest);
  ASSERT_TRUE(manifest) << manifest.error();
  ASSERT_TRUE(*manifest);
  EXPECT_EQ((*manifest)->version, "1.13.8");
  ASSERT_EQ((*manifest)->files.size(), 2u);
  EXPECT_EQ((*manifest)->files[0].name, "libonnxruntime.so");
  EXPECT_EQ((*manifest)->files[1].name, "libsherpa-onnx-c-api.so");
  EXPECT_EQ(runtime_verify(**manifest, DURIRA_SPEECH_RUNTIME), std::nullopt);
}

// Files are judged in manifest order. While the first is right, the absent second one is reported;
// once the first is spoiled, it is named although the second is still absent.
TEST(RuntimeManifest, VerificationNamesTheFirstWrongLibrary) {
  ScratchFolder scratch;
  std::string first = "onnx runtime bytes", second = "sherpa bytes";
  write(scratch.path() / "onnxruntime.dll", first);
  RuntimeManifest manifest{"1.13.8",
                           "c",
                           {{"onnxruntime.dll", *file_sha256_hex(scratch.path() / "onnxruntime.dll"), first.size()},
                            {"sherpa-onnx-c-api.dll", std::string(64, '0'), second.size()}}};
  EXPECT_EQ(runtime_verify(manifest, scratch.path()), "sherpa-onnx-c-api.dll is missing from Durira's speech folder");
  // The same 18 bytes in length but other content, so only the digest can tell; the next case has
  // 19 bytes.
  write(scratch.path() / "onnxruntime.dll", std::string(first.size(), 'x'));
  EXPECT_EQ(runtime_verify(manifest, scratch.path()), "onnxruntime.dll is not the file this Durira was built with");
  write(scratch.path() / "onnxruntime.dll", first + "!");
  EXPECT_EQ(runtime_verify(manifest, scratch.path()), "onnxruntime.dll is not the file this Durira was built with");
  write(scratch.path() / "onnxruntime.dll", first);
  write(scratch.path() / "sherpa-onnx-c-api.dll", second);
  // Both files now exist with their true digests and sizes, and the check returns nothing, which
  // means success.
  manifest.files[1].sha256 = *file_sha256_hex(scratch.path() / "sherpa-onnx-c-api.dll");
  EXPECT_EQ(runtime_verify(manifest, scratch.path()), std::nullopt);
}

// The digest of "abc" is the well-known SHA-256 example. The second file has 2097155 bytes, 3 more
// than two mebibytes, and only the length of its digest is checked.
TEST(RuntimeManifest, DigestsAreOfTheWholeFile) {
  ScratchFolder scratch;
  write(scratch.path() / "abc", "abc");
  EXPECT_EQ(*file_sha256_hex(scratch.path() / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  write(scratch.path() / "big", std::string(1048576 * 2 + 3, 'a'));
  EXPECT_EQ(file_sha256_hex(scratch.path() / "big")->size(), 64u);
  auto missing = file_sha256_hex(scratch.path() / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace durira::speech
