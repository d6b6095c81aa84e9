// The SQL editor and the procedure and view editors, offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "storedcode/createprocedure.h"
#include "storedcode/createview.h"
#include "storedcode/sqleditor.h"
#include "tests/support/scriptedprompts.h"

using namespace storedcode;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

int styleAt(SqlEditor& e, const QString& word) {
  e.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
  const QByteArray utf8 = e.text().toUtf8();
  const int pos = utf8.indexOf(word.toUtf8());
  EXPECT_GE(pos, 0) << word.toStdString();
  return int(e.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos));
}

// The next widget that Tab reaches.
QWidget* nextTabStop(QWidget* w) {
  for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
    if (n->focusPolicy() & Qt::TabFocus) return n;
  return nullptr;
}

}  // namespace

TEST(SqlEditor, WholeTextIsEachLineFollowedByCrLf) {
  struct Case {
    const char* what;
    std::function<void(SqlEditor&)> fill;
    QString expected;
  };
  const Case cases[] = {
      {"no lines", [](SqlEditor&) {}, ""},
      {"one empty line", [](SqlEditor& e) { e.addLine(""); }, "\r\n"},
      {"two lines", [](SqlEditor& e) { e.addLine("a"); e.addLine("b"); }, "a\r\nb\r\n"},
      {"typed without line end", [](SqlEditor& e) { e.setText("abc"); }, "abc\r\n"},
      {"typed with LF ends and an empty line", [](SqlEditor& e) { e.setText("a\nb\n\n"); },
       "a\r\nb\r\n\r\n"},
      {"line added after typed text", [](SqlEditor& e) { e.setText("x"); e.addLine("y"); },
       "x\r\ny\r\n"},
      {"lines of a text", [](SqlEditor& e) { e.addLines("q1\r\nq2\nq3\r\n"); },
       "q1\r\nq2\r\nq3\r\n"},
      {"blanks and tabs kept", [](SqlEditor& e) { e.addLine(" \t x  "); }, " \t x  \r\n"},
  };
  for (const Case& c : cases) {
    SqlEditor e;
    c.fill(e);
    EXPECT_EQ(s(e.wholeText()), s(c.expected)) << c.what;
  }
  SqlEditor e;
  EXPECT_EQ(e.lineCount(), 0);
  e.addLine("");
  EXPECT_EQ(e.lineCount(), 1);
}

TEST(SqlEditor, Settings) {
  SqlEditor e;
  EXPECT_EQ(s(e.objectName()), "JvHLEditor1");
  ASSERT_NE(e.sqlLexer(), nullptr);
  EXPECT_EQ(e.lexer(), e.sqlLexer());
  const QFont f = e.sqlLexer()->font(QsciLexerSQL::Default);
  EXPECT_EQ(s(f.family()), "Courier New");
  EXPECT_EQ(f.pointSize(), 10);
  for (int m = 0; m < 5; ++m) EXPECT_EQ(e.marginWidth(m), 0) << m;
  EXPECT_EQ(e.edgeMode(), QsciScintilla::EdgeLine);
  EXPECT_EQ(e.edgeColor(), SqlEditor::silver());
  EXPECT_EQ(e.tabWidth(), 2);
}

TEST(SqlEditor, LooksPerTokenClass) {
  SqlEditor e;
  SqlLexer* l = e.sqlLexer();
  const QColor text = e.palette().color(QPalette::Text);
  struct Look {
    int style;
    QColor colour;
    bool bold, italic;
  };
  const Look looks[] = {
      {QsciLexerSQL::Comment, SqlEditor::olive(), false, true},
      {QsciLexerSQL::CommentLine, SqlEditor::olive(), false, true},
      {QsciLexerSQL::Number, SqlEditor::navy(), false, false},
      {QsciLexerSQL::SingleQuotedString, SqlEditor::purple(), false, false},
      {QsciLexerSQL::Operator, SqlEditor::blue(), false, false},
      {QsciLexerSQL::Keyword, SqlEditor::blue(), true, false},
      {QsciLexerSQL::KeywordSet5, text, true, false},
      {QsciLexerSQL::Identifier, text, false, false},
      {QsciLexerSQL::Default, text, false, false},
      {QsciLexerSQL::PlusKeyword, SqlEditor::green(), false, false},
  };
  for (const Look& k : looks) {
    EXPECT_EQ(l->color(k.style), k.colour) << k.style;
    EXPECT_EQ(l->font(k.style).bold(), k.bold) << k.style;
    EXPECT_EQ(l->font(k.style).italic(), k.italic) << k.style;
    EXPECT_EQ(l->paper(k.style), e.palette().color(QPalette::Base)) << k.style;
  }
}

