// The editor's paced layout: a long script is laid out to its end in slices from the event loop.
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include "modules/editor/widgets/layout_pacer.h"

class TestLayoutPacer : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void laysTheWholeDocumentOutAndGrowsTheScrollRange_data() {
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << 1;
    QTest::newRow("many lines") << 40000;
  }
  void laysTheWholeDocumentOutAndGrowsTheScrollRange() {
    QFETCH(int, lines);
    QStringList text;
    for (int i = 0; i < lines; ++i) text << QStringLiteral("Line %1 of the script, long enough to wrap once or twice in a narrow editor.").arg(i);
    QTextDocument document;
    document.setPlainText(text.join(QLatin1Char('\n')));
    QTextEdit edit;
    edit.resize(300, 200);
    edit.setDocument(&document);
    edit.show();
    LayoutPacer pacer(&document);
    QSignalSpy finished(&pacer, &LayoutPacer::finished);
    QVERIFY(finished.wait(60000) || !finished.isEmpty());
    QCOMPARE(pacer.laidOutTo(), document.characterCount());
    QVERIFY(!pacer.pending());
    if (lines > 1) QVERIFY(edit.verticalScrollBar()->maximum() > lines * 10);

    // A new width sends the layout back to the start; the pacer takes it up again.
    edit.resize(200, 200);
    QVERIFY(QTest::qWaitFor([&] { return !pacer.pending(); }, 60000));
    QCOMPARE(pacer.laidOutTo(), document.characterCount());
  }
};

QTEST_MAIN(TestLayoutPacer)
#include "tst_layout_pacer.moc"
