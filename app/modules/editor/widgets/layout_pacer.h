#pragma once
// Lays a document out for its editor in slices of a few milliseconds, one a turn of the event loop,
// in place of the text layout's own background steps: those grow to 200,000 characters each, and
// on a script of millions of characters each one holds the screen for tens of milliseconds.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include "app_export.h"

class QAbstractTextDocumentLayout;
class QTextDocument;

class APP_EXPORT LayoutPacer : public QObject {
  Q_OBJECT
 public:
  // Paces document's layout while this lives; document must already have its layout.
  explicit LayoutPacer(QTextDocument* document, QObject* parent = nullptr);
  ~LayoutPacer() override;

  // Where the laid-out part of the document ends: the lines before it are laid out, those from it not.
  int laidOutTo() const;
  // True while some of the document waits for its layout.
  bool pending() const;
  // The time a slice aims at.
  static constexpr int sliceMs = 8;

 Q_SIGNALS:
  // All of the document is laid out (until an edit or a new width sends the layout back).
  void finished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _step();

  QPointer<QTextDocument> _document;
  QPointer<QAbstractTextDocumentLayout> _layout;
  QTimer _tick;
  int _chunk = 4096;  // characters a slice lays out, fitted to sliceMs as it goes
};
