// A database with the tables the index tests work on, a test main window over it and scripted
// prompts; helpers that drive this folder's dialogs while they are open.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "indexes/createindex.h"
#include "indexes/selectcolumn.h"
#include "tests/support/scriptedprompts.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testmain.h"

namespace indexes_test {

// The rows of a query as text, NULL as "<null>".
inline std::vector<std::vector<std::string>> rows(const testsupport::TempDatabase& db,
                                                  const std::string& sql) {
  auto s = db.session();
  auto c = s->query(sql);
  std::vector<std::vector<std::string>> out;
  engine::Row row;
  while (c->next(row)) {
    std::vector<std::string> r;
    for (const auto& v : row) r.push_back(v.isNull() ? "<null>" : v.data);
    out.push_back(r);
  }
  return out;
}

inline QStringList entries(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Selects the entry named `name` of `list` and presses `button`.
inline void move(QListWidget* list, const QString& name, QToolButton* button) {
  const auto found = list->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << name.toStdString();
  list->setCurrentItem(found.first());
  button->click();
}

inline QStringList comboItems(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// Runs the column picker from the open Create Index dialog: `act` works on the open picker and
// closes it.
inline void runPicker(indexes::TCreateIndex* dialog,
                      const std::function<void(indexes::TSelectColumn*)>& act) {
  bool ran = false;
  testsupport::whenModal(
      [&](QWidget* w) {
        auto* picker = qobject_cast<indexes::TSelectColumn*>(w);
        ran = true;
        if (!picker) {
          ADD_FAILURE() << "the column picker did not open";
          w->hide();
          return;
        }
        act(picker);
      },
      dialog);
  dialog->SpeedButton1->click();
  EXPECT_TRUE(ran);
}

class IndexesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.run({"CREATE TABLE EMP (ID NUMBER, LAST_NAME VARCHAR2(30), FIRST_NAME VARCHAR2(30), "
            "DEPT NUMBER, CONSTRAINT PK_EMP PRIMARY KEY (ID))"});
    main = std::make_unique<testsupport::TestMain>(db);
    main->readList(statements::ObjectKind::Indexes);
  }

  testsupport::TempDatabase db{"SCOTT", "TIGER"};
  std::unique_ptr<testsupport::TestMain> main;
  testsupport::ScopedPrompts prompts;
};

}  // namespace indexes_test
