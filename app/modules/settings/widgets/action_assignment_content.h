#pragma once
// The action-assignment sheet: one row per prompter action with a chip per input and an add menu,
// and Reset, Import, Export, Save and Close. It edits a copy of the settings' assignments and
// writes it back only on Save; every add dialog that listens for media keys stops when it closes.
// Escape is its Close, and closing the window with unsaved edits asks Close's question first.
#include <optional>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/prompts.h"
#include "globals/models/app_settings.h"

class ActionAssignmentChip;
class ChipWrap;
class GlobalController;
class MenuIconButton;
class PopupMenuButton;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class SettingsHeader;
class SettingsRow;

class APP_EXPORT ActionAssignmentContent : public QWidget {
  Q_OBJECT
 public:
  static constexpr int headerSpace = 24;
  static constexpr int rowSpace = 8;
  static constexpr int menuDelayMs = 100;
  static constexpr int savedSnackbarDelayMs = 100;
  static constexpr int mediaHelperWidth = 240;
  // Header buttons by name: "reset", "import", "export", "save", "close", and "menu" on a narrow window.
  static const QStringList& headerButtonNames();

  explicit ActionAssignmentContent(QWidget* parent = nullptr);

  // The sheet is shown under this handle, so that its own buttons close it.
  const PromptHandle& handle() const { return _handle; }
  const ActionAssignments& actionAssignments() const { return _edited; }
  bool changed() const { return _changed; }

  SettingsHeader* header() const { return _header; }
  // Null for a button the current layout does not show.
  QAbstractButton* headerButton(const QString& name) const { return _buttons.value(name); }
  QList<SettingsRow*> rows() const;
  SettingsRow* row(PrompterActions action) const;
  QList<ActionAssignmentChip*> chips(PrompterActions action) const;
  MenuIconButton* addButton(PrompterActions action) const;
  // The selection box of the open gesture or media dialog.
  PopupMenuButton* selectionBox() const { return _selection; }

  QCoro::Task<> handleReset();
  QCoro::Task<> handleImport();
  QCoro::Task<> handleExport();
  QCoro::Task<> save();
  QCoro::Task<> close();
  QCoro::Task<> removeChip(PrompterActions action, CommandPtr command);
  QCoro::Task<> showAddKeyboard(PrompterActions action);
  QCoro::Task<> showAddGesture(PrompterActions action);
  QCoro::Task<> showAddMedia(PrompterActions action);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _buildHeader();
  // With the action just edited, whose row keeps the keyboard.
  void _buildRows(std::optional<PrompterActions> edited = std::nullopt);
  void _keepKeyboardOn(PrompterActions action);
  void _fitChips();
  void _markChanged();
  QCoro::Task<> _closeWindowAfterAsking();
  bool _windowIsWide() const;
  // A selection box (as in the gesture and media dialogs) of titles by value, with current shown.
  PopupMenuButton* _selectionBox(QList<std::pair<QString, QString>> entries, const QString& current, QWidget* parent);

  GlobalController* _global;
  ActionAssignments _edited;
  bool _changed = false;
  bool _saving = false;
  bool _windowMayClose = false;
  PromptHandle _handle;
  QVBoxLayout* _layout;
  SettingsHeader* _header = nullptr;
  QMap<QString, QAbstractButton*> _buttons;
  QScrollArea* _scroll;
  QWidget* _column;
  QVBoxLayout* _rowsLayout;
  QList<std::pair<PrompterActions, SettingsRow*>> _rows;
  QList<ChipWrap*> _wraps;
  QPointer<PopupMenuButton> _selection;
  QPointer<QWidget> _watchedWindow;
  bool _builtWide = false;
};
