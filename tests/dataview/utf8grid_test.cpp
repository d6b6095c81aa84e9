// The UTF-8 grid's cell drawing and its value editor, over a real database.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "dataview/editvalue_form.h"
#include "dataview/fieldtext.h"
#include "dataviewfixture.h"

using dataview::TEditValue_Form;
using dataviewtest::DataViewTest;

namespace {

constexpr int kId = 0, kName = 1, kDate = 2;

// Paints one cell of `grid` through its delegate into an image of the cell's size.
QImage paintCell(QTableView* grid, const QModelIndex& index, bool selected) {
  QStyleOptionViewItem opt;
  opt.initFrom(grid->viewport());
  opt.rect = QRect(0, 0, 120, 18);
  opt.font = grid->font();
  opt.fontMetrics = QFontMetrics(opt.font);
  opt.state = QStyle::State_Enabled | QStyle::State_Active;
  if (selected) opt.state |= QStyle::State_Selected;
  QImage image(opt.rect.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::magenta);
  QPainter p(&image);
  grid->itemDelegate()->paint(&p, opt, index);
  p.end();
  return image;
}

// The cell as it must look: the background filled, the text from 2 pixels right of the left edge
// at the top edge, in the grid's font.
QImage expectedCell(QTableView* grid, const QString& text, bool selected) {
  const QPalette pal = grid->viewport()->palette();
  QImage image(120, 18, QImage::Format_ARGB32_Premultiplied);
  image.fill(selected ? pal.color(QPalette::Active, QPalette::Highlight)
                      : pal.color(QPalette::Active, QPalette::Base));
  QPainter p(&image);
  p.setFont(grid->font());
  p.setPen(selected ? pal.color(QPalette::Active, QPalette::HighlightedText)
                    : pal.color(QPalette::Active, QPalette::Text));
  p.drawText(QRect(2, 0, 118, 18), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  p.end();
  return image;
}

// The leftmost column of the image holding a pixel unlike the top-left one; -1 when none.
int firstInkColumn(const QImage& image) {
  const QRgb bg = image.pixel(image.width() - 1, image.height() - 1);
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixel(x, y) != bg) return x;
  return -1;
}

// Acts on the value editor once it is shown.
void whenEditor(std::function<void(TEditValue_Form*)> act) {
  testsupport::whenModal([act](QWidget* w) {
    auto* form = qobject_cast<TEditValue_Form*>(w);
    ASSERT_NE(form, nullptr) << "the value editor did not open";
    act(form);
  });
}

TEST_F(DataViewTest, Utf8GridShowsDecodedTextAndTheWindowsGridTheBytes) {
  auto v = open("T");
  auto* model = v->DataSource1;
  // Windows: the text as the database delivers it.
  EXPECT_EQ(model->index(0, kName).data().toString(), QStringLiteral("\u00C3\u00A9"));
  EXPECT_EQ(model->index(1, kName).data().toString(), QStringLiteral("\u00E9"));
  EXPECT_EQ(model->index(2, kName).data().toString(), QString());
  auto* grid = utf8(*v);
  EXPECT_EQ(grid->cellText(model->index(0, kName)), QStringLiteral("\u00E9"));
  EXPECT_EQ(grid->cellText(model->index(1, kName)), QString());  // single byte E9: not UTF-8
  EXPECT_EQ(grid->cellText(model->index(2, kName)), QString());  // NULL
  EXPECT_EQ(grid->cellText(model->index(0, kId)), QStringLiteral("1"));
  EXPECT_EQ(grid->cellText(model->index(0, kDate)), QStringLiteral("2024-01-02"));
}

TEST_F(DataViewTest, Utf8GridDrawsDecodedTextLeftAlignedFromTwoPixelsWithSelectionColours) {
  auto v = open("T");
  auto* grid = utf8(*v);
  auto* model = v->DataSource1;
  struct Case {
    int row, column;
    QString text;
  } cases[] = {
      {0, kName, QStringLiteral("\u00E9")},   // C3 A9
      {1, kName, QString()},                  // E9: empty
      {2, kName, QString()},                  // NULL: empty
      {0, kId, QStringLiteral("1")},          // number, left-aligned
      {0, kDate, QStringLiteral("2024-01-02")},
  };
  for (const Case& c : cases) {
    for (bool selected : {false, true}) {
      EXPECT_EQ(paintCell(grid, model->index(c.row, c.column), selected),
                expectedCell(grid, c.text, selected))
          << "row " << c.row << " column " << c.column << (selected ? " selected" : "");
    }
  }
  // Left-aligned numbers and dates in the UTF-8 grid; the ordinary grid right-aligns numbers.
  const int utf8Ink = firstInkColumn(paintCell(grid, model->index(0, kId), false));
  EXPECT_GE(utf8Ink, 2);
  EXPECT_LE(utf8Ink, 4);
  const int dateInk = firstInkColumn(paintCell(grid, model->index(0, kDate), false));
  EXPECT_GE(dateInk, 2);
  EXPECT_LE(dateInk, 4);
  EXPECT_GT(firstInkColumn(paintCell(v->DBGrid1, model->index(0, kId), false)), 60);
}

TEST_F(DataViewTest, CellDrawnEventFollowsEachDrawnCellButNotWithoutRows) {
  db.run({"CREATE TABLE EMPTY_T (ID NUMBER, NAME VARCHAR2(5))"});
  auto v = open("T");
  auto* grid = utf8(*v);
  int drawn = 0;
  QObject::connect(grid, &dataview::DataGrid::OnDrawColumnCell, grid,
                   [&](QPainter*, const QRect& r, int col, QStyle::State) {
                     // The grid on screen paints its cells too; count the one painted here.
                     if (r == QRect(0, 0, 120, 18) && col == kName) ++drawn;
                   });
  paintCell(grid, v->DataSource1->index(0, kName), false);
  EXPECT_EQ(drawn, 1);

  auto e = open("EMPTY_T");
  auto* emptyGrid = utf8(*e);
  int emptyDrawn = 0;
  QObject::connect(emptyGrid, &dataview::DataGrid::OnDrawColumnCell, emptyGrid,
                   [&](QPainter*, const QRect&, int, QStyle::State) { ++emptyDrawn; });
  QImage image(50, 18, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  QStyleOptionViewItem opt;
  opt.rect = image.rect();
  emptyGrid->DrawColumnCell(&p, opt, e->DataSource1->index(0, 0));
  p.end();
  EXPECT_EQ(emptyDrawn, 0);
  EXPECT_EQ(image.pixel(10, 10), QColor(Qt::white).rgb());
  EXPECT_EQ(e->DataSource1->rowCount(), 0);
}

TEST_F(DataViewTest, MalformedValueOpensTheEditorEmptyAndOkWritesNothing) {
  auto v = open("T");
  auto* grid = utf8(*v);
  grid->setCurrentIndex(v->DataSource1->index(1, kName));
  QString shown = QStringLiteral("<not opened>");
  whenEditor([&](TEditValue_Form* f) {
    shown = f->Edit1->text();
    f->BitBtn1->click();
  });
  grid->EditButtonClick();
  EXPECT_EQ(shown, QString());
  EXPECT_EQ(stored("T", "NAME", 2), QByteArray("\xE9"));
  EXPECT_FALSE(v->DataSource1->editing());
}

TEST_F(DataViewTest, TypedTextAndOkStoresItsUtf8Bytes) {
  auto v = open("T");
  auto* grid = utf8(*v);
  grid->setCurrentIndex(v->DataSource1->index(3, kName));
  QString shown;
  whenEditor([&](TEditValue_Form* f) {
    shown = f->Edit1->text();
    f->Edit1->setText(QStringLiteral("\u00E9"));
    f->BitBtn1->click();
  });
  grid->EditButtonClick();
  EXPECT_EQ(shown, QStringLiteral("abc"));
  EXPECT_EQ(stored("T", "NAME", 4), QByteArray("\xC3\xA9"));
  EXPECT_FALSE(v->DataSource1->editing());
  EXPECT_EQ(grid->cellText(v->DataSource1->index(3, kName)), QStringLiteral("\u00E9"));
  EXPECT_EQ(v->DataSource1->index(3, kName).data().toString(), QStringLiteral("\u00C3\u00A9"));
}

TEST_F(DataViewTest, ArabicAndPersianTextIsStoredAsUtf8AndShownDecoded) {
  auto v = open("T");
  auto* grid = utf8(*v);
  grid->setCurrentIndex(v->DataSource1->index(2, kName));
  const QString text = QStringLiteral("\u0633\u0644\u0627\u0645\u06AF");  // 10 bytes
  whenEditor([&](TEditValue_Form* f) {
    EXPECT_EQ(f->Edit1->text(), QString());  // NULL opens empty
    f->Edit1->setText(text);
    f->BitBtn1->click();
  });
  grid->EditButtonClick();
  EXPECT_EQ(stored("T", "NAME", 3), text.toUtf8());
  EXPECT_EQ(grid->cellText(v->DataSource1->index(2, kName)), text);
}

TEST_F(DataViewTest, CancelAndAnUnchangedOkWriteNothing) {
  auto v = open("T");
  auto* grid = utf8(*v);
  grid->setCurrentIndex(v->DataSource1->index(0, kName));
  whenEditor([&](TEditValue_Form* f) {
    EXPECT_EQ(f->Edit1->text(), QStringLiteral("\u00E9"));
    f->Edit1->setText(QStringLiteral("changed"));
    f->BitBtn2->click();
  });
  grid->EditButtonClick();
  EXPECT_EQ(stored("T", "NAME", 1), QByteArray("\xC3\xA9"));
  EXPECT_FALSE(v->DataSource1->editing());

  // Typed and deleted again: the box holds the decoded value unchanged.
  whenEditor([&](TEditValue_Form* f) {
    QTest::keyClick(f->Edit1, Qt::Key_End);
    QTest::keyClicks(f->Edit1, QStringLiteral("xy"));
    QTest::keyClick(f->Edit1, Qt::Key_Backspace);
    QTest::keyClick(f->Edit1, Qt::Key_Backspace);
    EXPECT_EQ(f->Edit1->text(), QStringLiteral("\u00E9"));
    f->BitBtn1->click();
  });
  grid->EditButtonClick();
  EXPECT_EQ(stored("T", "NAME", 1), QByteArray("\xC3\xA9"));
  EXPECT_FALSE(v->DataSource1->editing());
}

TEST_F(DataViewTest, NumberAndDateColumnsOpenNoEditor) {
  auto v = open("T");
  auto* grid = utf8(*v);
  int raised = 0;
  QObject::connect(grid, &dataview::DataGrid::OnEditButtonClick, grid, [&]() { ++raised; });
  bool editorOpened = false;
  QTimer guard;  // closes an editor that should not be there, so the test cannot hang
  QObject::connect(&guard, &QTimer::timeout, [&]() {
    if (auto* f = qobject_cast<TEditValue_Form*>(QApplication::activeModalWidget())) {
      editorOpened = true;
      f->BitBtn2->click();
    }
  });
  guard.start(20);
  for (int column : {kId, kDate}) {
    grid->setCurrentIndex(v->DataSource1->index(0, column));
    grid->EditButtonClick();
  }
  guard.stop();
  EXPECT_FALSE(editorOpened);
  EXPECT_EQ(raised, 2);
  EXPECT_FALSE(v->DataSource1->editing());
}

TEST_F(DataViewTest, EveryColumnOfTheUtf8GridHasAnEditButtonThatOpensTheEditor) {
  auto v = open("T");
  auto* grid = utf8(*v);
  EXPECT_TRUE(grid->editButtons());
  EXPECT_FALSE(v->DBGrid1->editButtons());
  for (int column : {kId, kName, kDate}) {
    grid->setCurrentIndex(v->DataSource1->index(0, column));
    grid->edit(grid->currentIndex());
    auto* editor = grid->openEditor();
    ASSERT_NE(editor, nullptr) << column;
    ASSERT_NE(editor->button(), nullptr) << column;
    EXPECT_EQ(editor->button()->text(), QStringLiteral("..."));
    if (column == kName) {
      // In-place the stored text itself is edited, undecoded.
      EXPECT_EQ(editor->text(), QStringLiteral("\u00C3\u00A9"));
      bool opened = false;
      whenEditor([&](TEditValue_Form* f) {
        opened = true;
        EXPECT_EQ(f->Edit1->text(), QStringLiteral("\u00E9"));
        f->BitBtn2->click();
      });
      editor->button()->click();
      EXPECT_TRUE(opened);
    } else {
      grid->discardOpenEditor();
    }
    QApplication::processEvents();
  }
  EXPECT_EQ(stored("T", "NAME", 1), QByteArray("\xC3\xA9"));
}

TEST_F(DataViewTest, ValueEditorLayoutCaptionsAndNoDefaultOrCancelButton) {
  auto v = open("T");
  auto* grid = utf8(*v);
  EXPECT_EQ(grid->OkCaption, QStringLiteral("&Ok"));
  EXPECT_EQ(grid->CancelCaption, QStringLiteral("&Cancel"));
  EXPECT_EQ(grid->Prompt, QStringLiteral("Input value :"));
  EXPECT_EQ(grid->EditorCaption, QStringLiteral("Edit value"));
  EXPECT_EQ(grid->font().pointSize(), 8);
  grid->setCurrentIndex(v->DataSource1->index(0, kName));
  whenEditor([&](TEditValue_Form* f) {
    EXPECT_EQ(grid->EditValueForm, f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Edit value"));
    EXPECT_EQ(f->Label1->text(), QStringLiteral("Input value :"));
    EXPECT_EQ(f->BitBtn1->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(f->BitBtn2->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(f->size(), QSize(353, 121));
    EXPECT_EQ(f->Bevel1->geometry(), QRect(0, 0, 353, 121));
    EXPECT_EQ(f->Label1->geometry(), QRect(8, 32, 84, 13));
    EXPECT_EQ(f->Edit1->geometry(), QRect(100, 32, 249, 19));
    EXPECT_EQ(f->BitBtn1->geometry(), QRect(160, 72, 75, 25));
    EXPECT_EQ(f->BitBtn2->geometry(), QRect(64, 72, 75, 25));
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(f->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(f->font().pointSize(), 8);
    EXPECT_FALSE(f->BitBtn1->isDefault() || f->BitBtn1->autoDefault());
    EXPECT_FALSE(f->BitBtn2->isDefault() || f->BitBtn2->autoDefault());
    EXPECT_EQ(f->Edit1->nextInFocusChain(), f->BitBtn1);
    // Enter, Esc and the window system's close do not end the editor.
    f->Edit1->setFocus();
    QTest::keyClick(f->Edit1, Qt::Key_Return);
    QTest::keyClick(f->Edit1, Qt::Key_Escape);
    f->close();
    EXPECT_TRUE(f->isVisible());
    f->BitBtn2->click();
  });
  grid->EditButtonClick();
  EXPECT_EQ(grid->EditValueForm, nullptr);
  EXPECT_EQ(stored("T", "NAME", 1), QByteArray("\xC3\xA9"));
}

TEST_F(DataViewTest, RefusedValueFromTheEditorShowsTheErrorAndStaysInEditMode) {
  auto v = open("T");
  auto* grid = utf8(*v);
  grid->setCurrentIndex(v->DataSource1->index(3, kName));
  const QString tooLong = QStringLiteral("\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9");  // 12 bytes > 10
  whenEditor([&](TEditValue_Form* f) {
    f->Edit1->setText(tooLong);
    f->BitBtn1->click();
  });
  EXPECT_THROW(grid->EditButtonClick(), dbaccess::DbError);
  EXPECT_TRUE(v->DataSource1->editing());
  EXPECT_EQ(grid->cellText(v->DataSource1->index(3, kName)), tooLong);
  EXPECT_EQ(stored("T", "NAME", 4), QByteArray("abc"));

  // Through the cell's edit button the error box shows the database's message.
  prompts->answers << QMessageBox::Ok;
  grid->edit(grid->currentIndex());
  auto* editor = grid->openEditor();
  ASSERT_NE(editor, nullptr);
  whenEditor([&](TEditValue_Form* f) {
    EXPECT_EQ(f->Edit1->text(), tooLong);
    f->Edit1->setText(tooLong + QStringLiteral("x"));
    f->BitBtn1->click();
  });
  editor->button()->click();
  ASSERT_EQ(prompts->messages().size(), 1);
  EXPECT_TRUE(prompts->messages()[0].contains(QStringLiteral("ORA-12899"))) << prompts->messages()[0].toStdString();
  EXPECT_TRUE(v->DataSource1->editing());

  // Esc cancels the row's edit.
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Escape);
  EXPECT_FALSE(v->DataSource1->editing());
  EXPECT_EQ(grid->cellText(v->DataSource1->index(3, kName)), QStringLiteral("abc"));
  EXPECT_EQ(stored("T", "NAME", 4), QByteArray("abc"));
}

}  // namespace
