#include "mainwindow/outlookbar.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace mainwindow {

OutlookBar::OutlookBar(QWidget* parent) : QToolBox(parent) {
  setFrameShape(QFrame::NoFrame);
  // Page titles in white on a dark header; the pages themselves in a darker grey with large flat
  // buttons whose captions are white too.
  setStyleSheet(QStringLiteral(
      "mainwindow--OutlookBar { background: #7a8088; }"
      "mainwindow--OutlookBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
      " stop:0 #4a5868, stop:1 #2c3845); color: white; font-weight: bold;"
      " border: 1px solid #1e262f; border-radius: 0px; padding: 0px 4px; min-height: 20px; }"
      "mainwindow--OutlookBar::tab:selected { background: qlineargradient(x1:0, y1:0, x2:0,"
      " y2:1, stop:0 #3a6fa8, stop:1 #244c78); color: white; }"
      "mainwindow--OutlookBar > QScrollArea, mainwindow--OutlookBar QScrollArea > QWidget >"
      " QWidget { background: #7a8088; }"
      "QPushButton[navButton=\"true\"] { color: white; background: transparent; border: 1px"
      " solid transparent; padding: 6px 2px; min-height: 30px; }"
      "QPushButton[navButton=\"true\"]:hover { border: 1px solid #d8dde3; }"
      "QPushButton[navButton=\"true\"]:pressed { background: #5a6068; border: 1px solid #2c3845; }"
      "QPushButton[navButton=\"true\"]:disabled { color: #b4b8bd; }"));
}

int OutlookBar::addButtonPage(const QString& title, const QStringList& captions) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Page%1").arg(count()));
  page->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 6, 4, 6);
  layout->setSpacing(4);
  QVector<QPushButton*> list;
  for (const QString& caption : captions) {
    auto* b = new QPushButton(caption, page);
    b->setProperty("navButton", true);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    // Long captions wrap inside the bar rather than widen it.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(b);
    list.append(b);
  }
  layout->addStretch(1);
  buttons_.append(list);
  return addItem(page, title);
}

QPushButton* OutlookBar::button(int page, int index) const {
  if (page < 0 || page >= buttons_.size() || index < 0 || index >= buttons_[page].size())
    return nullptr;
  return buttons_[page][index];
}

int OutlookBar::buttonCount(int page) const {
  return page >= 0 && page < buttons_.size() ? int(buttons_[page].size()) : 0;
}

}  // namespace mainwindow
