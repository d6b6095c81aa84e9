// Shared set-up of the table window tests: a real database with user SCOTT, a test main window over
// it, scripted prompts and a folder for script files.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/scriptedprompts.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testmain.h"

namespace tablestest {

class TablesFixture : public ::testing::Test {
 protected:
  testsupport::TempDatabase db{"SCOTT", "TIGER"};
  testsupport::ScopedPrompts prompts;
  QTemporaryDir files;

  std::unique_ptr<testsupport::TestMain> main;

  // Runs the set-up statements, then opens the test main window on the tables page.
  void start(std::initializer_list<std::string> statements = {}) {
    for (const auto& s : statements) db.run({s});
    main = std::make_unique<testsupport::TestMain>(db);
    main->setObjectKind(statements::ObjectKind::Tables);
    main->readList(statements::ObjectKind::Tables);
  }

  // Makes `table` the object list's current row.
  void select(const QString& table) {
    ASSERT_TRUE(main->objectList().locate(QStringLiteral("TABLE_NAME"), table, false)) << table.toStdString();
  }

  QString path(const QString& name) const { return files.path() + QLatin1Char('/') + name; }

  static QByteArray readAll(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
  }

  // A query's rows as texts, one string per row with fields joined by "|".
  std::vector<std::string> rows(const std::string& sql, const std::string& user = "SCOTT",
                                const std::string& password = "TIGER") const {
    auto session = db.session(user, password);
    auto cursor = session->query(sql);
    std::vector<std::string> out;
    engine::Row row;
    while (cursor->next(row)) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i) {
        if (i) line += '|';
        line += row[i].isNull() ? std::string("<null>") : row[i].data;
      }
      out.push_back(line);
    }
    return out;
  }
};

}  // namespace tablestest
