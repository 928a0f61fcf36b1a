/*
 * Edits the screen regions in two views at once: a row in the list with check box, name and
 * mapping button, and a shape on the preview. Each TListBoxWithRect ties one model region to its
 * row and its shape. A click on either leads to MakeCurrent and on to ListBoxRectangleChange,
 * which puts the shape inside the selection frame and sets Edited; HandBack returns it to the
 * layer below. Dragging the frame, typing and ticking write to the model at once. Rows hold
 * references to regions, so a row has to be destroyed before its region is removed.
 */
#include "ui/screen_mapping_editor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <exception>

#include "ui/greyed_reason.h"

namespace kestrova {

namespace {

// Used when the field is made and again by MarkRefused once a refusal is over, so the normal tip
// has the same words both times.
QString CaptionTip() {
  return QStringLiteral("What the console's input page writes in the region's box, one line of at most %1 "
                        "characters; empty: the region's name.")
      .arg(MaxCaptionLength);
}

}  // namespace

// Rounds the edges and takes the size from them, so two regions that share an edge also meet on
// the preview. Left 10.4 and Right 20.6 become 10 and 21, a width of 11. The size is at least 1 by
// 1, even for an empty or reversed rectangle.
QRect PreviewBounds(const TRegionRect& rect) {
  const int left = static_cast<int>(std::lround(rect.Left));
  const int top = static_cast<int>(std::lround(rect.Top));
  const int right = static_cast<int>(std::lround(rect.Right));
  const int bottom = static_cast<int>(std::lround(rect.Bottom));
  return QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
}

// --- TScreenPreview ------------------------------------------------------------------------

TScreenPreview::TScreenPreview(QWidget* parent) : QWidget(parent) {
  // Painted in full here, so the finger mark moving over it repaints only what it covered.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TScreenPreview::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), QColor(0x2F, 0x4F, 0x4F));  // dark slate grey
}

// --- TTouchMark -----------------------------------------------------------------------------

TTouchMark::TTouchMark(QColor colour, QWidget* parent) : QWidget(parent), Fill(colour) {
  // The mark's widget covers the whole preview and lies on top, so clicks have to pass through it
  // to the frame and the shapes.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Taken once, here: the parent must exist and have its final size before the mark is made.
  setGeometry(parent->rect());
}

void TTouchMark::ShowAt(QPoint topLeft) {
  if (IsShown && topLeft == At) return;
  // The old place is queued for repainting before At changes and the new one after it; otherwise a
  // copy of the mark would stay behind.
  if (IsShown) update(Mark());
  At = topLeft;
  IsShown = true;
  update(Mark());
}

void TTouchMark::HideMark() {
  if (!IsShown) return;
  // Cleared before the repaint, which then draws nothing and lets what lies below show again.
  IsShown = false;
  update(Mark());
}

void TTouchMark::paintEvent(QPaintEvent* event) {
  if (!IsShown || !event->rect().intersects(Mark())) return;
  // An antialiased ellipse costs far more than a copy.
  const qreal ratio = devicePixelRatioF();
  // The ellipse is drawn once and kept. It is made anew only when the pixel ratio changes, for
  // instance when the window moves to a screen with another scale.
  if (Picture.isNull() || Picture.devicePixelRatio() != ratio) {
    Picture = QImage(QSize(Size, Size) * ratio, QImage::Format_ARGB32_Premultiplied);
    Picture.setDevicePixelRatio(ratio);
    Picture.fill(Qt::transparent);
    QPainter painter(&Picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Fill);
    // Half a unit is taken off each side so that the smoothed edge is not cut off at the border of
    // the picture.
    painter.drawEllipse(QRectF(0, 0, Size, Size).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  QPainter painter(this);
  painter.drawImage(At, Picture);
}

// --- TRegionShape ---------------------------------------------------------------------------

TRegionShape::TRegionShape(QWidget* parent) : QWidget(parent) {}

void TRegionShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(0.75);
  painter.fillRect(rect(), QColor::fromRgba(0xFFE0E0E0));
  painter.setPen(QColor(0x60, 0x60, 0x60));
  // With a one pixel pen drawRect covers one pixel more than the given width and height, so the
  // outline is drawn one smaller to keep its right and bottom sides inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TRegionShape::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit Pressed(this);
  // Accepted for the other buttons too, so that a press on a shape does not travel on to the
  // widgets behind it.
  event->accept();
}

// --- TSelectionFrame ------------------------------------------------------------------------

TSelectionFrame::TSelectionFrame(QWidget* parent) : QWidget(parent) {
  setObjectName("SelectionRectangle");
  // Without tracking, moves arrive only while a button is held, and the cursor could not show
  // which edge lies under it.
  setMouseTracking(true);
  hide();
}

void TSelectionFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(QColor(0x0C, 0x91, 0xDF), 1, Qt::DashLine));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(QColor(0x0C, 0x91, 0xDF));
  painter.setBrush(Qt::white);
  const int g = GripSize;
  // Grips sit at the start, middle and end of each side, and the one in the centre is left out.
  // The last position is width() - 2 * g - 1 because drawRect covers 2 * g + 1 pixels, which ends
  // exactly on the frame's last pixel.
  const int xs[] = {0, width() / 2 - g, width() - 2 * g - 1};
  const int ys[] = {0, height() / 2 - g, height() - 2 * g - 1};
  for (int x : xs)
    for (int y : ys)
      if (!(x == xs[1] && y == ys[1])) painter.drawRect(x, y, 2 * g, 2 * g);
}

