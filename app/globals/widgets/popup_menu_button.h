#pragma once
// A drop-down of the settings forms: shows the current entry (icon, label in its own font) and a
// small arrow; a click opens a menu of every entry with the current one marked.
#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <functional>
#include <optional>
#include "app_export.h"

#include <QMenu>

class APP_EXPORT PopupMenuButton : public QAbstractButton {
  Q_OBJECT
 public:
  struct Entry {
    QString value;
    QString label;
    std::function<QPixmap(int size, const QColor& color)> icon;  // none: no icon
    std::optional<QFont> font;                                    // none: the default style
    std::optional<QColor> color = std::nullopt;                   // of the label in the menu; none: the menu's
  };
  static constexpr int entryHeight = 48;
  static constexpr int arrowSize = 16;
  static constexpr int iconSize = 20;
  static constexpr int maxTextWidth = 170;

  explicit PopupMenuButton(QWidget* parent = nullptr);

  // The entry whose value equals current is shown; with none, the current text itself.
  void setEntries(QList<Entry> entries, const QString& current);
  const QList<Entry>& entries() const { return _entries; }
  QString currentValue() const { return _current; }
  // The entry shown on the button, or none when the current value matches no entry.
  std::optional<Entry> shownEntry() const;
  QString shownText() const;
  // The colour of the text, icon and arrow; none: the palette's text colour.
  void setTextColor(std::optional<QColor> color);

  // A menu of the entries, each 48 high, that deletes itself when it closes; with current, the
  // entries are checkable and that one is marked and active.
  static QMenu* createMenu(const QList<Entry>& entries, const std::optional<QString>& current, QWidget* parent);

  // Opens the menu below the button (the menu deletes itself when it closes).
  void openMenu();
  QMenu* menu() const { return _menu; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void chosen(const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QColor _color() const;
  QFont _shownFont() const;

  QList<Entry> _entries;
  QString _current;
  std::optional<QColor> _textColor;
  QPointer<QMenu> _menu;
  bool _hovered = false;
};
