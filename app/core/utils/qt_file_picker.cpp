#include "core/utils/qt_file_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QWindow>
#include <QTimer>
#include <QFileIconProvider>
#include <QMutex>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QTreeView>
#include <memory>
#include <qcoro/qcorosignal.h>
#include "core/app_context.h"
#include "core/utils/storage_location.h"
#include "core/window_manager.h"
#include "translations/app_translations.h"

namespace {
const QString ownExtension = QStringLiteral("kvnd");

QPointer<QFileDialog>& shownDialog() {
  static QPointer<QFileDialog> dialog;
  return dialog;
}

// A dialog without a parent is a window of its own, which outlives the application's window.
QWidget* dialogParent() {
  QWidget* active = QApplication::activeWindow();
  return active ? active : WindowManager::instance().window();
}

QString startFolder(const QString& requested) {
  if (!requested.isEmpty()) return requested;
  try {
    return AppContext::current().documentsFolder();
  } catch (const std::exception&) {
    return {};
  }
}

struct DialogDeleter {
  void operator()(QFileDialog* dialog) const {
    if (dialog) dialog->deleteLater();
  }
};

// The list's size, type and date columns start narrower than the style's padded texts, which
// reach a user as "Ke...nt": each folder's listing fits them to what it shows.
void fitDetailColumns(QFileDialog* dialog) {
  auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = dialog->findChild<QFileSystemModel*>();
  if (!list || !model) return;
  QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [list] {
    for (int column = 1; column < list->header()->count(); ++column) list->resizeColumnToContents(column);
  });
}

// Qt's list names a file's type by the database's name in the system's language: the
// application's own documents are named in the interface's, as the filter names them. The list
// asks from a thread of its own, so the name is set here and read under a lock.
class OwnTypeNames : public QFileIconProvider {
 public:
  void setName(const QString& name) {
    const QMutexLocker lock(&_mutex);
    _name = name;
  }
  QString type(const QFileInfo& info) const override {
    if (info.suffix().compare(ownExtension, Qt::CaseInsensitive) == 0 && !info.isDir()) {
      const QMutexLocker lock(&_mutex);
      if (!_name.isEmpty()) return _name;
    }
    return QFileIconProvider::type(info);
  }

 private:
  mutable QMutex _mutex;
  QString _name;
};

// Qt's list writes sizes and dates in the system's language, whatever the application's: they are
// written here again in the interface's (the default locale, which follows it), at each showing.
class InterfaceLocaleColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
      case sizeColumn:
        if (files->isDir(source)) return QIdentityProxyModel::data(index, role);
        return QLocale().formattedDataSize(files->size(source));
      case dateColumn: return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
      default: return QIdentityProxyModel::data(index, role);
    }
  }

 private:
  static constexpr int sizeColumn = 1;
  static constexpr int dateColumn = 3;
};

// One for the run: a dialog's list may still ask after the dialog has gone.
OwnTypeNames& ownTypeNames() {
  static auto* names = new OwnTypeNames;
  return *names;
}

// A popup of the dialog (its file name's completer) can still be up when the desktop gives the
// keyboard back to the window beneath, and Qt ignores a change of window during a popup: the
// window then has the keyboard without the application knowing it, and keys reach no widget,
// not even Tab, until a click. Once the dialog has gone, the application is told again.
void catchUpActiveWindow(const QPointer<QWidget>& beneath) {
  QTimer::singleShot(0, qApp, [beneath] {
    QWidget* window = beneath ? beneath->window() : nullptr;
    if (!window || QApplication::activeWindow() == window) return;
    if (QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == window->windowHandle())
      QApplication::setActiveWindow(window);
  });
}

// The dialog is owned here, not deleted on close: its choice is read once it has finished, and
// only then does it go. (A dialog that deletes itself on close is gone before the awaiting code
// resumes, and the choice is lost with it.)
QCoro::Task<std::optional<QString>> run(QFileDialog* created) {
  std::unique_ptr<QFileDialog, DialogDeleter> owner(created);
  QPointer<QFileDialog> dialog(created);
  shownDialog() = dialog;
  ownTypeNames().setName(QtFilePicker::typeName(ownExtension));
  dialog->setIconProvider(&ownTypeNames());
  dialog->setProxyModel(new InterfaceLocaleColumns(dialog));
  fitDetailColumns(dialog);
  const QPointer<QWidget> beneath = dialog->parentWidget();
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  catchUpActiveWindow(beneath);
  if (!dialog) {
    owner.release();  // its parent window went first and took it along
    co_return std::nullopt;
  }
  if (result != QDialog::Accepted) co_return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  if (files.isEmpty() || files.first().isEmpty()) co_return std::nullopt;
  co_return files.first();
}

// The name the desktop's type database gives the application's own documents, once the
// installed description is there; in the interface language, which the database takes from the
// default locale.
std::optional<QString> installedTypeName(const QString& extension) {
  if (extension != ownExtension) return std::nullopt;
  const QMimeType type = QMimeDatabase().mimeTypeForName(StorageLocation::mimeTypeOf(extension).value_or(QString()));
  if (!type.isValid() || !type.globPatterns().contains(QStringLiteral("*.") + extension)) return std::nullopt;
  const QLocale before;
  QLocale::setDefault(AppTranslations::currentLocale().value_or(before));
  const QString name = type.comment();
  QLocale::setDefault(before);
  if (name.isEmpty() || name == type.name()) return std::nullopt;
  return name;
}
}  // namespace

QString QtFilePicker::typeName(const QString& extension) {
  if (const auto installed = installedTypeName(extension)) return *installed;
  const QString key = QStringLiteral("fileDialogFilter") + extension.left(1).toUpper() + extension.mid(1).toLower();
  const QString name = tr_(key, {AppContext::current().appTitle()});
  return name == key ? extension.toUpper() : name;
}

QStringList QtFilePicker::nameFilters(const QStringList& extensions) {
  if (extensions.isEmpty()) return {};
  QStringList filters;
  QStringList all;
  for (const QString& extension : extensions) {
    const QString pattern = QStringLiteral("*.") + extension;
    all << pattern;
    filters << typeName(extension) + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  if (extensions.size() > 1)
    filters.prepend(tr_(QStringLiteral("fileDialogFilterSupported")) + QStringLiteral(" (") + all.join(QLatin1Char(' ')) +
                    QLatin1Char(')'));
  return filters;
}

QFileDialog* QtFilePicker::openDialog() { return shownDialog().data(); }

QCoro::Task<std::optional<QString>> QtFilePicker::pickOpen(FileOpenRequest request) {
  auto* dialog = new QFileDialog(dialogParent(), request.title, startFolder(request.initialLocation));
  dialog->setNameFilters(nameFilters(request.extensions));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  co_return co_await run(dialog);
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickSave(FileSaveRequest request) {
  auto* dialog = new QFileDialog(dialogParent(), request.title, startFolder(QString()));
  dialog->setNameFilters(nameFilters(request.extensions));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // The caller asks its own replace question, with its own text.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->selectFile(request.suggestedName);
  co_return co_await run(dialog);
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickFolder(QString initialLocation) {
  auto* dialog = new QFileDialog(dialogParent(), QString(), startFolder(initialLocation));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  co_return co_await run(dialog);
}
