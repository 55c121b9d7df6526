/*
 * Shows the given title as a single centred label that fills a vertical layout.
 */
#include "routes/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(title, this);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
}
