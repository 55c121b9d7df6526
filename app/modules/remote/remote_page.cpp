/*
 * Builds the remote screen as a scroll area holding up to two cards. Each card has a painted
 * shadow edge, an icon, a title, rows of label and value, a RemoteToggleButton and a hint. The
 * host card is left out in the remote profile; with no controller at all, both cards appear.
 * Clicks, typing and Enter are passed to the RemoteController, whose toggles run as spawned tasks,
 * and the page never changes remote state itself. Shown values come only from _refresh, which runs
 * again on every stateChanged of the service, and from _refreshConnections, which runs again when
 * the service's update hub marks the connection list dirty.
 */
#include "modules/remote/remote_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "core/utils/accessible_names.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/material_icons.h"
#include "modules/remote/remote_controller.h"
#include "modules/remote/widgets/remote_toggle_button.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

namespace {
// The same green and red as RemoteToggleButton's onColor and offColor, given as ARGB with full
// alpha.
constexpr QRgb yesColor = 0xFF4CAF50;
constexpr QRgb noColor = 0xFFF44336;

// A raised surface with rounded corners on the frame's tinted background.
class Card : public QWidget {
 public:
  explicit Card(QWidget* parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_StyledBackground, false); }

 protected:
  // The shadow rect ends two pixels below the surface rect, so only a thin band of it shows along
  // the bottom edge.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppThemeData& theme = AppThemes::currentTheme();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 1.5, -0.5, 0.5), 6, 6);  // a soft lower edge
    p.setBrush(theme.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5), 6, 6);
  }
};

// Declared ahead of its definition because text() below calls it.
void setColor(QLabel* label, const QColor& color);

QLabel* iconLabel(const QString& icon, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The theme colour, lightened on a dark card as far as a mark needs to stand out from it.
  const AppThemeData& theme = AppThemes::currentTheme();
  const QColor ink = ReadableColors::readableOn(theme.primary, {theme.surface}, ReadableColors::markRatio);
  // The pixmap is drawn at the label's device pixel ratio so the 28-pixel icon stays sharp on
  // high-density screens; the fixed 40 by 40 label centres it.
  label->setPixmap(MaterialIcons::pixmap(icon, 28, ink, label->devicePixelRatioF()));
  label->setFixedSize(40, 40);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel* text(const QString& value, QWidget* parent, int pixelSize = 14, bool bold = false, bool italic = false) {
  auto* label = new QLabel(value, parent);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  f.setItalic(italic);
  label->setFont(f);
  // What a label shows may come from another device: never read as markup.
  label->setTextFormat(Qt::PlainText);
  setColor(label, AppThemes::currentTheme().onSurface);
  return label;
}

// The application's style sheet sets text colours: these labels set theirs the same way.
void setColor(QLabel* label, const QColor& color) {
  // HexArgb keeps the alpha channel, which the muted hint colour needs: at alpha 0.6 the colour
  // name carries that opacity instead of losing it.
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
}

void setYesNo(QLabel* label, bool yes) {
  label->setText(tr_(yes ? QStringLiteral("Yes") : QStringLiteral("No")));
  // Green and red, as dark (or, on a dark card, as light) as a text must be to read on the card.
  const QColor hue = QColor::fromRgba(yes ? yesColor : noColor);
  setColor(label, ReadableColors::readableOn(hue, {AppThemes::currentTheme().surface}, ReadableColors::textTarget));
}

// The common frame of both cards: icon, title, rows of label and value, the switch at the right,
// the hint below.
struct CardParts {
  Card* card;
  QGridLayout* rows;
  QVBoxLayout* column;
};

// The caller creates the toggle, and it is reparented into the card here. The returned grid and
// column let callers add rows and then a hint below the grid. Column 1 stretches, so values take
// the spare width.
CardParts cardFrame(const QString& icon, const QString& title, RemoteToggleButton* toggle, QWidget* parent) {
  auto* card = new Card(parent);
  auto* outer = new QHBoxLayout(card);
  outer->setContentsMargins(16, 14, 16, 16);
  outer->setSpacing(16);
  outer->addWidget(iconLabel(icon, card), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  QLabel* heading = text(title, card, 16, true);
  heading->setWordWrap(true);
  column->addWidget(heading);
  auto* rows = new QGridLayout;
  rows->setHorizontalSpacing(24);
  rows->setVerticalSpacing(8);
  rows->setColumnStretch(1, 1);
  column->addLayout(rows);
  outer->addLayout(column, 1);
  toggle->setParent(card);
  outer->addWidget(toggle, 0, Qt::AlignVCenter);
  return {card, rows, column};
}

void addRow(QGridLayout* rows, const QString& labelKey, QWidget* value, QWidget* parent) {
  // Each call adds a row below the rows already in the grid, so rows appear in call order.
  const int row = rows->rowCount();
  rows->addWidget(text(tr_(labelKey), parent), row, 0, Qt::AlignLeft | Qt::AlignVCenter);
  rows->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
  // A screen reader reads the children in their order: the value after its label.
  if (value->parentWidget() == parent) value->raise();
  AccessibleNames::nameAfter(value, tr_(labelKey));
}

QLabel* hint(const QString& key, QWidget* parent) {
  QLabel* label = text(tr_(key), parent, 13, false, true);
  label->setWordWrap(true);
  QColor muted = AppThemes::currentTheme().onSurface;
  // At 60 percent opacity of the card's text colour, the hint reads as secondary text.
  muted.setAlphaF(0.6);
  setColor(label, muted);
  return label;
}
}  // namespace

RemotePage::RemotePage(RemoteController* controller, QWidget* parent) : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("remotePage"));
  auto* scroll = new QScrollArea(this);
  // No stop of its own, which would frame the whole page: Tab goes to the cards' controls.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The frame's tinted background shows through.
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  // Created without a parent; setWidget below hands it to the scroll area.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("remotePageContent"));
  content->setStyleSheet(QStringLiteral("#remotePageContent { background: transparent; }"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(margin, margin, margin, margin);
  column->setSpacing(margin);
  // Without a controller the host card is still built; _refresh then shows No, the N/A host ID, a
  // disabled copy button and the none placeholder.
  if (!controller || !controller->isRemoteProfile()) {
    _hostCard = _buildHostCard();
    column->addWidget(_hostCard);
  }
  column->addWidget(_buildClientCard());
  column->addStretch(1);
  scroll->setWidget(content);
  // Tab reads the row as the eye does: the field, then the button beside it (once both are in place).
  QWidget::setTabOrder(_hostIdField, _clientToggle);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);

  // Without a service the page is filled once and never refreshed.
  if (RemoteManagerService* service = controller ? controller->remoteManagerService() : nullptr) {
    connect(service, &RemoteManagerService::stateChanged, this, &RemotePage::_refresh);
    // This callback updates only the controlled-by row and leaves every other value as it is.
    service->updateHub().subscribe(QString::fromLatin1(RemoteManagerService::widgetIdServerConnectionsDirty), this,
                                   [this] { _refreshConnections(); });
  }
  // The first fill: every value label was created empty above.
  _refresh();
}

