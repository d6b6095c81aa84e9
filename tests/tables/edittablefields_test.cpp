// The table columns viewer on a real database: its rows, its grid, the key colours and the
// nullability pictures as painted, and the "View Fields" command.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "access/access.h"
#include "statements/columnlisting.h"
#include "tables/commands.h"
#include "tables/edittablefields.h"
#include "tests/tables/tablesfixture.h"

using tables::TEditTableFields;

namespace {

class ViewFieldsTest : public tablestest::TablesFixture {
 protected:
  std::unique_ptr<TEditTableFields> win;

  void open(const QString& table) {
    win = std::make_unique<TEditTableFields>(main->connection(), main->signedOnUser(),
                                             main->window());
    win->load(table);
    win->show();
    QApplication::processEvents();
  }
  QString text(int row, int column) const {
    return win->model()->index(row, column).data().toString();
  }
  int rowOf(const QString& columnName) const {
    for (int r = 0; r < win->model()->rowCount(); ++r)
      if (text(r, 1) == columnName) return r;
    return -1;
  }
  QImage grab() const {
    return win->DBGrid1->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The colour of a cell a few pixels inside its right edge (away from text and pictures).
  QColor cellColour(const QImage& image, int row, int column) const {
    const QRect r = win->DBGrid1->visualRect(win->model()->index(row, column));
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(QPointF((r.right() - 3) * dpr, (r.center().y()) * dpr).toPoint());
  }
  // Counts the pixels of the cell whose colour is near `colour`.
  int pixelsNear(const QImage& image, int row, int column, QColor colour) const {
    const QRect r = win->DBGrid1->visualRect(win->model()->index(row, column));
    const qreal dpr = image.devicePixelRatio();
    int n = 0;
    for (int y = int(r.top() * dpr); y < int((r.bottom() + 1) * dpr); ++y)
      for (int x = int(r.left() * dpr); x < int((r.right() + 1) * dpr); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
            std::abs(c.blue() - colour.blue()) < 60)
          ++n;
      }
    return n;
  }
};

const char* kSchema[] = {
    "CREATE TABLE ITEMS (ID NUMBER(10) NOT NULL, CODE VARCHAR2(20) NOT NULL, "
    "PRICE NUMBER(8,2), NOTE VARCHAR2(40), \"Code\" VARCHAR2(5), "
    "CONSTRAINT PK_ITEMS PRIMARY KEY (ID), CONSTRAINT UQ_ITEMS_CODE UNIQUE (CODE), "
    "CONSTRAINT UQ_ITEMS_ID_NOTE UNIQUE (ID, NOTE))"};

}  // namespace