// Returns the edges under pos as bits: 1 left, 2 top, 4 right, 8 bottom. A corner is the sum of
// two, so 3 is top left and 12 bottom right. 0 is the inside of the frame, where a drag moves it.
int TSelectionFrame::EdgesAt(QPoint pos) const {
  const int reach = 2 * GripSize + 1;
  int edges = 0;
  if (pos.x() <= reach) edges |= 1;
  if (pos.y() <= reach) edges |= 2;
  if (pos.x() >= width() - 1 - reach) edges |= 4;
  if (pos.y() >= height() - 1 - reach) edges |= 8;
  // A frame smaller than its handles is moved, not resized.
  if ((edges & 5) == 5 || (edges & 10) == 10) return 0;
  return edges;
}

void TSelectionFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  DragEdges = EdgesAt(event->position().toPoint());
  // Kept in global coordinates because the frame moves under the pointer during the drag, and
  // positions relative to it would shift along.
  DragStart = event->globalPosition().toPoint();
  // Each move starts again from these bounds with the whole distance dragged, so rounding and
  // clamping do not add up, and the frame follows again as soon as the pointer comes back within
  // the limits.
  StartBounds = geometry();
  event->accept();
}

void TSelectionFrame::mouseMoveEvent(QMouseEvent* event) {
  // A negative value means that no drag is going on, while 0 is a drag that moves the frame; the
  // two must not be mixed up.
  if (DragEdges < 0) {
    // Indexed by the bits of EdgesAt: 3 and 12 are the corners on the falling diagonal, 6 and 9
    // those on the rising one. Entries with opposite edges, such as 5, only fill the table, since
    // EdgesAt turns those into 0.
    static const Qt::CursorShape shapes[16] = {
        Qt::SizeAllCursor, Qt::SizeHorCursor,   Qt::SizeVerCursor, Qt::SizeFDiagCursor,
        Qt::SizeHorCursor, Qt::SizeAllCursor,   Qt::SizeBDiagCursor, Qt::SizeAllCursor,
        Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeAllCursor, Qt::SizeAllCursor,
        Qt::SizeFDiagCursor, Qt::SizeAllCursor, Qt::SizeAllCursor, Qt::SizeAllCursor};
    setCursor(shapes[EdgesAt(event->position().toPoint())]);
    return;
  }
  const QPoint d = event->globalPosition().toPoint() - DragStart;
  const QRect area = parentWidget() ? parentWidget()->rect() : QRect();
  QRect r = StartBounds;
  if (DragEdges == 0) {
    r.translate(d);
    // QRect::right() is the last pixel inside, hence the + 1. In an area 400 wide right() is 399,
    // and a frame 50 wide can go to left 350 at most. The inner max keeps the limits in order for
    // a frame wider than the area, which then stays at the left.
    r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() + 1 - r.width())));
    r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() + 1 - r.height())));
  } else {
    // The smallest width and height a resize leaves. EdgesAt reports an edge only on a frame at
    // least one pixel longer than this in that direction, so the limits below are in order for a
    // frame that lies within the area.
    const int minimum = 2 * GripSize + 2;
    if (DragEdges & 1) r.setLeft(std::clamp(r.left() + d.x(), area.left(), r.right() + 1 - minimum));
    if (DragEdges & 2) r.setTop(std::clamp(r.top() + d.y(), area.top(), r.bottom() + 1 - minimum));
    // The - 1 is there because right() belongs to the rectangle: left + minimum - 1 gives a width
    // of exactly minimum.
    if (DragEdges & 4) r.setRight(std::clamp(r.right() + d.x(), r.left() + minimum - 1, area.right()));
    if (DragEdges & 8) r.setBottom(std::clamp(r.bottom() + d.y(), r.top() + minimum - 1, area.bottom()));
  }
  // A pointer dragged past a limit changes nothing more, so Moved, and the write to the model
  // behind it, comes only with new bounds.
  if (r != geometry()) {
    setGeometry(r);
    emit Moved(r);
  }
}