QWidget* RemotePage::createFramed(RemoteController* controller) {
  AppScaffoldOptions options;
  options.titleAlignment = Qt::AlignCenter;
  options.title = tr_(QStringLiteral("remote"));
  options.body = new RemotePage(controller);
  return new AppScaffold(std::move(options));
}

QWidget* RemotePage::_buildHostCard() {
  _hostToggle = new RemoteToggleButton;
  _hostToggle->setObjectName(QStringLiteral("remoteHostToggle"));
  const CardParts parts = cardFrame(QStringLiteral("cloud_upload"), tr_(QStringLiteral("remoteHostModePanelTitle")), _hostToggle, this);
  // Left empty here; _refresh fills it at the end of the constructor.
  _hostActive = text(QString(), parts.card, 14, true);
  addRow(parts.rows, QStringLiteral("remoteHostModePanelActive"), _hostActive, parts.card);

  auto* idRow = new QWidget(parts.card);
  auto* idLayout = new QHBoxLayout(idRow);
  idLayout->setContentsMargins(0, 0, 0, 0);
  idLayout->setSpacing(6);
  _hostId = text(QString(), idRow, 14, true);
  // Selectable, so the ID can be copied by hand as well as with the copy button.
  _hostId->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  _hostId->setObjectName(QStringLiteral("remoteHostId"));
  _copy = new QToolButton(idRow);
  _copy->setObjectName(QStringLiteral("remoteHostIdCopy"));
  _copy->setAutoRaise(true);
  _copy->setIcon(QIcon(MaterialIcons::pixmap(QStringLiteral("content_copy"), 18, AppThemes::currentTheme().primary,
                                             devicePixelRatioF())));
  _copy->setCursor(Qt::PointingHandCursor);
  _copy->setAccessibleName(tr_(QStringLiteral("remoteHostIdCopyButton")));
  idLayout->addWidget(_hostId);
  idLayout->addWidget(_copy);
  addRow(parts.rows, QStringLiteral("remoteHostModePanelHostId"), idRow, parts.card);

  _controlledBy = text(QString(), parts.card);
  _controlledBy->setWordWrap(true);
  addRow(parts.rows, QStringLiteral("remoteHostModePanelControlledBy"), _controlledBy, parts.card);
  parts.column->addWidget(hint(QStringLiteral("remoteHostModePanelHint"), parts.card));

  connect(_copy, &QToolButton::clicked, this, [this] {
    if (_controller) _controller->copyHostId();
  });
  // Clicks that arrive while a toggle is still running return early in the controller because of
  // the busy flag.
  connect(_hostToggle, &QPushButton::clicked, this, [this] {
    if (_controller) spawn(_controller->toggleServerActivation());
  });
  return parts.card;
}

