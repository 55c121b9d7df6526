#pragma once
// The offered font families: compiled-in font files registered with Qt, their names and licences.
#include <QList>
#include <QString>
#include <QStringList>
#include "app_export.h"

struct OfferedFont {
  QString key;          // "notoSans": names the licence asset and the licence entry
  QString displayName;  // "Noto Sans": what the editor and prompter font settings hold
};

class APP_EXPORT AppFonts {
 public:
  AppFonts() = delete;

  // The twelve offered families, in the order the font menus show them.
  static const QList<OfferedFont>& offeredFonts();
  static QStringList offeredFamilyNames();

  // Registers every font file under ":/lib/app/assets/fonts" with QFontDatabase; later calls do
  // nothing. Answers how many files Qt accepted in total.
  static int registerAll();

  // The family name Qt reports for an offered display name; empty when none of its files loaded.
  static QString qtFamily(const QString& displayName);

  // Licence asset of a font key, relative to "lib/app/assets/data/", and its text (empty if missing).
  static QString licenceAssetName(const QString& key);
  static QString licenceText(const QString& key);
  // Label of the font's entry among the third-party licences.
  static QString licencePackageName(const QString& key);

  static constexpr const char* fontsResourceDir = ":/lib/app/assets/fonts";
  static constexpr const char* dataResourceDir = ":/lib/app/assets/data";
};
