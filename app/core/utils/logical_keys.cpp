/*
 * Maps keyboard input to numeric logical-key ids and back, with a display label for each. A single
 * Index, built on first use, holds the table: one row per printable ASCII character except the
 * capitals, followed by otherKeys, with hashes from id, plain Qt key and keypad Qt key to a row.
 * fromKeyEvent normalises Shift on the digit row and then uses fromQtKey, which tries the keypad
 * keys, the left and right modifiers, the table and finally the character itself. toQtKey, label
 * and findByLabel read the same table the other way, and characters outside the table are stored
 * as lower-case code points and shown in upper case.
 */
#include "core/utils/logical_keys.h"

#include <QHash>
#include <QKeyEvent>
#include <optional>

namespace {
// Keys that are not characters; order is the order in which labels are searched after the printable keys.
constexpr LogicalKey otherKeys[] = {
    {0x100000008, "Backspace", Qt::Key_Backspace, false},
    {0x100000009, "Tab", Qt::Key_Tab, false},
    {0x10000000D, "Enter", Qt::Key_Return, false},
    {0x10000001B, "Escape", Qt::Key_Escape, false},
    {0x10000007F, "Delete", Qt::Key_Delete, false},
    {0x100000103, "Alt Graph", Qt::Key_AltGr, false},
    {0x100000104, "Caps Lock", Qt::Key_CapsLock, false},
    {0x100000106, "Fn", 0, false},
    {0x10000010A, "Num Lock", Qt::Key_NumLock, false},
    {0x10000010C, "Scroll Lock", Qt::Key_ScrollLock, false},
    {0x100000301, "Arrow Down", Qt::Key_Down, false},
    {0x100000302, "Arrow Left", Qt::Key_Left, false},
    {0x100000303, "Arrow Right", Qt::Key_Right, false},
    {0x100000304, "Arrow Up", Qt::Key_Up, false},
    {0x100000305, "End", Qt::Key_End, false},
    {0x100000306, "Home", Qt::Key_Home, false},
    {0x100000307, "Page Down", Qt::Key_PageDown, false},
    {0x100000308, "Page Up", Qt::Key_PageUp, false},
    {0x100000401, "Clear", Qt::Key_Clear, false},
    {0x100000402, "Copy", Qt::Key_Copy, false},
    {0x100000404, "Cut", Qt::Key_Cut, false},
    {0x100000407, "Insert", Qt::Key_Insert, false},
    {0x100000408, "Paste", Qt::Key_Paste, false},
    {0x100000409, "Redo", Qt::Key_Redo, false},
    {0x10000040A, "Undo", Qt::Key_Undo, false},
    {0x100000504, "Cancel", Qt::Key_Cancel, false},
    {0x100000505, "Context Menu", Qt::Key_Menu, false},
    {0x100000507, "Find", Qt::Key_Find, false},
    {0x100000508, "Help", Qt::Key_Help, false},
    {0x100000509, "Pause", Qt::Key_Pause, false},
    {0x10000050A, "Play", Qt::Key_Play, false},
    {0x10000050C, "Select", Qt::Key_Select, false},
    {0x10000050D, "Zoom In", Qt::Key_ZoomIn, false},
    {0x10000050E, "Zoom Out", Qt::Key_ZoomOut, false},
    {0x100000601, "Brightness Down", Qt::Key_MonBrightnessDown, false},
    {0x100000602, "Brightness Up", Qt::Key_MonBrightnessUp, false},
    {0x100000603, "Camera", Qt::Key_Camera, false},
    {0x100000604, "Eject", Qt::Key_Eject, false},
    {0x100000605, "Log Off", Qt::Key_LogOff, false},
    {0x100000606, "Power", Qt::Key_PowerOff, false},
    {0x100000608, "Print Screen", Qt::Key_Print, false},
    {0x100000609, "Hibernate", Qt::Key_Hibernate, false},
    {0x10000060A, "Standby", Qt::Key_Standby, false},
    {0x10000060B, "Wake Up", Qt::Key_WakeUp, false},
    {0x100000801, "F1", Qt::Key_F1, false},
    {0x100000802, "F2", Qt::Key_F2, false},
    {0x100000803, "F3", Qt::Key_F3, false},
    {0x100000804, "F4", Qt::Key_F4, false},
    {0x100000805, "F5", Qt::Key_F5, false},
    {0x100000806, "F6", Qt::Key_F6, false},
    {0x100000807, "F7", Qt::Key_F7, false},
    {0x100000808, "F8", Qt::Key_F8, false},
    {0x100000809, "F9", Qt::Key_F9, false},
    {0x10000080A, "F10", Qt::Key_F10, false},
    {0x10000080B, "F11", Qt::Key_F11, false},
    {0x10000080C, "F12", Qt::Key_F12, false},
    {0x10000080D, "F13", Qt::Key_F13, false},
    {0x10000080E, "F14", Qt::Key_F14, false},
    {0x10000080F, "F15", Qt::Key_F15, false},
    {0x100000810, "F16", Qt::Key_F16, false},
    {0x100000811, "F17", Qt::Key_F17, false},
    {0x100000812, "F18", Qt::Key_F18, false},
    {0x100000813, "F19", Qt::Key_F19, false},
    {0x100000814, "F20", Qt::Key_F20, false},
    {0x100000815, "F21", Qt::Key_F21, false},
    {0x100000816, "F22", Qt::Key_F22, false},
    {0x100000817, "F23", Qt::Key_F23, false},
    {0x100000818, "F24", Qt::Key_F24, false},
    {0x100000A01, "Close", Qt::Key_Close, false},
    {0x100000A02, "Mail Forward", Qt::Key_MailForward, false},
    {0x100000A03, "Mail Reply", Qt::Key_Reply, false},
    {0x100000A04, "Mail Send", Qt::Key_Send, false},
    {0x100000A05, "Media Play Pause", Qt::Key_MediaTogglePlayPause, false},
    {0x100000A07, "Media Stop", Qt::Key_MediaStop, false},
    {0x100000A08, "Media Track Next", Qt::Key_MediaNext, false},
    {0x100000A09, "Media Track Previous", Qt::Key_MediaPrevious, false},
    {0x100000A0A, "New", Qt::Key_New, false},
    {0x100000A0B, "Open", Qt::Key_Open, false},
    {0x100000A0C, "Print", Qt::Key_Printer, false},
    {0x100000A0D, "Save", Qt::Key_Save, false},
    {0x100000A0E, "Spell Check", Qt::Key_Spell, false},
    {0x100000A0F, "Audio Volume Down", Qt::Key_VolumeDown, false},
    {0x100000A10, "Audio Volume Up", Qt::Key_VolumeUp, false},
    {0x100000A11, "Audio Volume Mute", Qt::Key_VolumeMute, false},
    {0x200000100, "Control Left", Qt::Key_Control, false},
    {0x200000101, "Control Right", 0, false},
    {0x200000102, "Shift Left", Qt::Key_Shift, false},
    {0x200000103, "Shift Right", 0, false},
    {0x200000104, "Alt Left", Qt::Key_Alt, false},
    {0x200000105, "Alt Right", 0, false},
    {0x200000106, "Meta Left", Qt::Key_Meta, false},
    {0x200000107, "Meta Right", 0, false},
    {0x2000001F0, "Control", 0, false},
    {0x2000001F2, "Shift", 0, false},
    {0x2000001F4, "Alt", 0, false},
    {0x2000001F6, "Meta", 0, false},
    {0x20000020D, "Numpad Enter", Qt::Key_Enter, true},
    {0x20000022A, "Numpad Multiply", Qt::Key_Asterisk, true},
    {0x20000022B, "Numpad Add", Qt::Key_Plus, true},
    {0x20000022C, "Numpad Comma", Qt::Key_Comma, true},
    {0x20000022D, "Numpad Subtract", Qt::Key_Minus, true},
    {0x20000022E, "Numpad Decimal", Qt::Key_Period, true},
    {0x20000022F, "Numpad Divide", Qt::Key_Slash, true},
    {0x200000230, "Numpad 0", Qt::Key_0, true},
    {0x200000231, "Numpad 1", Qt::Key_1, true},
    {0x200000232, "Numpad 2", Qt::Key_2, true},
    {0x200000233, "Numpad 3", Qt::Key_3, true},
    {0x200000234, "Numpad 4", Qt::Key_4, true},
    {0x200000235, "Numpad 5", Qt::Key_5, true},
    {0x200000236, "Numpad 6", Qt::Key_6, true},
    {0x200000237, "Numpad 7", Qt::Key_7, true},
    {0x200000238, "Numpad 8", Qt::Key_8, true},
    {0x200000239, "Numpad 9", Qt::Key_9, true},
    {0x20000023D, "Numpad Equal", Qt::Key_Equal, true},
};

// The X11 key symbols that tell the right-hand modifier from the left one.
constexpr quint32 xkShiftR = 0xffe2, xkControlR = 0xffe4, xkMetaR = 0xffe8, xkAltR = 0xffea, xkSuperR = 0xffec;

// Printable characters are stored in lower case; the label shows the upper case.
bool isPrintableAscii(qint64 id) { return id >= 0x20 && id <= 0x7E && !(id >= 'A' && id <= 'Z'); }

// The table is in search order; each hash maps a key to a row index in it.
struct Index {
  QList<LogicalKey> table;
  QHash<qint64, int> byId;
  QHash<int, int> byQtKey;        // keys without the keypad modifier
  QHash<int, int> byKeypadQtKey;  // keys Qt reports with the keypad modifier
  // The printable rows come first, so findByLabel tries them before otherKeys.
  Index() {
    // Each label is its upper-case character followed by a NUL, stored in a static array so the
    // pointers kept in the table stay valid.
    static const QByteArray printableLabels = [] {
      QByteArray out;
      for (int c = 0x20; c <= 0x7E; ++c) {
        if (!isPrintableAscii(c)) continue;
        out.append(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
        out.append('\0');
      }
      return out;
    }();
    const char* label = printableLabels.constData();
    for (int c = 0x20; c <= 0x7E; ++c) {
      if (!isPrintableAscii(c)) continue;
      // A letter's Qt key is its capital: 'a' gets Qt key 0x41 and label "A"; other characters
      // keep their own code, '1' getting Qt key 0x31.
      const int qtKey = (c >= 'a' && c <= 'z') ? c - 32 : c;
      table.append({c, label, qtKey, false});
      label += 2;
    }
    for (const LogicalKey& key : otherKeys) table.append(key);
    for (int i = 0; i < table.size(); ++i) {
      byId.insert(table[i].id, i);
      // Rows with Qt key 0, such as "Fn" or the right-hand modifiers, are found only by id and
      // label.
      if (table[i].qtKey == 0) continue;
      (table[i].keypad ? byKeypadQtKey : byQtKey).insert(table[i].qtKey, i);
    }
  }
};

// A function-local static, built once on first use; the language makes that first construction
// thread-safe.
const Index& index() {
  static const Index instance;
  return instance;
}

// The digit row by where the key lies, whatever it types: X11 and Wayland key codes 10 to 18 are
// the digits 1 to 9, 19 is 0.
std::optional<qint64> digitRowKey(quint32 nativeScanCode) {
#if defined(Q_OS_LINUX)
  // Example: scan code 12 is the key that types 3 without Shift, and gives '3'. Other platforms
  // never match.
  if (nativeScanCode >= 10 && nativeScanCode <= 18) return qint64('1' + (nativeScanCode - 10));
  if (nativeScanCode == 19) return qint64('0');
#else
  Q_UNUSED(nativeScanCode);
#endif
  return std::nullopt;
}

// Upper- and lower-case forms of a character give one id.
qint64 lowerCodePoint(char32_t code) { return static_cast<qint64>(QChar::toLower(static_cast<char32_t>(code))); }
}  // namespace

const QList<LogicalKey>& LogicalKeys::table() { return index().table; }

qint64 LogicalKeys::fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text,
                              quint32 nativeVirtualKey) {
  const Index& ix = index();
  // The keypad map comes first, so Key_5 with the keypad modifier gives "Numpad 5" and without it
  // the printable '5'.
  if (modifiers.testFlag(Qt::KeypadModifier)) {
    const auto it = ix.byKeypadQtKey.constFind(qtKey);
    if (it != ix.byKeypadQtKey.constEnd()) return ix.table[*it].id;
  }
  switch (qtKey) {
    // The native virtual key tells the right-hand modifier from the left; any other value,
    // including that of a platform without X11 symbols, gives the left one.
    case Qt::Key_Shift: return nativeVirtualKey == xkShiftR ? LogicalKeyIds::shiftRight : LogicalKeyIds::shiftLeft;
    case Qt::Key_Control:
      return nativeVirtualKey == xkControlR ? LogicalKeyIds::controlRight : LogicalKeyIds::controlLeft;
    case Qt::Key_Alt: return nativeVirtualKey == xkAltR ? LogicalKeyIds::altRight : LogicalKeyIds::altLeft;
    case Qt::Key_Meta:
      return (nativeVirtualKey == xkMetaR || nativeVirtualKey == xkSuperR) ? LogicalKeyIds::metaRight
                                                                           : LogicalKeyIds::metaLeft;
    case Qt::Key_Super_L: return LogicalKeyIds::metaLeft;
    case Qt::Key_Super_R: return LogicalKeyIds::metaRight;
    // Shift+Tab is reported as Backtab but stored as Tab, with the Shift left to the modifiers.
    case Qt::Key_Backtab: return LogicalKeyIds::tab;
    // Key_Enter without the keypad modifier is the same id as Return.
    case Qt::Key_Enter: return LogicalKeyIds::enter;
    default: break;
  }
  const auto it = ix.byQtKey.constFind(qtKey);
  if (it != ix.byQtKey.constEnd()) return ix.table[*it].id;
  // Qt names other characters by their upper-case code point.
  if (qtKey > 0 && qtKey < 0x01000000) return lowerCodePoint(static_cast<char32_t>(qtKey));
  const QList<uint> codes = text.toUcs4();
  // The typed text is the last resort, for a key Qt has no code for, if it is a single printable
  // character.
  if (codes.size() == 1 && QChar::isPrint(codes.first())) return lowerCodePoint(codes.first());
  return LogicalKeyIds::unidentified;
}

