/*
 * Tests how the profile is built from its inputs: case-insensitive profile selection with a
 * fallback to main, the names for each profile, JSON output that leaves out both keys, and the
 * rule for rewriting a local API address.
 */
#include <gtest/gtest.h>
#include "globals/controllers/app_profile.h"

TEST(AppProfile, ProfileSettingIsCaseInsensitiveAndDefaultsToMain) {
  // An empty or unknown setting falls back to main, and the letter case of a known name does not
  // matter.
  const std::pair<const char*, ProfileModes> cases[] = {
      {"", ProfileModes::main}, {"main", ProfileModes::main}, {"REMOTE", ProfileModes::remote},
      {"Voice", ProfileModes::voice}, {"other", ProfileModes::main}};
  for (const auto& [setting, mode] : cases) {
    AppProfile::Inputs in;
    in.profileSetting = setting;
    EXPECT_EQ(AppProfile::build(in, {}).profileMode, mode) << setting;
  }
}

TEST(AppProfile, NamesPerProfile) {
  AppProfile::Inputs in;
  in.profileSetting = "remote";
  // The argument list passed to build comes back unchanged in the profile.
  const AppProfile p = AppProfile::build(in, {"--x"});
  EXPECT_EQ(p.appTitle, "Kestrivane Remote");
  EXPECT_EQ(p.storageName, ".kestrivaneremote.db");
  EXPECT_EQ(p.logName, ".kestrivaneremote.log");
  EXPECT_EQ(p.eulaName, "eula-remote.md");
  EXPECT_EQ(p.routeAfterSplash, "/editor");
  EXPECT_EQ(p.arguments, QStringList{"--x"});
}

TEST(AppProfile, JsonLeavesOutBothKeys) {
  AppProfile::Inputs in;
  in.apiKey = "secret-api-key";
  in.encryptionKey = "secret-cipher-key";
  in.apiUrl = "https://example.invalid/api/v1/";
  const std::string text = dumpJsonStd(AppProfile::build(in, {"a"}).toJson());
  // Neither key's value nor a field named for either key may appear. The output must also begin
  // with its fields in this fixed order, with the default key name ApiKey.
  EXPECT_EQ(text.find("apiKey\""), std::string::npos);
  EXPECT_EQ(text.find("encryptionKey"), std::string::npos);
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.rfind(R"({"profileMode":"main","apiUrl":"https://example.invalid/api/v1/","apiKeyName":"ApiKey",)", 0), 0u);
  // Arguments and flags are stored as JSON text inside a string, hence the escaped quotes.
  EXPECT_NE(text.find(R"("arguments":"[\"a\"]")"), std::string::npos);
  EXPECT_NE(text.find(R"("flags":"[]"})"), std::string::npos);
}

TEST(AppProfile, EmulatorRewriteOnlyForVirtualMobileDevices) {
  const Json virtualDevice = {{"isPhysicalDevice", false}};
  const Json physical = {{"isPhysicalDevice", true}};
  EXPECT_EQ(AppProfile::rewriteApiUrl("https://localhost:8001/api/v1/", true, false, virtualDevice), "http://10.0.2.2:8000/api/v1/");
  EXPECT_EQ(AppProfile::rewriteApiUrl("http://localhost:8000/api/v1/", true, false, Json::object()), "http://10.0.2.2:8000/api/v1/");
  // With only the second flag set, the address becomes http on localhost port 8000 instead.
  EXPECT_EQ(AppProfile::rewriteApiUrl("https://localhost:8001/api/v1/", false, true, virtualDevice), "http://localhost:8000/api/v1/");
  EXPECT_EQ(AppProfile::rewriteApiUrl("https://localhost:8001/api/v1/", true, false, physical), "https://localhost:8001/api/v1/");
  EXPECT_EQ(AppProfile::rewriteApiUrl("https://api.example.invalid/api/v1/", true, false, virtualDevice), "https://api.example.invalid/api/v1/");
  EXPECT_EQ(AppProfile::rewriteApiUrl("https://localhost:8001/api/v1/", false, false, virtualDevice), "https://localhost:8001/api/v1/");
}
