#include "modules/editor/easter_document.h"

#include <QFile>
#include <stdexcept>

QString EasterDocument::enciphered() {
  QFile file(QStringLiteral(":/lib/app/assets/data/easter.kvnd.enc"));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Missing asset: easter.kvnd.enc");
  return QString::fromLatin1(file.readAll());
}