void TSelectionFrame::mouseReleaseEvent(QMouseEvent*) { DragEdges = -1; }

// --- TListBoxWithRect -----------------------------------------------------------------------

TListBoxWithRect::TListBoxWithRect(TScreenRegion& region, QWidget* shapeParent)
    : Region(region),
      CheckBox(new QCheckBox(this)),
      NameField(new QLineEdit(this)),
      Button(new TMappingButton(region.Control, this)),
      Shape(new TRegionShape(shapeParent)) {
  setProperty("styleLookup", "listboxitemstyle");
  setFixedHeight(RowHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 0, 0, 0);
  layout->setSpacing(4);
  CheckBox->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(CheckBox);
  layout->addWidget(NameField, 1);
  Button->setFixedSize(95, 22);
  layout->addWidget(Button);
  layout->addSpacing(5);
  Shape->show();
  // The row's widgets take the clicks the list would otherwise see. The check box only turns the
  // region on or off: ticking one is no choice of the region to work on.
  for (QWidget* part : std::initializer_list<QWidget*>{NameField, Button}) part->installEventFilter(this);
}

bool TListBoxWithRect::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      emit Touched(this);
      break;
    case QEvent::FocusIn: {
      // Focus that comes back with the window or from a closed menu is no choice of the user's.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) emit Touched(this);
      break;
    }
    default:
      break;
  }
  // The base class returns false, so the field or button still handles the event itself after
  // Touched was sent.
  return QWidget::eventFilter(watched, event);
}

// The shape is a child of the preview's layer or of the selection frame, not of this row, so Qt
// would not delete it along with the row.
TListBoxWithRect::~TListBoxWithRect() { delete Shape; }

void TListBoxWithRect::SetIsChecked(bool checked) {
  Shape->setVisible(checked);
  Region.Enabled = checked;
  // Keeps toggled from firing, which would lead back here through ListBoxRectangleChangeCheck.
  const QSignalBlocker block(CheckBox);
  CheckBox->setChecked(checked);
}

// --- TScreenMappingEditor -------------------------------------------------------------------

