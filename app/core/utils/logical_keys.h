#pragma once
// The one table of logical key ids: what a key event is stored as (shortcuts, bookmarks,
// assignment files, peers) and the label it is shown by.
//
// Numbering (fixed; files and peers carry these numbers, never Qt's own key codes):
// - A printable key is the Unicode value of its character, letters in lower case (Space 0x20, A 0x61).
// - Other keys live above 0x100000000: 0x1_0000_00xx for keys that have an ASCII control code
//   (Backspace 0x08, Tab 0x09, Enter 0x0D, Escape 0x1B, Delete 0x7F); 0x1_0000_01xx locks and modifiers
//   without a side; 0x1_0000_03xx navigation (Arrow Down 0x301, Left 0x302, Right 0x303, Up 0x304,
//   End, Home, Page Down, Page Up); 0x1_0000_04xx editing; 0x1_0000_05xx UI; 0x1_0000_06xx device;
//   0x1_0000_08xx F1 to F24; 0x1_0000_0Axx application and media keys.
// - Keys with a side and keypad keys live above 0x200000000: 0x2_0000_01xx sided modifiers,
//   0x2_0000_01Fx the side-less modifier synonyms, 0x2_0000_02xx keypad keys (0x200 + their ASCII code).
#include <QKeyEvent>
#include <QList>
#include <QString>
#include <optional>
#include "app_export.h"

struct LogicalKey {
  qint64 id;
  const char* label;
  int qtKey;  // 0 when no Qt key is its source
  bool keypad;  // Qt reports it with the keypad modifier
};

namespace LogicalKeyIds {
constexpr qint64 space = 0x20;
constexpr qint64 backspace = 0x100000008;
constexpr qint64 tab = 0x100000009;
constexpr qint64 enter = 0x10000000D;
constexpr qint64 escape = 0x10000001B;
constexpr qint64 fn = 0x100000106;
constexpr qint64 arrowDown = 0x100000301;
constexpr qint64 arrowLeft = 0x100000302;
constexpr qint64 arrowRight = 0x100000303;
constexpr qint64 arrowUp = 0x100000304;
constexpr qint64 controlLeft = 0x200000100;
constexpr qint64 controlRight = 0x200000101;
constexpr qint64 shiftLeft = 0x200000102;
constexpr qint64 shiftRight = 0x200000103;
constexpr qint64 altLeft = 0x200000104;
constexpr qint64 altRight = 0x200000105;
constexpr qint64 metaLeft = 0x200000106;
constexpr qint64 metaRight = 0x200000107;
constexpr qint64 control = 0x2000001F0;
constexpr qint64 shift = 0x2000001F2;
constexpr qint64 alt = 0x2000001F4;
constexpr qint64 meta = 0x2000001F6;
constexpr qint64 unidentified = 0x100000001;
}  // namespace LogicalKeyIds

class APP_EXPORT LogicalKeys {
 public:
  LogicalKeys() = delete;

  // Every known key in table order: the printable ASCII keys first, then the others.
  static const QList<LogicalKey>& table();
  // The stored id of a Qt key; text serves keys Qt has no code for. Unidentified when unknown.
  static qint64 fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers = {}, const QString& text = {},
                          quint32 nativeVirtualKey = 0);
  static qint64 fromKeyEvent(const QKeyEvent& event);
  // The Qt key that produces id (for tests and synthetic events); none for keys Qt cannot name.
  static std::optional<int> toQtKey(qint64 id);
  // The display label; a printable key shows its character in upper case (Space is a single blank).
  static QString label(qint64 id);
  // The first key in table order whose label is exactly text.
  static std::optional<qint64> findByLabel(const QString& text);
  // Return or Enter pressed alone (the keypad's too), not held down: what presses a button or
  // follows a link as Space does.
  static bool isPlainReturn(const QKeyEvent& event);
};
