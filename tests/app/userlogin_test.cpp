// The login dialog alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/userlogin.h"
#include "engine/engine.h"
#include "statements/quoting.h"
#include "tests/support/scriptedprompts.h"
#include "tests/support/tempdatabase.h"

namespace {

TEST(UpperCaseAscii, OnlyLettersAToZ) {
  EXPECT_EQ(statements::upperAtoZ("scott_1$#"), "SCOTT_1$#");
  EXPECT_EQ(statements::upperAtoZ(QString::fromUtf8("éßçñ über")), QString::fromUtf8("éßçñ üBER"));
  EXPECT_EQ(statements::upperAtoZ(QString::fromUtf8("ﬁ ı i")), QString::fromUtf8("ﬁ ı I"));
}

TEST(UserLogin, LayoutAndControls) {
  app::TUserLogin d;
  EXPECT_EQ(d.windowTitle(), "User Login");
  EXPECT_EQ(d.size(), QSize(254, 174));
  EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowSystemMenuHint));
  EXPECT_EQ(d.Label1->text(), "User name");
  EXPECT_EQ(d.Label2->text(), "Password");
  EXPECT_EQ(d.Label3->text(), "Database Name");
  EXPECT_EQ(d.BitBtn1->text(), "&Login");
  EXPECT_EQ(d.BitBtn2->text(), "&Exit");
  EXPECT_EQ(d.Edit2->echoMode(), QLineEdit::Password);
  d.ensurePolished();
  d.Edit2->ensurePolished();
  QTest::keyClicks(d.Edit2, "pw1");
  EXPECT_EQ(d.Edit2->displayText(), "***");
  for (QPushButton* b : {d.BitBtn1, d.BitBtn2}) {
    EXPECT_FALSE(b->isDefault());
    EXPECT_FALSE(b->autoDefault());
  }
  // Tab order: Edit1, Edit2, Edit3, BitBtn1, BitBtn2.
  QWidget* w = d.Edit1;
  QStringList order;
  for (int i = 0; i < 5; ++i) {
    order << w->objectName();
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
  }
  EXPECT_EQ(order, QStringList({"Edit1", "Edit2", "Edit3", "BitBtn1", "BitBtn2"}));
  // Every control lies inside the frame, and the frame inside the window.
  const QRect frame = d.Bevel1->geometry();
  EXPECT_TRUE(d.rect().contains(frame));
  for (QWidget* c : std::initializer_list<QWidget*>{d.Label1, d.Edit1, d.Label2, d.Edit2, d.Label3,
                                                    d.Edit3, d.BitBtn1, d.BitBtn2})
    EXPECT_TRUE(frame.contains(c->geometry())) << c->objectName().toStdString();
}

TEST(UserLogin, TheDatabaseFieldsTooltipSaysHowToReachARealServer) {
  app::TUserLogin d;
  const QString tip = d.Edit3->toolTip();
  for (const char* part : {"database file", "odbc:", "DSN=", "Driver=", "Oracle net service name",
                           "Easy Connect", "Oracle Instant Client", "ODBC", "odbcinst.ini"})
    EXPECT_TRUE(tip.contains(QLatin1String(part))) << part;
}

TEST(UserLogin, EnterMovesOnLikeTabAndPressesAButton) {
  app::TUserLogin d;
  QString focusTrail;
  testsupport::whenModal([&](QWidget*) {
    QApplication::setActiveWindow(&d);
    EXPECT_EQ(QApplication::focusWidget(), d.Edit1);
    QTest::keyClicks(d.Edit1, "scott");
    QTest::keyClick(d.Edit1, Qt::Key_Return);
    focusTrail += QApplication::focusWidget()->objectName() + " ";
    QTest::keyClicks(d.Edit2, "tiger");
    QTest::keyClick(d.Edit2, Qt::Key_Enter);
    focusTrail += QApplication::focusWidget()->objectName() + " ";
    QTest::keyClicks(d.Edit3, "My Db");
    QTest::keyClick(d.Edit3, Qt::Key_Return);
    focusTrail += QApplication::focusWidget()->objectName() + " ";
    QTest::keyClick(d.BitBtn1, Qt::Key_Escape);  // no cancel button: nothing happens
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(d.BitBtn1, Qt::Key_Return);  // Enter on a button presses it
  });
  d.exec();
  EXPECT_EQ(focusTrail, "Edit2 Edit3 BitBtn1 ");
  EXPECT_FALSE(d.exitFlag());
  EXPECT_EQ(d.userName(), "SCOTT");
  EXPECT_EQ(d.password(), "TIGER");
  EXPECT_EQ(d.databaseName(), "My Db");
}

TEST(UserLogin, NamingADatabaseFileStartsOpeningIt) {
  testsupport::TempDatabase db;
  app::TUserLogin d;
  testsupport::whenModal([&](QWidget*) {
    QTest::keyClicks(d.Edit3, db.qpath());
    EXPECT_TRUE(engine::Session::openedAhead(db.path()));
    // a name of no file drops it
    QTest::keyClicks(d.Edit3, QStringLiteral("x"));
    EXPECT_FALSE(engine::Session::openedAhead(db.path()));
    QTest::keyClick(d.Edit3, Qt::Key_Backspace);
    EXPECT_TRUE(engine::Session::openedAhead(db.path()));
    QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
  });
  d.exec();
  // the sign-on takes it
  auto s = engine::Session::connect(db.path(), "SCOTT", "TIGER");
  EXPECT_FALSE(engine::Session::openedAhead(db.path()));
}

TEST(UserLogin, ExitSetsTheFlagAndShowingEmptiesTheFields) {
  app::TUserLogin d;
  d.Edit1->setText("left over");
  testsupport::whenModal([&](QWidget*) {
    EXPECT_EQ(d.Edit1->text(), "");
    QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
  });
  d.exec();
  EXPECT_TRUE(d.exitFlag());
}

}  // namespace