TScreenMappingEditor::TScreenMappingEditor(TScreenRegions& regions, QWidget* parent)
    : QGroupBox(QStringLiteral("Screen Mapping"), parent), Regions(regions) {
  // The preview on top, the region list below it taking the rest, the tool bar at the bottom.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 11, 14, 18);
  layout->setSpacing(0);
  RectangleScreen = new TScreenPreview(this);
  RectangleScreen->setObjectName("RectangleScreen");
  // One preview pixel is one unit of a region's rectangle: PreviewBounds and the Moved handler
  // convert without a scale. The size has to be set before TTouchMark below copies it.
  RectangleScreen->setFixedSize(PreviewWidth, PreviewHeight);
  layout->addWidget(RectangleScreen);
  layout->addSpacing(20);

  // Children made later lie above earlier ones: the shapes' layer at the bottom, then the
  // selection frame, then the finger mark.
  LayoutScreenBottomLayer = new QWidget(RectangleScreen);
  LayoutScreenBottomLayer->setGeometry(0, 0, PreviewWidth, PreviewHeight);
  SelectionRectangle = new TSelectionFrame(RectangleScreen);
  CircleFingerPosition = new TTouchMark(QColor::fromRgba(0xFFFF8F3E), RectangleScreen);
  CircleFingerPosition->setObjectName("CircleFingerPosition");

  ListBoxRectangle = new QListWidget(this);
  ListBoxRectangle->setObjectName("ListBoxRectangle");
  ListBoxRectangle->setFocusPolicy(Qt::NoFocus);
  ListBoxRectangle->setSelectionMode(QAbstractItemView::SingleSelection);
  // Room for a few regions where the page is short; the rest of the height where it is not.
  ListBoxRectangle->setMinimumHeight(4 * TListBoxWithRect::RowHeight + 2);
  layout->addWidget(ListBoxRectangle, 1);
  layout->addSpacing(5);

  ToolBar1 = new QWidget(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setProperty("styleLookup", "toolbarstyle");
  auto* tools = new QHBoxLayout(ToolBar1);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(0);
  SpeedButtonAdd = new QPushButton(QStringLiteral("+"), ToolBar1);
  SpeedButtonAdd->setObjectName("SpeedButtonAdd");
  SpeedButtonRemove = new QPushButton(QStringLiteral("-"), ToolBar1);
  SpeedButtonRemove->setObjectName("SpeedButtonRemove");
  // The buttons take no focus, so clicking one does not end the editing of the caption or of a
  // name.
  for (QPushButton* b : {SpeedButtonAdd, SpeedButtonRemove}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(30, 22);
    tools->addWidget(b);
  }
  tools->addSpacing(16);
  auto* captionLabel = new QLabel(QStringLiteral("Caption:"), ToolBar1);
  tools->addWidget(captionLabel);
  tools->addSpacing(6);
  CaptionField = new QLineEdit(ToolBar1);
  CaptionField->setObjectName("EditRegionCaption");
  CaptionField->setFixedHeight(22);
  CaptionField->setToolTip(CaptionTip());
  captionLabel->setBuddy(CaptionField);
  tools->addWidget(CaptionField, 1);
  layout->addWidget(ToolBar1);
  ExplainWhenGreyed(CaptionField, QStringLiteral("No region is chosen: choose one in the list or on the screen."));
  ShowCaption();

  // A new region starts in the top left corner, 50 by 50, enabled, with code 0 and no name. It is
  // not made the current one here.
  connect(SpeedButtonAdd, &QPushButton::clicked, this, [this] { AddRegion(0, QString(), {0, 0, 50, 50}, true); });
  connect(SpeedButtonRemove, &QPushButton::clicked, this,
          [this] { RemoveRegion(EntryOfItem(ListBoxRectangle->currentItem())); });
  connect(ListBoxRectangle, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* current, QListWidgetItem* previous) {
            // The selection colours both rows anew, behind their mapping buttons too.
            for (QListWidgetItem* item : {current, previous})
              if (TListBoxWithRect* entry = EntryOfItem(item)) entry->Button->ForgetLooks();
            ListBoxRectangleChange(EntryOfItem(current));
          });
  // Each change of the text is tried on the model at once, but a refusal is only announced when
  // editing ends, so the user is not interrupted while typing.
  connect(CaptionField, &QLineEdit::textChanged, this, [this](const QString& text) { CaptionEdited(text); });
  connect(CaptionField, &QLineEdit::editingFinished, this, [this] { FinishCaption(); });
  connect(SelectionRectangle, &TSelectionFrame::Moved, this, [this](QRect bounds) {
    if (!Edited) return;
    // Right and Bottom are left + width and top + height, not QRect::right() and bottom(), which
    // are one less. Left 10 and width 50 give Right 60, and PreviewBounds turns that back into a
    // width of 50.
    Regions.SetRect(Edited->Region, {static_cast<float>(bounds.left()), static_cast<float>(bounds.top()),
                                     static_cast<float>(bounds.left() + bounds.width()),
                                     static_cast<float>(bounds.top() + bounds.height())});
    // The shape is a child of the frame while its region is edited, so it fills the frame in the
    // frame's own coordinates.
    Edited->Shape->setGeometry(SelectionRectangle->rect());
  });
  // Regions already in the model (none at start) get their entries.
  for (const auto& region : Regions.Regions()) CreateEntry(*region);
}