QWidget* RemotePage::_buildClientCard() {
  _clientToggle = new RemoteToggleButton;
  _clientToggle->setObjectName(QStringLiteral("remoteClientToggle"));
  const CardParts parts =
      cardFrame(QStringLiteral("control_camera"), tr_(QStringLiteral("remoteControllerModePanelTitle")), _clientToggle, this);
  _clientConnected = text(QString(), parts.card, 14, true);
  addRow(parts.rows, QStringLiteral("remoteControllerModePanelConnected"), _clientConnected, parts.card);
  _hostIdField = new QLineEdit(parts.card);
  _hostIdField->setObjectName(QStringLiteral("remoteHostIdField"));
  _hostIdField->setFixedWidth(hostIdFieldWidth);
  _hostIdField->setAlignment(Qt::AlignCenter);
  _hostIdField->setPlaceholderText(QStringLiteral("192.168.1.20:9060/K7Q4XZ"));
  // Set before textChanged is connected below, so this first value is not written back to the
  // controller.
  if (_controller) _hostIdField->setText(_controller->clientHostIdText());
  addRow(parts.rows, QStringLiteral("remoteHostModePanelEnterHostId"), _hostIdField, parts.card);
  const bool remoteProfile = _controller && _controller->isRemoteProfile();
  // The remote profile gets its own hint text, because that profile has no host card.
  _clientHint = hint(remoteProfile ? QStringLiteral("remoteControllerModeRemotePanelHint")
                                   : QStringLiteral("remoteControllerModePanelHint"),
                     parts.card);
  parts.column->addWidget(_clientHint);

  connect(_hostIdField, &QLineEdit::textChanged, this, [this](const QString& value) {
    if (_controller) _controller->setClientHostIdText(value);
  });
  // Enter in the field acts as a click on the toggle. The field is disabled while busy or
  // connected, so Enter from it can only start a connection.
  connect(_hostIdField, &QLineEdit::returnPressed, _clientToggle, &QPushButton::click);
  connect(_clientToggle, &QPushButton::clicked, this, [this] {
    if (_controller) spawn(_controller->toggleClientConnection());
  });
  return parts.card;
}

void RemotePage::_refresh() {
  RemoteManagerService* service = _controller ? _controller->remoteManagerService() : nullptr;
  const bool serverActive = service && service->serverActive();
  const bool clientConnected = service && service->clientConnected();
  // A non-null _hostCard means the host card exists; when it is absent, its label and button
  // pointers are null and must not be touched.
  if (_hostCard) {
    setYesNo(_hostActive, serverActive);
    const QString hostId = service ? service->serverHostId() : QString();
    _hostId->setText(hostId.isEmpty() ? tr_(QStringLiteral("remoteHostModePanelHostIdNA")) : hostId);
    _copy->setEnabled(!hostId.isEmpty());
    _hostToggle->setState(service && service->serverBusy(), serverActive, tr_(QStringLiteral("remoteHostModePanelActivateButton")),
                          tr_(QStringLiteral("remoteHostModePanelDeactivateButton")));
    _refreshConnections();
  }
  setYesNo(_clientConnected, clientConnected);
  const bool clientBusy = service && service->clientBusy();
  // The field is locked while connecting and while connected, so its text cannot change under a
  // pending or open link.
  _hostIdField->setEnabled(!clientBusy && !clientConnected);
  // When busy, setState shows the spinner whatever the connected state is; otherwise it offers
  // connect when disconnected and disconnect when connected.
  _clientToggle->setState(clientBusy, clientConnected, tr_(QStringLiteral("remoteControllerModePanelConnButton")),
                          tr_(QStringLiteral("remoteControllerModePanelDisconnButton")));
}

void RemotePage::_refreshConnections() {
  RemoteManagerService* service = _controller ? _controller->remoteManagerService() : nullptr;
  // The row exists only when the host card exists; a missing service shows the none placeholder.
  if (_controlledBy) _controlledBy->setText(service ? service->getServerConnectionsDisplayId() : tr_(QStringLiteral("placeholderNone")));
}
