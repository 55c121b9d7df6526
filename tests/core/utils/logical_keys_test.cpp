#include "core/utils/logical_keys.h"

#include <gtest/gtest.h>
#include <QSet>

// Files and peers carry these numbers: they must never change.
TEST(LogicalKeys, StoredIdsOfTheDefaultKeys) {
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Space), 32);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Escape), 0x10000001B);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Escape), 4294967323);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Down), 0x100000301);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Left), 0x100000302);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Right), 0x100000303);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Up), 4294968068);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A")), 0x61);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Backtab, Qt::ShiftModifier), LogicalKeyIds::tab);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_5, Qt::KeypadModifier), 0x200000235);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_5), 0x35);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Shift), LogicalKeyIds::shiftLeft);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Shift, {}, {}, 0xffe2), LogicalKeyIds::shiftRight);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_unknown, {}, QStringLiteral("Ж")), QChar(u'ж').unicode());
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_unknown), LogicalKeyIds::unidentified);
}

TEST(LogicalKeys, TableRoundTrip) {
  QSet<qint64> ids;
  QSet<QString> labels;
  for (const LogicalKey& key : LogicalKeys::table()) {
    SCOPED_TRACE(key.label);
    EXPECT_FALSE(ids.contains(key.id));
    EXPECT_FALSE(labels.contains(QString::fromLatin1(key.label)));
    ids.insert(key.id);
    labels.insert(QString::fromLatin1(key.label));
    EXPECT_EQ(LogicalKeys::label(key.id), QString::fromLatin1(key.label));
    EXPECT_EQ(LogicalKeys::findByLabel(QString::fromLatin1(key.label)), key.id);
    if (key.qtKey == 0) continue;
    EXPECT_EQ(LogicalKeys::toQtKey(key.id), key.qtKey);
    EXPECT_EQ(LogicalKeys::fromQtKey(key.qtKey, key.keypad ? Qt::KeypadModifier : Qt::NoModifier), key.id);
  }
}

TEST(LogicalKeys, LabelsOfPrintableKeys) {
  EXPECT_EQ(LogicalKeys::label(LogicalKeyIds::space), QStringLiteral(" "));
  EXPECT_EQ(LogicalKeys::label('a'), QStringLiteral("A"));
  EXPECT_EQ(LogicalKeys::findByLabel(QStringLiteral("A")), 'a');
  EXPECT_EQ(LogicalKeys::label(0xE9), QStringLiteral("É"));
  EXPECT_EQ(LogicalKeys::label(LogicalKeyIds::arrowUp), QStringLiteral("Arrow Up"));
  for (qint64 ignored : {LogicalKeyIds::control, LogicalKeyIds::shift, LogicalKeyIds::alt, LogicalKeyIds::meta,
                         LogicalKeyIds::fn, LogicalKeyIds::metaRight})
    EXPECT_FALSE(LogicalKeys::label(ignored).startsWith(QStringLiteral("Key 0x")));
}