// The pointers are also set to null, because the rows are deleted later as child widgets and their
// destructors delete the shape again; on null that does nothing.
TScreenMappingEditor::~TScreenMappingEditor() {
  // Entries own the shapes, which live under the preview; delete them while both exist.
  for (TListBoxWithRect* entry : List) delete entry->Shape, entry->Shape = nullptr;
}

// A null item gives nullptr, as when the list has no current row; callers rely on this and pass
// currentItem() unchecked.
TListBoxWithRect* TScreenMappingEditor::EntryOfItem(QListWidgetItem* item) const {
  for (TListBoxWithRect* entry : List)
    if (entry->Item == item && item) return entry;
  return nullptr;
}

// Only compares addresses and does not look into the region, so nullptr or a region without a row
// simply gives nullptr.
TListBoxWithRect* TScreenMappingEditor::EntryOf(const TScreenRegion* region) const {
  for (TListBoxWithRect* entry : List)
    if (&entry->Region == region) return entry;
  return nullptr;
}

TListBoxWithRect* TScreenMappingEditor::CreateEntry(TScreenRegion& region) {
  // Name and check mark are filled in before the signals are connected below, so showing a region
  // does not write it back to the model.
  auto* entry = new TListBoxWithRect(region, LayoutScreenBottomLayer);
  entry->SetIsChecked(region.Enabled);
  entry->Shape->setGeometry(PreviewBounds(region.Rect));
  entry->Shape->setObjectName(QStringLiteral("Rect%1").arg(Regions.RegionCounter()));
  entry->NameField->setText(QString::fromStdString(region.Name));
  auto* item = new QListWidgetItem(ListBoxRectangle);
  item->setSizeHint(QSize(0, TListBoxWithRect::RowHeight));
  // The item already belongs to the list through its constructor, which setItemWidget needs. The
  // list's viewport becomes the row's parent.
  ListBoxRectangle->setItemWidget(item, entry);
  entry->Item = item;
  List.push_back(entry);

  connect(entry->NameField, &QLineEdit::textChanged, this, [this, entry](const QString& text) {
    Regions.SetName(entry->Region, text.toStdString());
    // The name stands in for no caption.
    if (entry == Edited) CaptionField->setPlaceholderText(text);
  });
  connect(entry->CheckBox, &QCheckBox::toggled, this, [this, entry] { ListBoxRectangleChangeCheck(entry); });
  connect(entry->Shape, &TRegionShape::Pressed, this, [this, entry] { MakeCurrent(entry); });
  connect(entry, &TListBoxWithRect::Touched, this, [this, entry] {
    // A click into the name field also focuses it: the entry is made current once.
    if (Edited != entry || ListBoxRectangle->currentItem() != entry->Item) MakeCurrent(entry);
  });
  SelectionRectangle->raise();
  CircleFingerPosition->raise();
  // Sent when the row is complete. DestroyEntry sends the counterpart, ButtonRemoving, so a
  // listener can hold the button's pointer between the two.
  emit ButtonAdded(entry->Button);
  return entry;
}

