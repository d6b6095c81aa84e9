// The data viewer on a table the database sorts and on a table larger than the values it holds:
// the database's order is the order the rows had when they were sorted here, rows written after
// a sort are the rows shown, rows scrolled far past are read again as they were, and a sort of
// many rows by the database shows that it is under way.
#include <QHeaderView>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

#include "dataviewfixture.h"

using dataviewtest::DataViewTest;

namespace {

// The texts of the progress dialogs shown while it lives.
class ProgressShown : public QObject {
 public:
  ProgressShown() { qApp->installEventFilter(this); }
  ~ProgressShown() override { qApp->removeEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* p = qobject_cast<QProgressDialog*>(o)) texts << p->labelText();
    return false;
  }
};

QStringList columnTexts(const QAbstractItemModel* m, int column) {
  QStringList out;
  for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
  return out;
}

class LargeTableTest : public DataViewTest {
 protected:
  // The IDs of the rows of `table` in the order of an in-memory sort by `field`: the statement
  // is no plain table read, so the data set sorts its rows itself.
  QStringList sortedHere(const QString& table, const QString& field) {
    dbaccess::DataSet ds(main->connection());
    ds.setCommandText(QStringLiteral("Select * from ") + table + QStringLiteral(" Where 1 = 1"));
    ds.open();
    EXPECT_FALSE(ds.sortsInDatabase(field));
    ds.setSort(field);
    QStringList ids;
    for (int r = 0; r < ds.recordCount(); ++r) ids << ds.value(r, 0).toString();
    return ids;
  }

  // The viewer on `table`, its data set holding about `heldBytes` of values.
  std::unique_ptr<dataview::TViewdata> openHolding(const QString& table, qint64 heldBytes) {
    auto v = std::make_unique<dataview::TViewdata>(main->connection(), main->window());
    v->ViewedTableName = table;
    v->ADODataSet1.setHeldBytes(heldBytes);
    v->show();
    QApplication::processEvents();
    return v;
  }

  // A table W of `rows` rows: ID 1.., TXT "row <ID>" padded with dots to 60 characters.
  void makeWide(int rows) {
    db.run({"CREATE TABLE W (ID NUMBER(10), TXT VARCHAR2(60))", "INSERT INTO W VALUES (1, NULL)"});
    for (int n = 1; n < rows; n *= 2)
      db.run({"INSERT INTO W SELECT ID + " + std::to_string(n) + ", NULL FROM W WHERE ID + " +
              std::to_string(n) + " <= " + std::to_string(rows)});
    db.run({"UPDATE W SET TXT = RPAD('row ' || ID, 60, '.')"});
  }
  static QString wideText(int id) {
    return (QStringLiteral("row ") + QString::number(id)).leftJustified(60, QLatin1Char('.'));
  }
};