TEST_F(ViewFieldsTest, LoadsTheColumnsWithTheirGrid) {
  start({kSchema[0]});
  open("ITEMS");
  EXPECT_EQ(win->windowTitle(), QStringLiteral("Table name : ITEMS"));
  EXPECT_FALSE(win->windowFlags() & Qt::WindowCloseButtonHint);
  ASSERT_EQ(win->model()->rowCount(), 5);
  const char* titles[] = {"COLUMN_ID", "COLUMN_NAME", "DATA_TYPE", "LENGTH", "DATA_SCALE",
                          "NULLABLE"};
  const int widths[] = {30, 150, 100, 50, 80, 60};
  const Qt::Alignment align[] = {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft,
                                 Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(win->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
              QLatin1String(titles[c]));
    EXPECT_EQ(win->DBGrid1->columnWidth(c), widths[c]);
    const auto a = win->model()->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_EQ(a & Qt::AlignHorizontal_Mask, align[c]) << c;
  }
  const int price = rowOf("PRICE");
  ASSERT_GE(price, 0);
  EXPECT_EQ(text(price, 0), QStringLiteral("3"));
  EXPECT_EQ(text(price, 2), QStringLiteral("NUMBER"));
  EXPECT_EQ(text(price, 3), QStringLiteral("8"));
  EXPECT_EQ(text(price, 4), QStringLiteral("2"));
  EXPECT_EQ(text(price, 5), QStringLiteral("Y"));
  const int note = rowOf("NOTE");
  EXPECT_EQ(text(note, 3), QStringLiteral("40"));
  EXPECT_EQ(text(note, 4), QString());
  EXPECT_EQ(win->ADODataSet1->commandText(),
            statements::columnListingStatement(QStringLiteral("ITEMS"), QStringLiteral("SCOTT")));
  // The key sets, read when the window was shown.
  EXPECT_EQ(win->primaryKeyColumns(), (QSet<QString>{"ID"}));
  EXPECT_EQ(win->uniqueColumns(), (QSet<QString>{"CODE", "ID", "NOTE"}));
  EXPECT_EQ(win->Ado_Primarykeys->commandText(),
            QStringLiteral("SELECT COLUMN_NAME FROM  user_constraints INNER JOIN "
                           "USER_IND_COLUMNS  ON user_constraints.INDEX_NAME = "
                           "USER_IND_COLUMNS.INDEX_NAME  WHERE CONSTRAINT_TYPE = 'P' AND "
                           "user_constraints.TABLE_NAME = 'ITEMS'"));
  EXPECT_EQ(win->Ado_Unique->commandText(),
            QStringLiteral("SELECT COLUMN_NAME FROM  user_constraints INNER JOIN "
                           "USER_IND_COLUMNS  ON user_constraints.INDEX_NAME = "
                           "USER_IND_COLUMNS.INDEX_NAME  WHERE CONSTRAINT_TYPE = 'U' AND "
                           "user_constraints.TABLE_NAME = 'ITEMS'"));
}

TEST_F(ViewFieldsTest, KeyColoursNullabilityPicturesAndTheSelectedCell) {
  start({kSchema[0]});
  open("ITEMS");
  const int id = rowOf("ID"), code = rowOf("CODE"), note = rowOf("NOTE"),
            price = rowOf("PRICE"), lower = rowOf("Code");
  ASSERT_TRUE(id >= 0 && code >= 0 && note >= 0 && price >= 0 && lower >= 0);
  // Select a cell of the key row ID that is not the first one.
  win->DBGrid1->setCurrentIndex(win->model()->index(id, 2));
  QApplication::processEvents();
  const QImage image = grab();
  const QColor yellow(255, 255, 0), blue(223, 239, 255);

  EXPECT_EQ(cellColour(image, id, 1), yellow);  // primary key and unique: yellow
  EXPECT_EQ(cellColour(image, id, 5), yellow);  // the NULLABLE cell too
  EXPECT_NE(cellColour(image, id, 2), yellow);  // the selected cell keeps the selected look
  const QColor highlight = win->DBGrid1->palette().color(QPalette::Active, QPalette::Highlight);
  const QColor selected = cellColour(image, id, 2);
  EXPECT_LT(std::abs(selected.red() - highlight.red()) + std::abs(selected.green() - highlight.green()) +
                std::abs(selected.blue() - highlight.blue()),
            12);
  EXPECT_EQ(cellColour(image, code, 0), blue);
  EXPECT_EQ(cellColour(image, note, 3), blue);
  EXPECT_EQ(cellColour(image, price, 1), win->DBGrid1->palette().color(QPalette::Base));
  // "Code" differs from the key column CODE only in letter case: not painted.
  EXPECT_EQ(cellColour(image, lower, 1), win->DBGrid1->palette().color(QPalette::Base));

  // The nullability: a green tick for Y, a red cross for N, never the letters.
  const QColor green(0, 150, 0), red(210, 0, 0);
  EXPECT_GT(pixelsNear(image, price, 5, green), 5);
  EXPECT_EQ(pixelsNear(image, price, 5, red), 0);
  EXPECT_GT(pixelsNear(image, code, 5, red), 5);
  EXPECT_EQ(pixelsNear(image, code, 5, green), 0);
  // The model still holds the letter; only the pictures are drawn.
  EXPECT_EQ(text(price, 5), QStringLiteral("Y"));
}

