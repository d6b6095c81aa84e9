// The placed layout of the fixed windows: every control keeps the place its form gives it, before
// the window is shown, once it is shown and after any later layout pass.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/placedlayout.h"

namespace {

TEST(PlacedLayout, ControlsKeepTheirPlacesBeforeAndAfterShowing) {
  QDialog d;
  d.setFixedSize(337, 258);
  auto* frame = new QFrame(&d);
  auto* edit = new QLineEdit(&d);
  auto* check = new QCheckBox(QStringLiteral("Cycle"), &d);
  auto* button = new QPushButton(QStringLiteral("&Cancel"), &d);
  // Places smaller and larger than what the controls would ask for: each is taken exactly.
  const struct {
    QWidget* w;
    QRect r;
  } places[] = {{frame, QRect(0, 41, 337, 2)},
                {edit, QRect(104, 56, 217, 21)},
                {check, QRect(241, 141, 80, 19)},
                {button, QRect(240, 218, 81, 27)}};
  for (const auto& p : places) widgets::place(p.w, p.r);
  ASSERT_NE(dynamic_cast<widgets::PlacedLayout*>(d.layout()), nullptr);
  for (const auto& p : places) EXPECT_EQ(p.w->geometry(), p.r) << p.w->metaObject()->className();

  d.show();
  QApplication::processEvents();
  d.layout()->invalidate();
  d.layout()->activate();
  for (const auto& p : places) EXPECT_EQ(p.w->geometry(), p.r) << p.w->metaObject()->className();
  EXPECT_EQ(d.size(), QSize(337, 258));
  EXPECT_EQ(d.layout()->sizeHint(), QSize(337, 245));  // the places reach x 336 and y 244
}

TEST(PlacedLayout, APlacedControlMovesToANewPlaceAndALabelTakesItsTextsWidth) {
  QDialog d;
  d.setFixedSize(280, 254);
  auto* label = new QLabel(QStringLiteral("Column names"), &d);
  widgets::place(label, QPoint(24, 103));
  EXPECT_EQ(label->geometry(), QRect(QPoint(24, 103), label->sizeHint()));
  auto* edit = new QLineEdit(&d);
  widgets::place(edit, QRect(96, 22, 121, 19));
  widgets::place(edit, QRect(96, 62, 145, 21));
  auto* layout = dynamic_cast<widgets::PlacedLayout*>(d.layout());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->count(), 2);
  EXPECT_EQ(layout->place(edit), QRect(96, 62, 145, 21));
  d.show();
  QApplication::processEvents();
  EXPECT_EQ(edit->geometry(), QRect(96, 62, 145, 21));
  EXPECT_EQ(layout->place(&d), QRect());
}

}  // namespace