TEST_F(LargeTableTest, TheDatabaseSortsAPlainTableInTheOrderOfTheSortHere) {
  // Values mixed: NULLs, case, a Latin-1 letter, trailing blanks, numbers of every size and
  // sign, dates with and without times, bytes; many equal values, and more rows than the 52
  // after which a row locator's text no longer orders as its row.
  db.run({"CREATE TABLE M (ID NUMBER, TXT VARCHAR2(10), NUM NUMBER, D DATE, R RAW(4), "
          "TS TIMESTAMP)"});
  const std::string texts[] = {"'b'", "'B'", "NULL", "'a'", "'Ab'", "'b '",
                               dataviewtest::bytesLiteral("\xE9"), "'ab'", "'10'", "'9'"};
  const std::string numbers[] = {"10", "-1.5", "NULL", "9", "12345678901234567890.5", "0.5",
                                 "-20", "12345678901234567890.25", "10", "-0.25", "1E20"};
  const std::string dates[] = {"TO_DATE('2024-01-02', 'YYYY-MM-DD')", "NULL",
                               "TO_DATE('2023-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS')",
                               "TO_DATE('2024-01-02 10:00:00', 'YYYY-MM-DD HH24:MI:SS')",
                               "TO_DATE('1999-06-01', 'YYYY-MM-DD')"};
  const std::string raws[] = {"HEXTORAW('0A')", "NULL", "HEXTORAW('FF')", "HEXTORAW('00')",
                              "HEXTORAW('0A00')", "HEXTORAW('0B')"};
  const std::string stamps[] = {"TIMESTAMP '2024-01-02 10:00:00.000300'", "NULL",
                                "TIMESTAMP '2024-01-02 10:00:00.000100'"};
  {
    auto s = db.session();
    for (int i = 1; i <= 70; ++i)
      s->execute("INSERT INTO M VALUES (" + std::to_string(i) + ", " + texts[i % 10] + ", " +
                 numbers[i % 11] + ", " + dates[i % 5] + ", " + raws[i % 6] + ", " +
                 stamps[i % 3] + ")");
  }
  auto v = open("M");
  ASSERT_EQ(v->DataSource1->rowCount(), 70);
  int reads = 0;
  QObject::connect(&v->ADODataSet1, &dbaccess::DataSet::opened, [&]() { ++reads; });
  for (const QString field : {"TXT", "NUM", "D", "R", "TS", "TXT"}) {
    SCOPED_TRACE(field.toStdString());
    const QStringList expected = sortedHere(QStringLiteral("M"), field);
    ASSERT_EQ(expected.size(), 70);
    EXPECT_EQ(v->ADODataSet1.sortsInDatabase(field), field != QStringLiteral("TS"));
    emit v->DBGrid1->horizontalHeader()->sectionClicked(v->ADODataSet1.fieldIndex(field));
    EXPECT_EQ(v->sortField(), field);
    EXPECT_EQ(columnTexts(v->DataSource1, 0), expected);
  }
  EXPECT_EQ(reads, 0);  // no reopening: the rows are read again in order
  // NULL comes first; case and numbers as before.
  emit v->DBGrid1->horizontalHeader()->sectionClicked(1);
  const QStringList txt = columnTexts(v->DataSource1, 1);
  EXPECT_EQ(txt.mid(0, 7), QStringList(7, QString()));
  QStringList distinct = txt.mid(7);
  distinct.removeDuplicates();
  EXPECT_EQ(distinct, QStringList({"10", "9", "Ab", "B", "a", "ab", "b", "b ",
                                   QString::fromLatin1("\xE9")}));
  emit v->DBGrid1->horizontalHeader()->sectionClicked(2);
  QStringList num = columnTexts(v->DataSource1, 2);
  num.removeDuplicates();
  EXPECT_EQ(num, QStringList({"", "-20", "-1.5", "-0.25", "0.5", "9", "10",
                              "12345678901234567890.25", "12345678901234567890.5",
                              "100000000000000000000"}));
}

TEST_F(LargeTableTest, RowsWrittenAfterASortAreTheRowsShown) {
  db.run({"CREATE TABLE S (ID NUMBER, NAME VARCHAR2(10))"});
  {
    auto s = db.session();
    for (int i = 1; i <= 600; ++i)
      s->execute("INSERT INTO S VALUES (" + std::to_string(i) + ", 'n" +
                 std::to_string((i * 37) % 600) + "')");
  }
  auto v = open("S");
  auto* model = v->DataSource1;
  auto* grid = v->DBGrid1;
  // An unposted change is written before the rows are read again in order.
  grid->setCurrentIndex(model->index(2, 1));
  EXPECT_TRUE(model->setData(model->index(2, 1), QStringLiteral("a first")));
  emit grid->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(stored("S", "NAME", 3), QByteArray("a first"));
  EXPECT_TRUE(v->ADODataSet1.sortsInDatabase(QStringLiteral("NAME")));
  // The row changed stays current, at its new place.
  EXPECT_EQ(grid->currentIndex().row(), 0);
  EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("3"));
  EXPECT_LT(model->rowCount(), 600);  // the rest is read as the grid needs it

  // Edited: the row shown at 2 ("n1", ID 373) is the row written.
  ASSERT_EQ(model->index(2, 1).data().toString(), QStringLiteral("n1"));
  ASSERT_EQ(model->index(2, 0).data().toString(), QStringLiteral("373"));
  grid->setCurrentIndex(model->index(2, 1));
  EXPECT_TRUE(model->setData(model->index(2, 1), QStringLiteral("changed")));
  grid->setCurrentIndex(model->index(3, 1));
  EXPECT_FALSE(model->editing());
  EXPECT_EQ(stored("S", "NAME", 373), QByteArray("changed"));
  EXPECT_EQ(model->index(2, 1).data().toString(), QStringLiteral("changed"));

  // Deleted: the row shown is the row deleted.
  const QString gone = model->index(3, 0).data().toString();
  ASSERT_FALSE(gone.isEmpty());
  prompts->answers << QMessageBox::Yes;
  v->SpeedButton1->click();
  EXPECT_EQ(stored("S", "ID", gone.toInt()), QByteArray("<none>"));
  EXPECT_EQ(count("S"), 599);

  // Appended at the end after every row is read; written, then sorted into place.
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(model->rowCount(), 599);
  QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_TRUE(model->inserting());
  EXPECT_TRUE(model->setData(model->index(599, 0), QStringLiteral("1000")));
  EXPECT_TRUE(model->setData(model->index(599, 1), QStringLiteral("a second")));
  emit grid->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(stored("S", "NAME", 1000), QByteArray("a second"));
  EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("1000"));
  EXPECT_EQ(grid->currentIndex().row(), 1);
}

