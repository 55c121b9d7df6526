#pragma once
// A labelled row of a settings form: the label (and an information button) at the left, the value
// in a rounded box at the right end; a label-only row is a notice in italics. When the row is too
// narrow for both, the value box moves under the label.
#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <optional>
#include "app_export.h"

class LineLimitedLabel;
class QToolButton;

class APP_EXPORT SettingsRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int maxLabelLines = 3;
  static constexpr int boxRadius = 8;
  static constexpr int boxPadding = 4;
  static constexpr QRgb boxFill = 0x40FFFFFF;  // white at 25 % behind the value
  // The box's fill in the current theme: white at 25 %, but where the labels are drawn in the
  // primary text colour on a light page's gradient, a shade that deepens it, so that the light
  // texts in the box stand out more, not less.
  static QColor boxFillFor(bool usePrimaryTextColor);
  // What shows in a primary-text row's box: its fill over each colour of the page beneath.
  static QList<QColor> boxGrounds();
  static constexpr int gap = 16;
  static constexpr int minLabelWidth = 120;

  struct Options {
    QMargins insets;
    bool usePrimaryTextColor = false;
    bool labelOnly = false;
    std::optional<QFont::Weight> fontWeight;
    std::optional<QString> infoText;
  };

  // Takes ownership of value (as a rule a SettingsValue); a label-only row may pass null.
  SettingsRow(const QString& label, QWidget* value, Options options, QWidget* parent = nullptr);
  SettingsRow(const QString& label, QWidget* value, QWidget* parent = nullptr);

  QString label() const;
  void setLabel(const QString& label);
  LineLimitedLabel* labelView() const { return _label; }
  QWidget* value() const { return _value; }
  // The rounded box around the value; null in a label-only row.
  QWidget* valueBox() const { return _box; }
  QToolButton* infoButton() const { return _info; }
  bool isLabelOnly() const { return _options.labelOnly; }
  // Whether the value box stands under the label at the current width.
  bool isWrapped() const { return _wrapped; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _nameControls(const QString& label);
  struct Geometry {
    QRect label, info, box;
    bool wrapped = false;
    int height = 0;
  };
  Geometry _geometry(int width) const;
  void _place();

  Options _options;
  LineLimitedLabel* _label = nullptr;
  QToolButton* _info = nullptr;
  QWidget* _box = nullptr;
  QWidget* _value = nullptr;
  QList<QPointer<QWidget>> _named;  // the controls named after the row's title
  bool _wrapped = false;
};
