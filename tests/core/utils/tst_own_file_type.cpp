// The application's own document type as the desktop sees it once installed: the description
// the install puts under share/mime, read by Qt's type database as a desktop's file dialog reads
// it; Qt's own file dialog then names .kvnd files by it, in the list and in its filter.
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include "core/async.h"
#include "core/utils/app_fonts.h"
#include "core/utils/qt_file_picker.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "support/real_file_dialog.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
QTemporaryDir& dataDir() {
  static QTemporaryDir dir;
  return dir;
}

// Where cmake --install puts it, in a data folder of the desktop's search path.
bool installDescription() {
  const QString packages = dataDir().filePath(QStringLiteral("mime/packages"));
  return QDir().mkpath(packages) &&
         QFile::copy(TestSupport::fixture(QStringLiteral("../../host/kestrivane-mime.xml")),
                     QDir(packages).filePath(QStringLiteral("kestrivane.xml")));
}

void useTitle(const QString& title) {
  GlobalController::resetStaticForTesting();
  auto profile = std::make_unique<AppProfile>();
  profile->appTitle = title;
  GlobalController::setAppProfile(std::move(profile));
}

// The application's open dialog on `folder`, for files of `extensions`; `done` once it is closed.
QCoro::Task<> pickOpenIn(QString folder, QStringList extensions, bool* done) {
  FileOpenRequest request;
  request.title = QStringLiteral("Open");
  request.extensions = std::move(extensions);
  request.initialLocation = std::move(folder);
  co_await FilePicker::instance().pickOpen(request);
  *done = true;
}
}  // namespace