qint64 LogicalKeys::fromKeyEvent(const QKeyEvent& event) {
  // A key of the digit row is its digit with Shift as without, as a letter is its lower case: Qt
  // names Shift+1 by the "!" it types, which would tie a stored assignment to one keyboard layout.
  if (event.modifiers().testFlag(Qt::ShiftModifier) && !event.modifiers().testFlag(Qt::KeypadModifier)) {
    // Only with Shift and not on the keypad, so Shift+1 on scan code 10 gives '1', whatever the
    // layout types.
    if (const std::optional<qint64> digit = digitRowKey(event.nativeScanCode())) return *digit;
  }
  return fromQtKey(event.key(), event.modifiers(), event.text(), event.nativeVirtualKey());
}

std::optional<int> LogicalKeys::toQtKey(qint64 id) {
  const Index& ix = index();
  const auto it = ix.byId.constFind(id);
  if (it != ix.byId.constEnd()) {
    // Rows with Qt key 0 have no Qt key to give.
    if (ix.table[*it].qtKey == 0) return std::nullopt;
    return ix.table[*it].qtKey;
  }
  // The reverse of fromQtKey's lowering: a non-ASCII character id becomes its upper-case code
  // point. Ids up to 0x7E outside the table, such as capitals or controls, give none.
  if (id > 0x7E && id < 0x01000000) return static_cast<int>(QChar::toUpper(static_cast<char32_t>(id)));
  return std::nullopt;
}

QString LogicalKeys::label(qint64 id) {
  const Index& ix = index();
  const auto it = ix.byId.constFind(id);
  if (it != ix.byId.constEnd()) return QString::fromLatin1(ix.table[*it].label);
  // Any Unicode code point outside the table is shown as itself in upper case; anything else is
  // shown as its hex id, 0x300000001 as "Key 0x300000001".
  if (id > 0 && id < 0x110000) {
    const char32_t code = static_cast<char32_t>(id);
    return QString::fromUcs4(&code, 1).toUpper();
  }
  return QStringLiteral("Key 0x%1").arg(QString::number(id, 16).toUpper());
}

std::optional<qint64> LogicalKeys::findByLabel(const QString& text) {
  // A linear search matching labels exactly and with case, so only labels in the table are found,
  // not those made for other characters.
  for (const LogicalKey& key : table())
    if (text == QLatin1String(key.label)) return key.id;
  return std::nullopt;
}

bool LogicalKeys::isPlainReturn(const QKeyEvent& event) {
  // Both Return keys count, but not a repeat from holding the key, and no modifier but the keypad
  // flag may be held.
  return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && !event.isAutoRepeat() &&
         (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
