/*
 * Pins the key order and the plain number form of a proxy row's JSON.
 */
#include "desktop/proxies/proxy_answers.h"

#include <gtest/gtest.h>

namespace durira::proxies {
namespace {

TEST(ProxyAnswers, ARowIsPathFileWidthHeightInThatOrder) {
  EXPECT_EQ(proxy_row_json({"media/clip.mov", ".durira/proxies/clip.mov.mp4", 640, 360}).dump(),
            R"({"path":"media/clip.mov","file":".durira/proxies/clip.mov.mp4","width":640,"height":360})");
}

}  // namespace
}  // namespace durira::proxies