class TstOwnFileType : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(dataDir().isValid());
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TestSupport::loadTranslations();
    // The dialog in the application's own style, as a user sees it.
    AppFonts::registerAll();
    ThemeApplier::apply(AppThemes::getThemeData());
  }

  void cleanupTestCase() {
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    GlobalController::resetStaticForTesting();
  }

  void theDatabaseKnowsTheType() {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("Evening News.kvnd"), QMimeDatabase::MatchExtension);
    QCOMPARE(type.name(), QStringLiteral("application/kvnd"));
    QVERIFY(type.inherits(QStringLiteral("application/json")));
    QCOMPARE(type.globPatterns(), QStringList{QStringLiteral("*.kvnd")});
  }

  // The filter takes the type's name in the interface language: the same in every edition, where
  // the translated fallback names the edition.
  void theFilterNamesTheType_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::newRow("English") << "en_US" << "Kestrivane document";
    QTest::newRow("French") << "fr_FR" << "Document Kestrivane";
    QTest::newRow("Spanish") << "es_ES" << "Documento de Kestrivane";
  }

  void theFilterNamesTheType() {
    QFETCH(QString, language);
    QFETCH(QString, name);
    useTitle(QStringLiteral("Kestrivane Remote"));
    AppTranslations::setCurrentLocale(AppTranslations::getLocale(language));
    QCOMPARE(QtFilePicker::typeName(QStringLiteral("kvnd")), name);
    // The description and the translated names of the filter say the same.
    useTitle(QStringLiteral("Kestrivane"));
    QCOMPARE(tr_(QStringLiteral("fileDialogFilterKvnd"), {QStringLiteral("Kestrivane")}), name);
    // Other types keep the application's own names.
    QCOMPARE(QtFilePicker::typeName(QStringLiteral("txt")), tr_(QStringLiteral("fileDialogFilterTxt")));
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The application's default locale follows the interface language, so Qt's own lists read in it.
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
  }

  // In the list too the type reads in the interface language, whatever the system's.
  void qtsDialogShowsTheType_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picture");
    QTest::newRow("English") << "en_US" << "Kestrivane document" << "file-dialog-kestrivane-document.png";
    QTest::newRow("French") << "fr_FR" << "Document Kestrivane" << "file-dialog-kestrivane-document-fr.png";
  }

  void qtsDialogShowsTheType() {
    QFETCH(QString, language);
    QFETCH(QString, name);
    QFETCH(QString, picture);
    useTitle(QStringLiteral("Kestrivane"));
    AppTranslations::setCurrentLocale(AppTranslations::getLocale(language));
    QTemporaryDir folder;
    QVERIFY(TestSupport::writeFile(folder.filePath(QStringLiteral("Evening News.kvnd")), R"({"scripts":[]})"));
    bool done = false;
    spawn(pickOpenIn(folder.path(), {QStringLiteral("kvnd"), QStringLiteral("txt")}, &done));
    QFileDialog* dialog = TestSupport::shownFileDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->nameFilters().at(1), name + QStringLiteral(" (*.kvnd)"));
    if (language == QLatin1String("en_US"))
      QCOMPARE(dialog->nameFilters(),
               QStringList({QStringLiteral("Supported files (*.kvnd *.txt)"), QStringLiteral("Kestrivane document (*.kvnd)"),
                            QStringLiteral("Plain text (*.txt)")}));
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(model);
    QTRY_VERIFY(model->index(folder.filePath(QStringLiteral("Evening News.kvnd"))).isValid());
    const QModelIndex file = model->index(folder.filePath(QStringLiteral("Evening News.kvnd")));
    QTRY_COMPARE(model->type(file), name);
    // The type reads whole in the list, not cut to fit a narrow column.
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(list);
    const QModelIndex type = file.siblingAtColumn(2);
    QTRY_VERIFY(list->columnWidth(2) >= list->fontMetrics().horizontalAdvance(model->data(type).toString()));
    QVERIFY(dialog->grab().save(TestSupport::artifactPath(picture)));
    dialog->reject();
    QTRY_VERIFY(done);
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  }

  // Sizes and dates in the list follow the interface language too, not the system's (English
  // here): "10,39 Kio" and a French date in French.
  void qtsDialogWritesSizesAndDatesInTheInterfaceLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en_US";
    QTest::newRow("French") << "fr_FR";
    QTest::newRow("Spanish") << "es_ES";
  }

  void qtsDialogWritesSizesAndDatesInTheInterfaceLanguage() {
    QFETCH(QString, language);
    useTitle(QStringLiteral("Kestrivane"));
    AppTranslations::setCurrentLocale(AppTranslations::getLocale(language));
    const QLocale shown = AppTranslations::getLocale(language);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Evening News.txt"));
    QVERIFY(TestSupport::writeFile(path, QByteArray(10640, 'a')));
    bool done = false;
    spawn(pickOpenIn(folder.path(), {QStringLiteral("txt")}, &done));
    QFileDialog* dialog = TestSupport::shownFileDialog();
    QVERIFY(dialog);
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dialog->findChild<QFileSystemModel*>();
    QVERIFY(list && files);
    QTRY_VERIFY(files->index(path).isValid());
    // What the list shows: its own model's rows, found by the file's name.
    QModelIndex row;
    QTRY_VERIFY([&] {
      const QModelIndex parent = list->rootIndex();
      for (int r = 0; r < list->model()->rowCount(parent); ++r)
        if (list->model()->index(r, 0, parent).data().toString() == QLatin1String("Evening News.txt"))
          return (row = list->model()->index(r, 0, parent)).isValid();
      return false;
    }());
    const QDateTime modified = QFileInfo(path).lastModified();
    QCOMPARE(row.siblingAtColumn(1).data().toString(), shown.formattedDataSize(10640));
    QCOMPARE(row.siblingAtColumn(3).data().toString(), shown.toString(modified, QLocale::ShortFormat));
    if (language != QLatin1String("en_US"))
      QVERIFY(row.siblingAtColumn(1).data().toString() != QLocale(QLocale::English).formattedDataSize(10640));
    QVERIFY(dialog->grab().save(TestSupport::artifactPath(QStringLiteral("file-dialog-sizes-%1.png").arg(language))));
    dialog->reject();
    QTRY_VERIFY(done);
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  }
};

int main(int argc, char** argv) {
  // The type database reads the search path once, when first asked.
  if (!dataDir().isValid() || !installDescription()) return 1;
  const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
  qputenv("XDG_DATA_DIRS", dataDir().path().toLocal8Bit() + ':' + (dirs.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : dirs));
  // Qt's dialog keeps its column widths from one run to the next (in the tests' home, from other
  // tests too): this one starts from a home of its own.
  qputenv("HOME", dataDir().path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", dataDir().filePath(QStringLiteral(".config")).toLocal8Bit());
  QApplication application(argc, argv);
  TstOwnFileType test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_own_file_type.moc"
