// The secret store against a real Secret Service (gnome-keyring in a private D-Bus session), and
// against a session without one.
#include "main/platform/secret_store.h"

#include <gtest/gtest.h>

#include <string>

namespace dorva {
namespace {

constexpr std::string_view service = "dorvantelm-launcher-test";

TEST(SecretStore, StoresReadsReplacesAndRemovesASecret) {
  auto store = make_desktop_secret_store();
  const std::string user = "player one";

  EXPECT_EQ(store->read(service, user), std::nullopt);
  ASSERT_TRUE(store->write(service, user, "refresh-1"));
  EXPECT_EQ(store->read(service, user), "refresh-1");

  ASSERT_TRUE(store->write(service, user, "refresh-2"));
  EXPECT_EQ(store->read(service, user), "refresh-2");

  EXPECT_TRUE(store->remove(service, user));
  EXPECT_EQ(store->read(service, user), std::nullopt);
  EXPECT_FALSE(store->remove(service, user));
}

TEST(SecretStore, KeepsOneEntryPerServiceAndUser) {
  auto store = make_desktop_secret_store();
  ASSERT_TRUE(store->write(service, "alice", "a-token"));
  ASSERT_TRUE(store->write(service, "alice ", "padded-token"));  // names are taken exactly
  ASSERT_TRUE(store->write("another-service", "alice", "other-token"));

  EXPECT_EQ(store->read(service, "alice"), "a-token");
  EXPECT_EQ(store->read(service, "alice "), "padded-token");
  EXPECT_EQ(store->read("another-service", "alice"), "other-token");
  EXPECT_EQ(store->read(service, "bob"), std::nullopt);

  store->remove(service, "alice");
  EXPECT_EQ(store->read(service, "alice "), "padded-token");
}

TEST(SecretStore, KeepsSecretsThatAreNotPlainAscii) {
  auto store = make_desktop_secret_store();
  const std::string token = "t\xC3\xB6ken/with+symbols=\"and quotes\"";
  ASSERT_TRUE(store->write(service, "\xC3\xA9lodie", token));
  EXPECT_EQ(store->read(service, "\xC3\xA9lodie"), token);
}

// Run with the session bus pointed nowhere: every call gives up quietly.
TEST(NoSecretService, EveryCallGoesOnQuietly) {
  auto store = make_desktop_secret_store();
  EXPECT_FALSE(store->write(service, "alice", "token"));
  EXPECT_EQ(store->read(service, "alice"), std::nullopt);
  EXPECT_FALSE(store->remove(service, "alice"));
}

}  // namespace
}  // namespace dorva