TEST(SqlEditor, PlSqlWordsAreHighlightedAsKeywords) {
  SqlEditor e;
  e.setText(
      "DECLARE\n  n NUMBER := 42; -- count\nBEGIN\n  LOOP EXIT; END LOOP;\n"
      "  SELECT 'text' INTO v FROM dual;\n  COMMIT;\n  RETURN;\n"
      "EXCEPTION WHEN OTHERS THEN NULL;\nEND;\n/* done */\n");
  for (const char* w : {"DECLARE", "BEGIN", "LOOP", "EXIT", "END", "SELECT", "INTO", "FROM",
                        "RETURN", "EXCEPTION", "WHEN", "OTHERS", "NUMBER"})
    EXPECT_EQ(styleAt(e, w), QsciLexerSQL::Keyword) << w;
  EXPECT_EQ(styleAt(e, "COMMIT"), QsciLexerSQL::KeywordSet5);
  EXPECT_EQ(styleAt(e, "42"), QsciLexerSQL::Number);
  EXPECT_EQ(styleAt(e, "-- count"), QsciLexerSQL::CommentLine);
  EXPECT_EQ(styleAt(e, "/* done"), QsciLexerSQL::Comment);
  EXPECT_EQ(styleAt(e, "'text'"), QsciLexerSQL::SingleQuotedString);
  EXPECT_EQ(styleAt(e, ":="), QsciLexerSQL::Operator);
  EXPECT_EQ(styleAt(e, "dual"), QsciLexerSQL::Identifier);
}

TEST(TCreateProcedure, WindowAndControls) {
  TCreateProcedure d;
  EXPECT_EQ(s(d.windowTitle()), "Create Procedure");
  EXPECT_EQ(d.width(), 569);
  EXPECT_EQ(d.height(), 490);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(d.windowFlags() & Qt::CustomizeWindowHint);
  EXPECT_NE(d.minimumSize(), d.maximumSize());  // resizable
  EXPECT_EQ(s(d.Label1->text()), "Procedure Name");
  EXPECT_EQ(s(d.BitBtn1->text()), "&Create");
  EXPECT_EQ(s(d.BitBtn2->text()), "&Exit");
  for (const char* n : {"Label1", "Edit1", "JvHLEditor1", "Panel1", "BitBtn1", "BitBtn2"})
    EXPECT_NE(d.findChild<QWidget*>(n), nullptr) << n;
  EXPECT_EQ(d.Panel1->height(), 41);
  EXPECT_EQ(d.font().pointSize(), 8);
  EXPECT_EQ(nextTabStop(d.Edit1), d.JvHLEditor1);
  // Showing sets the SQL highlighting again; the settings hold.
  d.show();
  EXPECT_EQ(d.JvHLEditor1->lexer(), d.JvHLEditor1->sqlLexer());
  for (int m = 0; m < 5; ++m) EXPECT_EQ(d.JvHLEditor1->marginWidth(m), 0) << m;
  EXPECT_EQ(d.JvHLEditor1->edgeColor(), SqlEditor::silver());
  EXPECT_EQ(d.JvHLEditor1->sqlLexer()->font(QsciLexerSQL::Keyword).pointSize(), 10);
  d.hide();
}

TEST(TCreateProcedure, CreateTakesTextAndNameExitEmptiesSource) {
  struct Case {
    const char* what;
    bool create;
    std::function<void(TCreateProcedure&)> fill;
    QString source, name;
  };
  const Case cases[] = {
      {"create", true, [](TCreateProcedure& d) {
         d.Edit1->setText("p1");
         d.JvHLEditor1->setText("IS\nBEGIN NULL; END;");
       }, "IS\r\nBEGIN NULL; END;\r\n", "p1"},
      {"create without lines", true, [](TCreateProcedure& d) { d.Edit1->setText("p1"); }, "",
       "p1"},
      {"create with one empty line", true, [](TCreateProcedure& d) { d.JvHLEditor1->addLine(""); },
       "\r\n", ""},
      {"exit", false, [](TCreateProcedure& d) {
         d.Edit1->setText("p1");
         d.JvHLEditor1->setText("IS BEGIN NULL; END;");
       }, "", ""},
  };
  for (const Case& c : cases) {
    TCreateProcedure d;
    c.fill(d);
    testsupport::whenModal([&](QWidget*) { (c.create ? d.BitBtn1 : d.BitBtn2)->click(); });
    d.exec();
    EXPECT_EQ(s(d.source()), s(c.source)) << c.what;
    EXPECT_EQ(s(d.name()), s(c.name)) << c.what;
  }
}

TEST(TCreateProcedure, LoadFillsTheFieldsAndCreateHandsTheProcedureToTheSender) {
  TCreateProcedure d;
  d.load("\"Close_Old_Sales\"", {" IS", "BEGIN", "  NULL;", "END;"});
  EXPECT_EQ(s(d.Edit1->text()), "\"Close_Old_Sales\"");
  EXPECT_EQ(d.JvHLEditor1->lineCount(), 4);
  ProcedureDefinition sent;
  d.setSender([&](const ProcedureDefinition& procedure) {
    sent = procedure;
    return true;
  });
  testsupport::whenModal([&](QWidget*) { d.BitBtn1->click(); });
  d.exec();
  EXPECT_TRUE(d.sent());
  EXPECT_EQ(s(sent.name), "\"Close_Old_Sales\"");
  EXPECT_EQ(s(sent.source), " IS\r\nBEGIN\r\n  NULL;\r\nEND;\r\n");
  EXPECT_EQ(s(procedureStatement(d.procedure())),
            "CREATE OR REPLACE PROCEDURE \"Close_Old_Sales\"  IS\r\nBEGIN\r\n  NULL;\r\nEND;\r\n");
}

