// A real database, a test main window over it, and a worksheet over its session; statements are
// typed into the real editor and run through the worksheet's own commands.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>

#include "tests/support/scriptedprompts.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testmain.h"
#include "tests/worksheet/qtprint.h"
#include "widgets/sqleditor.h"
#include "worksheet/resultmodel.h"
#include "worksheet/worksheet.h"

namespace worksheettest {

class WorksheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main = std::make_unique<testsupport::TestMain>(db);
    main->readList(statements::ObjectKind::Tables);
    sheet = std::make_unique<worksheet::TWorksheet>(*main);
    sheet->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (sheet) {
      sheet->Editor1->setModified(false);
      sheet.reset();
    }
  }

  // Puts `text` into the editor (replacing what is there) with the cursor on `line` (1-based).
  void type(const QString& text, int line = 1) {
    sheet->Editor1->setText(text);
    sheet->Editor1->setCursorPosition(line - 1, 0);
  }

  // One value of the first row of a query, read through a session of its own.
  std::string scalar(const std::string& sql) const {
    auto s = db.session();
    auto c = s->query(sql);
    engine::Row r;
    if (!c->next(r)) return "<none>";
    return r[0].isNull() ? "<null>" : r[0].data;
  }

  // The message pane's lines without their elapsed time: "Line 3: Table created.".
  QStringList outcomes() const {
    QStringList out;
    for (QString m : sheet->messages()) {
      const qsizetype paren = m.lastIndexOf(QStringLiteral(" ("));
      if (paren > 0 && m.endsWith(QStringLiteral(" s)"))) m.truncate(paren);
      out << m;
    }
    return out;
  }

  worksheet::ResultModel& result() { return *sheet->Result1; }
  QString cell(int row, int column) {
    return result().data(result().index(row, column)).toString();
  }

  testsupport::TempDatabase db;
  testsupport::ScopedPrompts prompts;
  std::unique_ptr<testsupport::TestMain> main;
  std::unique_ptr<worksheet::TWorksheet> sheet;
};

}  // namespace worksheettest
