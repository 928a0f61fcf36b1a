#pragma once
// The "Screen Mapping" group: the half-size preview of the GamePad touch screen with the region
// shapes, the selection frame that moves and resizes the selected region, the finger mark, and
// the region list (check box, name, mapping button) with "+", "-" and the selected region's
// caption below it. It edits the core regions model, so the update cycle, the console's page and
// the settings see what it shows.

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <vector>

#include "mapping/screen_regions.h"
#include "ui/mapping_button.h"
#include "ui/side_menu.h"

namespace kestrova {

// The half-size picture of the GamePad screen.
class TScreenPreview : public QWidget {
  Q_OBJECT
 public:
  explicit TScreenPreview(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The finger mark: a small circle over the whole preview, above the regions. It is painted by a
// layer that covers the preview, so that moving it only marks two small places for the next
// frame; moving a widget of its own cost more than painting it.
class TTouchMark : public QWidget {
  Q_OBJECT
 public:
  static constexpr int Size = 5;
  TTouchMark(QColor colour, QWidget* parent);

  // topLeft in the preview's pixels.
  void ShowAt(QPoint topLeft);
  void HideMark();
  bool Shown() const { return IsShown; }
  // Where the mark is (or was last).
  QRect Mark() const { return QRect(At, QSize(Size, Size)); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor Fill;
  QImage Picture;  // the circle, made once
  bool IsShown = false;
  QPoint At;
};

// The region shape on the preview.
class TRegionShape : public QWidget {
  Q_OBJECT
 public:
  explicit TRegionShape(QWidget* parent);
 signals:
  void Pressed(TRegionShape* shape);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

// The selection frame: drag inside to move, drag a handle to resize (free aspect ratio).
class TSelectionFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TSelectionFrame(QWidget* parent);
  static constexpr int GripSize = 3;
  // The bounds, kept inside the parent; emits Moved when the user changed them.
 signals:
  void Moved(QRect bounds);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Which edges a press at pos drags: bit 1 left, 2 top, 4 right, 8 bottom; 0 moves the frame.
  int EdgesAt(QPoint pos) const;
  int DragEdges = -1;
  QPoint DragStart;
  QRect StartBounds;
};

// One region's entry in the list.
class TListBoxWithRect : public QWidget {
  Q_OBJECT
 public:
  TListBoxWithRect(TScreenRegion& region, QWidget* shapeParent);
  ~TListBoxWithRect() override;

  static constexpr int RowHeight = 32;

  TScreenRegion& Region;
  QListWidgetItem* Item = nullptr;
  QCheckBox* CheckBox;
  QLineEdit* NameField;
  TMappingButton* Button;
  TRegionShape* Shape;

  bool IsChecked() const { return CheckBox->isChecked(); }
  // Shows or hides the shape first, then sets the check box.
  void SetIsChecked(bool checked);

 signals:
  // The user pressed on the entry's name field or mapping button or moved the keyboard focus into
  // it: the entry's region is the one the user works on. The check box only turns it on or off.
  void Touched(kestrova::TListBoxWithRect* entry);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class TScreenMappingEditor : public QGroupBox {
  Q_OBJECT
 public:
  // The preview shows the GamePad's 854 x 480 screen at half size.
  static constexpr int PreviewWidth = 427, PreviewHeight = 240;

  TScreenMappingEditor(TScreenRegions& regions, QWidget* parent = nullptr);
  ~TScreenMappingEditor() override;

  // Creates a region in the model and its list entry and shape. Not selected.
  TListBoxWithRect* AddRegion(AssignmentCode code, const QString& name, TRegionRect rect, bool enabled);
  // Removes the entry's region (none: only re-selects), then selects the first checked entry or
  // hides the frame.
  void RemoveRegion(TListBoxWithRect* entry);
  // Rebuilds the list from the model after the model was changed elsewhere (a settings load)
  // and selects selected, or hides the frame when it is null.
  void Reload(const TScreenRegion* selected);

  // Selection of an entry, as the list does when an entry becomes current.
  void ListBoxRectangleChange(TListBoxWithRect* entry);
  void ListBoxRectangleChangeCheck(TListBoxWithRect* entry);

  // The finger mark, top-left corner in preview units.
  void ShowTouchMark(float left, float top);
  void HideTouchMark();

  const std::vector<TListBoxWithRect*>& Entries() const { return List; }
  TListBoxWithRect* EntryOf(const TScreenRegion* region) const;
  // The entry whose shape sits in the frame, or null.
  TListBoxWithRect* EditedEntry() const { return Edited; }

  QWidget* RectangleScreen;
  QWidget* LayoutScreenBottomLayer;
  TSelectionFrame* SelectionRectangle;
  TTouchMark* CircleFingerPosition;
  QListWidget* ListBoxRectangle;
  QWidget* ToolBar1;
  QPushButton* SpeedButtonAdd;
  QPushButton* SpeedButtonRemove;
  // What the console writes in the selected region's box; empty: its name. Each edit the model
  // takes is applied at once; one it refuses is marked, and when the editing ends (Enter, the
  // field left, another region chosen) it gives way to the caption the region kept and
  // CaptionRefused says why.
  QLineEdit* CaptionField;
  // Finishes the editing of the caption as leaving the field does.
  void FinishCaption();

 signals:
  // A mapping button was made for a region, or is about to go with its region.
  void ButtonAdded(kestrova::TMappingButton* button);
  void ButtonRemoving(kestrova::TMappingButton* button);
  // The region kept its caption; text says why the one typed was refused.
  void CaptionRefused(const QString& text);

 private:
  TListBoxWithRect* CreateEntry(TScreenRegion& region);
  void DestroyEntry(TListBoxWithRect* entry);
  void HandBack();
  void SelectFirstChecked();
  void MakeCurrent(TListBoxWithRect* entry);
  TListBoxWithRect* EntryOfItem(QListWidgetItem* item) const;
  // The caption field for the entry being edited, or empty and greyed without one.
  void ShowCaption();
  void CaptionEdited(const QString& text);
  void MarkRefused(const QString& why);

  TScreenRegions& Regions;
  std::vector<TListBoxWithRect*> List;
  TListBoxWithRect* Edited = nullptr;
  // Why the text in the caption field was refused; empty while the region has it.
  QString CaptionRefusal;
};

QRect PreviewBounds(const TRegionRect& rect);

}  // namespace kestrova