TEST_F(LargeTableTest, RowsScrolledFarPastAreReadAgainAsTheyWere) {
  makeWide(30000);  // about 2.5 MB of values
  auto v = openHolding(QStringLiteral("W"), 1);  // as few blocks of 1 MB as can be
  auto* model = v->DataSource1;
  auto* grid = v->DBGrid1;
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(model->rowCount(), 30000);
  EXPECT_EQ(grid->currentIndex().row(), 29999);
  EXPECT_EQ(model->index(29999, 1).data().toString(), wideText(30000));
  // Two blocks held (the newest and the current row's first one), not all of them.
  EXPECT_LE(v->ADODataSet1.heldBytes(), qint64(2) << 20);

  // Back to the top, and to rows in between: each row as it was read.
  QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(grid->currentIndex().row(), 0);
  for (int row : {0, 1, 12345, 12346, 29999, 20000, 5})
    EXPECT_EQ(model->index(row, 1).data().toString(), wideText(row + 1)) << row;
  EXPECT_LE(v->ADODataSet1.heldBytes(), qint64(3) << 20);

  // A row read again is written as the row it is.
  grid->setCurrentIndex(model->index(12345, 1));
  EXPECT_TRUE(model->setData(model->index(12345, 1), QStringLiteral("twelve")));
  grid->setCurrentIndex(model->index(12346, 1));
  EXPECT_EQ(stored("W", "TXT", 12346), QByteArray("twelve"));
  EXPECT_EQ(model->index(12345, 1).data().toString(), QStringLiteral("twelve"));

  // Sorted by the database, then scrolled to the end and back: the order of the sort here.
  emit grid->horizontalHeader()->sectionClicked(1);
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(model->rowCount(), 30000);
  QStringList texts;
  for (int id = 1; id <= 30000; ++id) texts << (id == 12346 ? QStringLiteral("twelve") : wideText(id));
  std::sort(texts.begin(), texts.end());
  for (int row : {29999, 0, 1, 7777, 20000, 29998})
    EXPECT_EQ(model->index(row, 1).data().toString(), texts[row]) << row;
  EXPECT_LE(v->ADODataSet1.heldBytes(), qint64(3) << 20);

  // Every row, read again in turn, in that order.
  EXPECT_EQ(columnTexts(model, 1), texts);
}

TEST_F(LargeTableTest, ASortOfManyRowsReadShowsItsProgress) {
  makeWide(60000);
  auto v = openHolding(QStringLiteral("W"), qint64(16) << 20);
  auto* model = v->DataSource1;
  auto* grid = v->DBGrid1;
  ASSERT_TRUE(v->ADODataSet1.sortsInDatabase(QStringLiteral("TXT")));
  const QString id60000 = QLocale().toString(60000);
  const struct {
    const char* what;
    int rows;       // the rows read before the click, as scrolling reads them; -1 for all
    bool progress;  // a progress shows
  } cases[] = {
      {"the first rows read", 0, false},
      {"more than 50,000 rows read, not all", 55000, true},
      {"every row read", -1, true},
  };
  int column = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    grid->setFocus();
    if (c.rows < 0)
      QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    else
      while (model->rowCount() < c.rows) model->fetchMore(QModelIndex());
    const int read = model->rowCount();
    const bool all = !model->canFetchMore(QModelIndex());
    const QString current = model->index(grid->currentIndex().row(), 0).data().toString();
    ProgressShown shown;
    column = 1 - column;  // a click on the other title each time
    emit grid->horizontalHeader()->sectionClicked(column);
    if (!c.progress) {
      EXPECT_LT(read, 50000);
      EXPECT_TRUE(shown.texts.isEmpty()) << shown.texts.join(QStringLiteral("|")).toStdString();
    } else {
      ASSERT_GE(read, 50000);
      EXPECT_EQ(all, c.rows < 0);
      const QString n = QLocale().toString(read);
      EXPECT_EQ(shown.texts, QStringList{all ? QStringLiteral("Sorting %1 rows...").arg(n)
                                              : QStringLiteral("Sorting %1 rows or more...").arg(n)});
      if (all) {
        EXPECT_EQ(n, id60000);
      }
    }
    // Sorted all the same, the current row still current.
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model->index(1, 0).data().toString(), column == 0 ? QStringLiteral("2") : QStringLiteral("10"));
    EXPECT_EQ(model->index(grid->currentIndex().row(), 0).data().toString(), current);
  }
}

}  // namespace
