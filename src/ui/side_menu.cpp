/*
 * Paints a gradient panel holding a list of pages, and a filled circle that lets the mouse
 * through. Choosing a list entry emits the page number stored in that entry, so the order of the
 * list need not match the page numbers. The circle keeps its last rendering and redraws it only
 * when its colour or pixel size changes.
 */
#include "ui/side_menu.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrova {

TSideMenu::TSideMenu(QWidget* parent) : QWidget(parent), ListBoxMenu(new QListWidget(this)) {
  setObjectName("RectangleMenu");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 3, 2);  // padding 2 inside the grey edge
  layout->addWidget(ListBoxMenu);
  ListBoxMenu->setObjectName("ListBoxMenu");
  ListBoxMenu->setProperty("styleLookup", "transparentlistboxstyle");
  ListBoxMenu->setFrameShape(QFrame::NoFrame);
  ListBoxMenu->setFocusPolicy(Qt::NoFocus);
  ListBoxMenu->setIconSize(QSize(ItemHeight - 18, ItemHeight - 18));
  ListBoxMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBoxMenu->setSpacing(2);
  connect(ListBoxMenu, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // The item is null when the list loses its current entry, for example when cleared; no page is
    // announced then.
    if (item) emit PageChosen(item->data(Qt::UserRole).toInt());
  });
}

// The cast relies on the constructor having installed a QVBoxLayout; another layout type there
// would break it.
void TSideMenu::AddFooter(QWidget* footer) { static_cast<QVBoxLayout*>(layout())->addWidget(footer); }

QListWidgetItem* TSideMenu::AddItem(const QString& text, const QPixmap& picture, int page) {
  // Passing the list as parent appends the item and gives the list ownership.
  auto* item = new QListWidgetItem(QIcon(picture), text, ListBoxMenu);
  item->setData(Qt::UserRole, page);
  item->setSizeHint(QSize(PanelWidth - 12, ItemHeight - 4));
  return item;
}

void TSideMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, QColor::fromRgba(0xFF0C91DF));
  gradient.setColorAt(1, QColor::fromRgba(0xFF0068B5));
  painter.fillRect(rect(), gradient);
  painter.setPen(QColor::fromRgba(0xFF858585));
  painter.drawLine(width() - 1, 0, width() - 1, height());
}

TCircle::TCircle(QColor colour, QWidget* parent) : QWidget(parent), Fill(colour) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TCircle::SetColour(QColor colour) {
  if (colour == Fill) return;
  Fill = colour;
  update();
}

void TCircle::paintEvent(QPaintEvent*) {
  // The touch mark moves with every frame: an antialiased ellipse costs far more than a copy.
  const qreal ratio = devicePixelRatioF();
  // The picture's size is in device pixels: 20 by 20 at ratio 1.5 needs 30 by 30, so moving to a
  // screen with another ratio also redraws it.
  if (Picture.isNull() || PictureColour != Fill || Picture.size() != size() * ratio) {
    Picture = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    Picture.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, which would show in the corners around the circle.
    Picture.fill(Qt::transparent);
    QPainter painter(&Picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Fill);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    PictureColour = Fill;
  }
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), Picture);
}

}  // namespace kestrova