TListBoxWithRect* TScreenMappingEditor::AddRegion(AssignmentCode code, const QString& name, TRegionRect rect,
                                                  bool enabled) {
  // The model makes the region first because the row keeps a reference to it; the region must stay
  // at its address until DestroyEntry has run.
  TScreenRegion& region = Regions.AddRegion(code, name.toStdString(), rect, enabled);
  return CreateEntry(region);
}

void TScreenMappingEditor::DestroyEntry(TListBoxWithRect* entry) {
  // Sent first, while the button still exists, so that listeners can let go of it.
  emit ButtonRemoving(entry->Button);
  // The shape is deleted with the row, so HandBack must not find this entry any more.
  if (Edited == entry) Edited = nullptr;
  List.erase(std::find(List.begin(), List.end(), entry));
  // A focused widget that disappears hands the focus on to the next row, which would select
  // that row: the focus is dropped instead.
  if (QWidget* focused = QApplication::focusWidget(); focused && entry->isAncestorOf(focused)) focused->clearFocus();
  {
    // Removing the current row would make the list pick another one by itself.
    const QSignalBlocker block(ListBoxRectangle);
    // takeItem passes the ownership of the item to the caller, which is why it is deleted here.
    delete ListBoxRectangle->takeItem(ListBoxRectangle->row(entry->Item));
  }
  // The list may have picked another current row while its signals were blocked. Clearing it
  // leaves the next choice to the caller; the handler receives nullptr and returns early.
  ListBoxRectangle->setCurrentItem(nullptr);
  delete entry;
}

void TScreenMappingEditor::RemoveRegion(TListBoxWithRect* entry) {
  if (entry == Edited) CaptionRefusal.clear();  // what was typed goes with the region
  if (entry) {
    // The address is saved because the row is gone by the time the model is asked to remove the
    // region. The row goes first, since it refers to the region.
    const TScreenRegion* region = &entry->Region;
    DestroyEntry(entry);
    Regions.RemoveRegion(region);
  }
  SelectFirstChecked();
  // Needed when no region is on: SelectFirstChecked then selects nothing, and the field has to be
  // emptied and disabled here.
  ShowCaption();
}

void TScreenMappingEditor::Reload(const TScreenRegion* selected) {
  // The model's regions were replaced: drop every entry without touching its old region.
  Edited = nullptr;
  CaptionRefusal.clear();
  while (!List.empty()) DestroyEntry(List.back());
  for (const auto& region : Regions.Regions()) CreateEntry(*region);
  if (TListBoxWithRect* entry = EntryOf(selected))
    MakeCurrent(entry);
  else
    SelectionRectangle->hide();
  ShowCaption();
}

// Takes the first enabled region in list order. When there is none, the frame is hidden and no row
// is made current.
void TScreenMappingEditor::SelectFirstChecked() {
  for (TListBoxWithRect* entry : List) {
    if (entry->IsChecked()) {
      MakeCurrent(entry);
      return;
    }
  }
  SelectionRectangle->hide();
}

void TScreenMappingEditor::MakeCurrent(TListBoxWithRect* entry) {
  // The list reports only a change of its current row, so for a row that is already current the
  // handler is called directly; otherwise the frame would not be set up again.
  if (ListBoxRectangle->currentItem() == entry->Item)
    ListBoxRectangleChange(entry);
  else
    ListBoxRectangle->setCurrentItem(entry->Item);  // runs ListBoxRectangleChange
}

void TScreenMappingEditor::HandBack() {
  if (!Edited) return;
  TRegionShape* shape = Edited->Shape;
  // setParent hides a widget, so setVisible has to follow. The geometry is set again too, from the
  // model, because inside the frame it was relative to the frame.
  shape->setParent(LayoutScreenBottomLayer);
  shape->setGeometry(PreviewBounds(Edited->Region.Rect));
  // On the layer the shape takes clicks again, which is how the user selects it.
  shape->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  shape->setVisible(Edited->IsChecked());
  Edited = nullptr;
}

