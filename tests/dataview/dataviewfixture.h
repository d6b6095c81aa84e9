// A real database with tables for the data viewer tests, the viewer opened on one of them, and
// reading stored values back through the engine.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <memory>
#include <string>

#include "dataview/datagrid.h"
#include "dataview/datagridmodel.h"
#include "dataview/utf8_dbgrid.h"
#include "dataview/viewdata.h"
#include "tests/support/scriptedprompts.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testmain.h"

namespace dataviewtest {

// A quoted SQL literal holding the given bytes (one Latin-1 character per byte).
inline std::string bytesLiteral(const QByteArray& b) {
  return "'" + QString::fromLatin1(b).toStdString() + "'";
}

class DataViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.run({
        "CREATE TABLE T (ID NUMBER(5), NAME VARCHAR2(10), D DATE)",
        "INSERT INTO T VALUES (1, " + bytesLiteral("\xC3\xA9") + ", TO_DATE('2024-01-02', 'YYYY-MM-DD'))",
        "INSERT INTO T VALUES (2, " + bytesLiteral("\xE9") + ", NULL)",
        "INSERT INTO T VALUES (3, NULL, TO_DATE('2023-05-06', 'YYYY-MM-DD'))",
        "INSERT INTO T VALUES (4, 'abc', NULL)",
    });
    main = std::make_unique<testsupport::TestMain>(db);
  }

  // The stored value of one column of one row as bytes (one per character), "<null>" for NULL,
  // "<none>" when there is no such row.
  QByteArray stored(const std::string& table, const std::string& column, int id) const {
    auto s = db.session();
    auto c = s->query("SELECT " + column + " FROM " + table + " WHERE ID = " + std::to_string(id));
    engine::Row r;
    if (!c->next(r)) return "<none>";
    if (r[0].isNull()) return "<null>";
    return QString::fromUtf8(r[0].data.data(), qsizetype(r[0].data.size())).toLatin1();
  }

  int count(const std::string& table) const {
    auto s = db.session();
    auto c = s->query("SELECT COUNT(*) FROM " + table);
    engine::Row r;
    c->next(r);
    return std::stoi(r[0].data);
  }

  // The viewer on `table`, shown (not modal), its rows read.
  std::unique_ptr<dataview::TViewdata> open(const QString& table) {
    auto v = std::make_unique<dataview::TViewdata>(main->connection(), main->window());
    v->ViewedTableName = table;
    v->show();
    QApplication::processEvents();
    return v;
  }

  // Switches to "UTF-8" and returns the UTF-8 grid.
  dataview::TUTF8_DBGRID* utf8(dataview::TViewdata& v) {
    v.ComboBox1->setCurrentIndex(1);
    QApplication::processEvents();
    return v.UTF8_DBGRID1;
  }

  testsupport::TempDatabase db;
  std::unique_ptr<testsupport::TestMain> main;
  testsupport::ScopedPrompts prompts;
};

}  // namespace dataviewtest
