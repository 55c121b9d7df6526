/*
 * Checks the bundled fonts. Registration yields four faces for each of the twelve offered
 * families, and each family resolves in Qt to itself in every combination of bold and italic. Each
 * family carries its licence text. A sample sheet is also drawn to an artifact image for a person
 * to inspect. The fonts are registered once for the whole suite; the second test calls registerAll
 * again and expects the full count, so a repeated registration must still report every face.
 */
#include "core/utils/app_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include "support/test_support.h"

namespace {

class AppFontsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AppFonts::registerAll(); }
};

// The menu order is alphabetical by display name and is checked as a whole list, so adding or
// renaming a family changes this test.
TEST_F(AppFontsTest, OffersTheTwelveFamiliesInMenuOrder) {
  EXPECT_EQ(AppFonts::offeredFamilyNames(),
            QStringList({"Lato", "Lora", "Merriweather", "Montserrat", "Noto Sans", "Nunito", "Playfair Display",
                         "Poppins", "Prompt", "Raleway", "Roboto", "Work Sans"}));
}

TEST_F(AppFontsTest, EveryOfferedFamilyRendersAsItselfInAllFourFaces) {
  ASSERT_GT(AppFonts::registerAll(), 0) << "no fonts compiled in: run scripts/assets before configuring";
  EXPECT_EQ(AppFonts::registerAll(), 4 * AppFonts::offeredFonts().size());
  // Qt family names can differ from the display names, so each display name is mapped through
  // qtFamily before lookup.
  const QStringList known = QFontDatabase::families();
  for (const auto& offered : AppFonts::offeredFonts()) {
    SCOPED_TRACE(offered.displayName.toStdString());
    const QString family = AppFonts::qtFamily(offered.displayName);
    ASSERT_FALSE(family.isEmpty());
    EXPECT_TRUE(known.contains(family));
    for (const bool bold : {false, true}) {
      for (const bool italic : {false, true}) {
        QFont font(family, 20);
        font.setBold(bold);
        font.setItalic(italic);
        // QFontInfo reports the font actually matched, so a missing face would show up as another
        // family or a faked weight or slant.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), family) << "bold " << bold << " italic " << italic;
        EXPECT_EQ(info.bold(), bold);
        EXPECT_EQ(info.italic(), italic);
      }
    }
  }
}

// A name that is not offered maps to an empty string rather than to a fallback family.
TEST_F(AppFontsTest, UnknownFamilyHasNoQtName) { EXPECT_TRUE(AppFonts::qtFamily("Comic Neue").isEmpty()); }

TEST_F(AppFontsTest, EveryFamilyHasItsOpenFontLicence) {
  for (const auto& offered : AppFonts::offeredFonts()) {
    SCOPED_TRACE(offered.key.toStdString());
    // Licences are looked up by key, not display name; an unknown key gives empty text.
    const QString text = AppFonts::licenceText(offered.key);
    EXPECT_TRUE(text.contains("SIL OPEN FONT LICENSE", Qt::CaseInsensitive));
    EXPECT_TRUE(text.contains('\n'));  // kept with its line breaks
    EXPECT_TRUE(AppFonts::licencePackageName(offered.key).endsWith(offered.key));
  }
  EXPECT_TRUE(AppFonts::licenceText("noSuchFont").isEmpty());
}

// A sample line per family, regular, bold, italic and bold italic, for a reader to look at.
TEST_F(AppFontsTest, RendersASampleSheet) {
  const auto& fonts = AppFonts::offeredFonts();
  const int lineHeight = 44;
  // The height fits one 44-pixel line per family plus a 20-pixel margin, e.g. 12 families give 548
  // pixels.
  QImage image(1100, lineHeight * fonts.size() + 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  int y = lineHeight;
  for (const auto& offered : fonts) {
    QFont label(QStringLiteral("DejaVu Sans"), 10);
    painter.setFont(label);
    painter.drawText(10, y, offered.displayName);
    int x = 150;
    // Bit 1 of face sets bold and bit 2 sets italic, so 0 to 3 covers regular, bold, italic and
    // bold italic in that order.
    for (const int face : {0, 1, 2, 3}) {
      QFont font(AppFonts::qtFamily(offered.displayName));
      font.setPixelSize(24);
      font.setBold(face & 1);
      font.setItalic(face & 2);
      painter.setFont(font);
      const QString sample = face == 0 ? QStringLiteral("The quick brown fox 0123") : QStringLiteral("Jumps over");
      painter.drawText(x, y, sample);
      // Each sample starts 24 pixels after the measured end of the previous one, so wider families
      // push later samples right.
      x += QFontMetrics(font).horizontalAdvance(sample) + 24;
    }
    y += lineHeight;
  }
  painter.end();
  // Only saving the image is checked; the picture itself is for reading by eye.
  EXPECT_TRUE(image.save(TestSupport::artifactPath("fonts.png")));
}

}  // namespace