void TScreenMappingEditor::ListBoxRectangleChange(TListBoxWithRect* entry) {
  if (!entry) return;
  // A caption typed for the region left behind is finished first, for that region.
  const bool another = entry != Edited;
  // Must come before HandBack, which clears Edited: FinishCaption puts the stored caption back
  // into the field by way of Edited.
  if (another) FinishCaption();
  HandBack();
  SelectionRectangle->setVisible(entry->IsChecked());
  // setGeometry does not send Moved, which comes only from dragging, so selecting a region leaves
  // its unrounded rectangle in the model as it is.
  SelectionRectangle->setGeometry(PreviewBounds(entry->Region.Rect));
  TRegionShape* shape = entry->Shape;
  shape->setParent(SelectionRectangle);
  shape->setGeometry(SelectionRectangle->rect());
  // Presses go through the shape to the frame that now holds it, so dragging works over the whole
  // region.
  shape->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  shape->setVisible(entry->IsChecked());
  shape->lower();
  SelectionRectangle->raise();
  CircleFingerPosition->raise();
  Edited = entry;
  // Only for another region: selecting the same one again leaves the text being typed, and its
  // refusal, alone.
  if (another) ShowCaption();
}

void TScreenMappingEditor::ShowCaption() {
  MarkRefused({});
  // Text put in by the program must not run CaptionEdited, which would write it to the model
  // again.
  const QSignalBlocker quiet(CaptionField);
  CaptionField->setText(Edited ? QString::fromStdString(Edited->Region.Caption) : QString());
  CaptionField->setPlaceholderText(Edited ? QString::fromStdString(Edited->Region.Name) : QString());
  CaptionField->setEnabled(Edited != nullptr);
}

void TScreenMappingEditor::CaptionEdited(const QString& text) {
  if (!Edited) return;
  // SetCaption reports a text it will not take by throwing. The reason is kept in CaptionRefusal,
  // and the next accepted text clears it.
  try {
    Regions.SetCaption(Edited->Region, text.toStdString());
    MarkRefused({});
  } catch (const std::exception& e) {
    MarkRefused(QString::fromStdString(e.what()));
  }
}

void TScreenMappingEditor::FinishCaption() {
  if (CaptionRefusal.isEmpty()) return;
  // Copied because ShowCaption clears CaptionRefusal. If the message then takes the focus and
  // editingFinished fires again, FinishCaption finds no refusal and returns, so the user is told
  // once.
  const QString why = CaptionRefusal;
  // The field shows what the region has before the message, which may take the focus from it.
  ShowCaption();
  emit CaptionRefused(why);
}

void TScreenMappingEditor::MarkRefused(const QString& why) {
  if (why == CaptionRefusal) return;
  CaptionRefusal = why;
  CaptionField->setProperty("refused", !why.isEmpty());
  CaptionField->setToolTip(why.isEmpty() ? CaptionTip() : why);
  // A style sheet does not look at a changed property by itself; unpolish and polish make it apply
  // the rules for "refused" again.
  CaptionField->style()->unpolish(CaptionField);
  CaptionField->style()->polish(CaptionField);
}

void TScreenMappingEditor::ListBoxRectangleChangeCheck(TListBoxWithRect* entry) {
  Regions.SetEnabled(entry->Region, entry->CheckBox->isChecked());
  // Brings the shape into line with the box; the signals are blocked in there, so this handler is
  // not entered a second time.
  entry->SetIsChecked(entry->CheckBox->isChecked());
  // The selected region stays; its frame shows while it is on.
  if (entry == Edited) SelectionRectangle->setVisible(entry->IsChecked());
}

void TScreenMappingEditor::ShowTouchMark(float left, float top) {
  // left and top are the corner of the mark, not its centre, in preview pixels.
  CircleFingerPosition->ShowAt(QPoint(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top))));
}

void TScreenMappingEditor::HideTouchMark() { CircleFingerPosition->HideMark(); }

}  // namespace kestrova
