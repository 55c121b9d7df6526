/*
 * Lists the font families the application offers, registers the compiled-in font files with Qt's
 * font database once per run, and maps an offered display name to the family name Qt actually
 * reports. registerAll fills a run-wide registry, and qtFamily searches that registry. qtFamily
 * calls registerAll itself, so callers need not call them in any order. The licence helpers build
 * an asset name from a font key and read its text from the data resource folder.
 */
#include "core/utils/app_fonts.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QHash>

namespace {
// Run-wide registration state: done stops a second scan, accepted counts the files Qt took, and
// families holds each reported name once, in first-seen order.
struct Registry {
  bool done = false;
  int accepted = 0;
  QStringList families;  // every family Qt reported for the compiled-in files
};

// Function-local static, created on first use and kept for the run.
Registry& registry() {
  static Registry r;
  return r;
}

// Drops all blanks and case, so "Noto Sans" and "NotoSans" both become "notosans" and compare
// equal.
QString normalized(const QString& name) { return name.simplified().remove(QLatin1Char(' ')).toLower(); }
}  // namespace

const QList<OfferedFont>& AppFonts::offeredFonts() {
  static const QList<OfferedFont> fonts = {
      {QStringLiteral("lato"), QStringLiteral("Lato")},
      {QStringLiteral("lora"), QStringLiteral("Lora")},
      {QStringLiteral("merriweather"), QStringLiteral("Merriweather")},
      {QStringLiteral("montserrat"), QStringLiteral("Montserrat")},
      {QStringLiteral("notoSans"), QStringLiteral("Noto Sans")},
      {QStringLiteral("nunito"), QStringLiteral("Nunito")},
      {QStringLiteral("playfairDisplay"), QStringLiteral("Playfair Display")},
      {QStringLiteral("poppins"), QStringLiteral("Poppins")},
      {QStringLiteral("prompt"), QStringLiteral("Prompt")},
      {QStringLiteral("raleway"), QStringLiteral("Raleway")},
      {QStringLiteral("roboto"), QStringLiteral("Roboto")},
      {QStringLiteral("workSans"), QStringLiteral("Work Sans")},
  };
  return fonts;
}

// Display names in the same order as offeredFonts.
QStringList AppFonts::offeredFamilyNames() {
  QStringList names;
  for (const auto& font : offeredFonts()) names << font.displayName;
  return names;
}

int AppFonts::registerAll() {
  Registry& r = registry();
  // done is set before scanning, so a scan that accepted no file is not repeated either; later
  // calls return the first count.
  if (r.done) return r.accepted;
  r.done = true;
  QStringList files;
  QDirIterator it(QString::fromLatin1(fontsResourceDir),
                  {QStringLiteral("*.woff2"), QStringLiteral("*.woff"), QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();  // a stable order keeps the reported families stable between runs
  for (const QString& file : files) {
    const int id = QFontDatabase::addApplicationFont(file);
    // Qt refuses a file with a negative id; such a file adds no family and does not count.
    if (id < 0) continue;
    ++r.accepted;
    // One file may report several families, and files of the same family report it again; each
    // name is kept once.
    for (const QString& family : QFontDatabase::applicationFontFamilies(id))
      if (!r.families.contains(family)) r.families << family;
  }
  return r.accepted;
}

QString AppFonts::qtFamily(const QString& displayName) {
  registerAll();
  // Files may name their family with or without blanks ("NotoSans"); the match ignores them and case.
  const QString wanted = normalized(displayName);
  for (const QString& family : registry().families)
    if (normalized(family) == wanted) return family;
  // Some instanced files carry their instance in the family name ("Merriweather Light 18pt").
  const QString prefix = displayName.simplified() + QLatin1Char(' ');
  // Several families can share the prefix; the first in registry order wins, which the sorted file
  // list keeps the same between runs.
  for (const QString& family : registry().families)
    if (family.startsWith(prefix, Qt::CaseInsensitive)) return family;
  // Empty when neither the exact nor the prefix match found a family.
  return {};
}

QString AppFonts::licenceAssetName(const QString& key) { return QStringLiteral("font-licence-%1.txt").arg(key); }

QString AppFonts::licenceText(const QString& key) {
  // Key "lato" gives ":/lib/app/assets/data/font-licence-lato.txt".
  QFile file(QString::fromLatin1(dataResourceDir) + QLatin1Char('/') + licenceAssetName(key));
  // A missing or unreadable asset gives an empty string, not an error.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Key "notoSans" gives "google_fonts_notoSans".
QString AppFonts::licencePackageName(const QString& key) { return QStringLiteral("google_fonts_") + key; }
