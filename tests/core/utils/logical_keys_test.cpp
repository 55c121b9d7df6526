/*
 * Pins how LogicalKeys turns Qt key codes and key events into the 64-bit ids that are stored, and
 * how ids map to labels and back. Stored ids are checked literally, and the key table is walked
 * for unique, round-tripping entries. Separate cases cover printable labels and digits typed with
 * Shift.
 */
#include "core/utils/logical_keys.h"

#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QSet>

// Files and peers carry these numbers: they must never change.
TEST(LogicalKeys, StoredIdsOfTheDefaultKeys) {
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Space), 32);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Escape), 0x10000001B);
  // The same value as the line above, written in decimal, so the id holds in either notation.
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Escape), 4294967323);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Down), 0x100000301);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Left), 0x100000302);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Right), 0x100000303);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Up), 4294968068);
  // Letters get the lowercase character's id, whatever the case of the typed text.
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A")), 0x61);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Backtab, Qt::ShiftModifier), LogicalKeyIds::tab);
  // The keypad 5 has its own id, apart from the main row's 0x35.
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_5, Qt::KeypadModifier), 0x200000235);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_5), 0x35);
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Shift), LogicalKeyIds::shiftLeft);
  // The fourth argument tells the two Shift keys apart.
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_Shift, {}, {}, 0xffe2), LogicalKeyIds::shiftRight);
  // An unknown key with text takes the lowercase code point of that text.
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_unknown, {}, QStringLiteral("Ж")), QChar(u'ж').unicode());
  EXPECT_EQ(LogicalKeys::fromQtKey(Qt::Key_unknown), LogicalKeyIds::unidentified);
}

// Every table entry has a unique id and a unique label that map to each other. Entries with a Qt
// key also map both ways, with the keypad modifier for keypad entries.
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
  // Modifier keys have names of their own, not the fallback label given to ids without one.
  for (qint64 ignored : {LogicalKeyIds::control, LogicalKeyIds::shift, LogicalKeyIds::alt, LogicalKeyIds::meta,
                         LogicalKeyIds::fn, LogicalKeyIds::metaRight})
    EXPECT_FALSE(LogicalKeys::label(ignored).startsWith(QStringLiteral("Key 0x")));
}

// A digit key's id is the digit's with Shift held as without, so that an assignment made on one
// keyboard matches on another; the keys Qt names by the shifted character keep their meaning
// elsewhere. (X11 and Wayland key codes: 10 is the 1 key, 19 the 0 key, 38 the A key.)
TEST(LogicalKeys, ADigitKeyIsTheDigitWithOrWithoutShift) {
  // The keypad case keeps the id of the key Qt reports instead of a digit, and ! typed without
  // Shift on its own key stays '!'.
  const struct {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    const char* text;
    qint64 id;
  } cases[] = {
      {"1", Qt::Key_1, Qt::NoModifier, 10, "1", '1'},
      {"Shift+1", Qt::Key_Exclam, Qt::ShiftModifier, 10, "!", '1'},
      {"Shift+9", Qt::Key_ParenLeft, Qt::ShiftModifier, 18, "(", '9'},
      {"Shift+0", Qt::Key_ParenRight, Qt::ShiftModifier, 19, ")", '0'},
      {"Control+Shift+2", Qt::Key_At, Qt::ShiftModifier | Qt::ControlModifier, 11, "", '2'},
      {"Shift+A", Qt::Key_A, Qt::ShiftModifier, 38, "A", 'a'},
      {"! without Shift", Qt::Key_Exclam, Qt::NoModifier, 61, "!", '!'},
      {"keypad Shift+1", Qt::Key_End, Qt::ShiftModifier | Qt::KeypadModifier, 87, "", 0x100000305},
  };
  for (const auto& c : cases) {
    // The native scan code is the only native field set. Control+Shift+2 reports Key_At with no
    // text, yet must still give '2'.
    const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, 0, 0, QString::fromLatin1(c.text));
    EXPECT_EQ(LogicalKeys::fromKeyEvent(event), c.id) << c.name;
  }
}