TEST(TCreateProcedure, EscDoesNotCloseAnotherWayOfClosingLeavesSourceEmpty) {
  TCreateProcedure d;
  d.JvHLEditor1->setText("IS BEGIN NULL; END;");
  bool stillOpen = false;
  testsupport::whenModal([&](QWidget*) {
    QTest::keyClick(&d, Qt::Key_Escape);
    QTest::keyClick(d.Edit1, Qt::Key_Escape);
    stillOpen = d.isVisible();
    d.close();
  });
  d.exec();
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(d.source().isEmpty());
}

TEST(TCreateProcedure, EnterInTheNameFieldDoesNotConfirm) {
  TCreateProcedure d;
  d.JvHLEditor1->setText("IS BEGIN NULL; END;");
  bool stillOpen = false;
  testsupport::whenModal([&](QWidget*) {
    QTest::keyClick(d.Edit1, Qt::Key_Return);
    stillOpen = d.isVisible();
    d.BitBtn2->click();
  });
  d.exec();
  EXPECT_TRUE(stillOpen);
}

TEST(TCreateView, WindowAndControls) {
  TCreateView d;
  EXPECT_EQ(s(d.windowTitle()), "View");
  EXPECT_EQ(d.width(), 544);
  EXPECT_EQ(d.height(), 375);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(s(d.Label1->text()), "View Name");
  EXPECT_EQ(s(d.Label2->text()), "View Alliase");
  EXPECT_EQ(s(d.BitBtn1->text()), "&Create");
  EXPECT_EQ(s(d.BitBtn2->text()), "&Exit");
  for (const char* n :
       {"Label1", "Edit1", "Label2", "Edit2", "JvHLEditor1", "Panel1", "BitBtn1", "BitBtn2"})
    EXPECT_NE(d.findChild<QWidget*>(n), nullptr) << n;
  EXPECT_EQ(d.Panel1->height(), 40);
  EXPECT_GT(d.Edit2->minimumWidth(), d.Edit1->width());
  EXPECT_EQ(nextTabStop(d.Edit1), d.Edit2);
  EXPECT_EQ(nextTabStop(d.Edit2), d.JvHLEditor1);
}

TEST(TCreateView, CreateTakesNameQueryAndColumnListExitEmptiesName) {
  for (bool create : {true, false}) {
    TCreateView d;
    d.Edit1->setText("open_orders");
    d.Edit2->setText("ID,TOTAL");
    d.JvHLEditor1->addLine("select id,total from orders where closed=0");
    testsupport::whenModal([&](QWidget*) { (create ? d.BitBtn1 : d.BitBtn2)->click(); });
    d.exec();
    EXPECT_EQ(s(d.name()), create ? "open_orders" : "");
    if (create) {
      EXPECT_EQ(s(d.query()), "select id,total from orders where closed=0\r\n");
      EXPECT_EQ(s(d.columnList()), "ID,TOTAL");
    }
  }
}

TEST(TCreateView, LoadFillsTheFieldsAndCreateHandsTheViewToTheSender) {
  TCreateView d;
  d.load({"\"Open Orders\"", "ID,TOTAL", "select id,total\r\nfrom orders\r\n"});
  EXPECT_EQ(s(d.Edit1->text()), "\"Open Orders\"");
  EXPECT_EQ(s(d.Edit2->text()), "ID,TOTAL");
  EXPECT_EQ(d.JvHLEditor1->lineCount(), 2);
  ViewDefinition sent;
  d.setSender([&](const ViewDefinition& view) { sent = view; });
  testsupport::whenModal([&](QWidget*) { d.BitBtn1->click(); });
  d.exec();
  EXPECT_TRUE(d.sent());
  EXPECT_EQ(s(sent.name), "\"Open Orders\"");
  EXPECT_EQ(s(sent.columnList), "ID,TOTAL");
  EXPECT_EQ(s(sent.query), "select id,total\r\nfrom orders\r\n");
  EXPECT_EQ(s(viewStatement(d.view())),
            "Create or Replace View \"Open Orders\"(ID,TOTAL) AS select id,total\r\nfrom orders\r\n");
}

TEST(TCreateView, ClosedAnotherWayLeavesNameEmpty) {
  TCreateView d;
  d.Edit1->setText("V");
  bool stillOpen = false;
  testsupport::whenModal([&](QWidget*) {
    QTest::keyClick(&d, Qt::Key_Escape);
    stillOpen = d.isVisible();
    d.close();
  });
  d.exec();
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(d.name().isEmpty());
}
