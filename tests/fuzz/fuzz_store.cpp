// The settings store as it finds its two files after anything (a crash, a full disk, an editor): it
// loads to an object, the main file when that reads, else the backup; what it loaded loads again the
// same, a write after it reads back, and the settings in it are read as the start reads them.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>
#include "core/key_value_store.h"
#include "fuzz_support.h"
#include "globals/models/app_settings.h"

namespace {
const QString name = QStringLiteral(".kestrivane.db");

void put(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  file.write(bytes.data(), qint64(bytes.size()));
}

std::optional<Json> objectOf(const std::string& bytes) {
  try {
    Json value = Json::parse(bytes);
    if (value.is_null()) return Json::object();
    if (value.is_object()) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

Json loaded(const QString& folder) {
  KeyValueStore store(folder, name);
  store.load();
  return store.contents();
}
}  // namespace

int fuzzOne(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  QDir folder(dir.path());
  for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden)) folder.remove(file);

  // Which of the two files exist, then the main file's bytes, then the backup's.
  FuzzedDataProvider input(data, size);
  const auto present = input.ConsumeIntegral<uint8_t>();
  const std::string mainBytes = input.ConsumeRandomLengthString();
  const std::string backupBytes = input.ConsumeRemainingBytesAsString();
  KeyValueStore store(dir.path(), name);
  if (present & 1) put(store.mainPath(), mainBytes);
  if (present & 2) put(store.backupPath(), backupBytes);

  store.load();
  const Json contents = store.contents();
  FUZZ_CHECK(contents.is_object());
  if (const std::optional<Json> main = objectOf(mainBytes); (present & 1) && main && !mainBytes.empty()) FUZZ_CHECK(contents == *main);
  FUZZ_CHECK(loaded(dir.path()) == contents);

  store.write(QStringLiteral("fuzzKey"), "fuzzValue");
  store.flush();
  Json expected = contents;
  expected["fuzzKey"] = "fuzzValue";
  FUZZ_CHECK(loaded(dir.path()) == expected);

  // As the start reads its settings: a bad value leaves the defaults.
  if (const auto it = contents.find("appSettings"); it != contents.end()) {
    const std::string text = it->is_string() ? it->get<std::string>() : dumpJsonStd(*it);
    try {
      (void)AppSettings::fromJson(parseJson(text), ProfileModes::main);
    } catch (const std::exception&) {
    }
  }
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