TEST_F(ViewFieldsTest, PicturesAreSixteenBySixteen) {
  const QList<QPixmap> images = tables::nullabilityImages();
  ASSERT_EQ(images.size(), 3);
  for (const QPixmap& p : images) EXPECT_EQ(p.deviceIndependentSize().toSize(), QSize(16, 16));
}

TEST_F(ViewFieldsTest, TableWithoutKeysAndSaveDoesNothing) {
  start({"CREATE TABLE PLAIN (A NUMBER, B DATE NOT NULL)"});
  open("PLAIN");
  EXPECT_TRUE(win->primaryKeyColumns().isEmpty());
  EXPECT_TRUE(win->uniqueColumns().isEmpty());
  const QImage image = grab();
  EXPECT_EQ(cellColour(image, 1, 1), win->DBGrid1->palette().color(QPalette::Base));
  QTest::mouseClick(win->BitBtn1, Qt::LeftButton);
  EXPECT_TRUE(win->isVisible());
  EXPECT_TRUE(prompts->calls.isEmpty());
  QTest::keyClick(win.get(), Qt::Key_Escape);
  EXPECT_TRUE(win->isVisible());
  QTest::mouseClick(win->BitBtn3, Qt::LeftButton);
  EXPECT_FALSE(win->isVisible());
  EXPECT_FALSE(win->ADODataSet1->isOpen());
  EXPECT_FALSE(win->Ado_Primarykeys->isOpen());
  EXPECT_FALSE(win->Ado_Unique->isOpen());
}

TEST_F(ViewFieldsTest, CommandShowsTheCurrentTableThenAppliesColumnWidths) {
  start({"CREATE TABLE A (X NUMBER)", "CREATE TABLE B (Y NUMBER, Z NUMBER)"});
  select("B");
  QString caption;
  int rowsShown = -1;
  testsupport::whenModal([&](QWidget* w) {
    auto* v = qobject_cast<TEditTableFields*>(w);
    ASSERT_NE(v, nullptr);
    caption = v->windowTitle();
    rowsShown = v->model()->rowCount();
    v->BitBtn2->click();
  });
  tables::viewFields(*main);
  EXPECT_EQ(caption, QStringLiteral("Table name : B"));
  EXPECT_EQ(rowsShown, 2);
  EXPECT_EQ(main->widthRuns, 1);
}

TEST_F(ViewFieldsTest, EmptyListAndOtherPages) {
  start();
  QString caption;
  int rowsShown = -1;
  testsupport::whenModal([&](QWidget* w) {
    auto* v = qobject_cast<TEditTableFields*>(w);
    caption = v->windowTitle();
    rowsShown = v->model()->rowCount();
    v->BitBtn3->click();
  });
  tables::viewFields(*main);
  EXPECT_EQ(caption, QStringLiteral("Table name : "));
  EXPECT_EQ(rowsShown, 0);

  main->setObjectKind(statements::ObjectKind::Views);
  tables::viewFields(*main);  // no window: nothing to answer
  EXPECT_EQ(main->widthRuns, 1);
}

TEST_F(ViewFieldsTest, AFailingLoadShowsNoWindow) {
  start({"CREATE TABLE A (X NUMBER)"});
  // The list reads over the open session; the window's data sets over one that is closed.
  struct ClosedSession : testsupport::TestMain {
    using testsupport::TestMain::TestMain;
    dbaccess::Connection closed;
    dbaccess::Connection& connection() override { return closed; }
  } broken(db);
  broken.setObjectKind(statements::ObjectKind::Tables);
  broken.readList(statements::ObjectKind::Tables);
  EXPECT_THROW(tables::viewFields(broken), dbaccess::DbError);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(broken.widthRuns, 0);
}
