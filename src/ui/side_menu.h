#pragma once
// The side menu: a list of the pages on a vertical gradient panel.

#include <QImage>
#include <QListWidget>
#include <QWidget>

namespace kestrova {

class TSideMenu : public QWidget {
  Q_OBJECT
 public:
  explicit TSideMenu(QWidget* parent = nullptr);

  // Appends an item that shows the page with index page.
  QListWidgetItem* AddItem(const QString& text, const QPixmap& picture, int page);
  QListWidget* List() const { return ListBoxMenu; }
  // A widget on the panel below the list (the profile bar).
  void AddFooter(QWidget* footer);

  static constexpr int PanelWidth = 185;
  static constexpr int ItemHeight = 50;

 signals:
  void PageChosen(int page);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QListWidget* ListBoxMenu;
};

// The status lamp and the touch mark: a filled circle.
class TCircle : public QWidget {
  Q_OBJECT
 public:
  TCircle(QColor colour, QWidget* parent = nullptr);
  void SetColour(QColor colour);
  QColor Colour() const { return Fill; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor Fill;
  QImage Picture;  // the circle as painted last, for this colour and size
  QColor PictureColour;
};

}  // namespace kestrova
