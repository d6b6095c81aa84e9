// The one catching place: an error that ends a handler shows the error box; the application goes on.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "access/access.h"
#include "tests/support/scriptedprompts.h"
#include "widgets/application.h"

namespace {

TEST(Application, AnErrorEndingAHandlerShowsTheErrorBox) {
  testsupport::ScopedPrompts prompts;
  prompts->answers << QMessageBox::Ok << QMessageBox::Ok;
  QPushButton button("Go");
  int runs = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    ++runs;
    throw dbaccess::DbError("ORA-00942: table or view does not exist", 942);
  });
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::mouseClick(&button, Qt::LeftButton);  // the application went on
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(prompts->calls.size(), 2);
  EXPECT_EQ(prompts->calls[0].text, "ORA-00942: table or view does not exist.");
  EXPECT_EQ(prompts->calls[0].caption, "Quandrel");
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error);
}

TEST(Application, GuardedReportsAndGoesOn) {
  testsupport::ScopedPrompts prompts;
  prompts->answers << QMessageBox::Ok;
  bool after = false;
  widgets::guarded(nullptr, [] { throw std::runtime_error("Disk full"); });
  after = true;
  EXPECT_TRUE(after);
  EXPECT_EQ(prompts->messages(), QStringList({"Disk full."}));
}

}  // namespace
