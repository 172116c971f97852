// Built with a key of its own: such a build ignores the test-only update settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/updates/update_settings.h"

namespace durira::updates {
namespace {

TEST(KeyedBuild, IgnoresTheTestOnlySettings) {
  setenv("DURIRA_TEST_UPDATE_KEY", "dGVzdCBrZXk=", 1);
  setenv("DURIRA_TEST_UPDATE_SERVICE", "https://localhost:8443/updates", 1);
  setenv("DURIRA_TEST_UPDATE_CA", "/tmp/test-ca.pem", 1);
  const auto& settings = update_settings();
  EXPECT_TRUE(self_update_enabled());
  EXPECT_EQ(settings.key, "a-built-in-key");
  EXPECT_EQ(settings.service_address, "https://download.durira.app/updates");
  EXPECT_EQ(settings.ca_file, "");
}

}  // namespace
}  // namespace durira::updates
