#include "widgets/sqleditor.h"

#include <QFont>
#include <QPalette>
#include <QRegularExpression>
#include <QStringList>

namespace widgets {

namespace {

// Oracle's SQL reserved words and the PL/SQL keywords, lower case (the lexer compares in lower
// case).
const char kReservedWords[] =
    "access add all alter and any as asc audit between by char check cluster column comment "
    "compress connect create current date decimal default delete desc distinct drop else "
    "exclusive exists file float for from grant group having identified immediate in increment "
    "index initial insert integer intersect into is level like lock long maxextents minus mlslabel "
    "mode modify noaudit nocompress not nowait null number of offline on online option or order "
    "pctfree prior privileges public raw rename resource revoke row rowid rownum rows select "
    "session set share size smallint start successful synonym sysdate table then to trigger uid "
    "union unique update user validate values varchar varchar2 view whenever where with "
    // PL/SQL
    "begin end declare exception loop return procedure function package body if elsif while "
    "exit when case goto raise cursor open close fetch type record constant pragma out nocopy "
    "others replace bulk collect forall returning sqlcode "
    "sqlerrm rowtype boolean true false binary_integer pls_integer clob blob nchar nvarchar2 "
    "timestamp interval sequence nextval currval trim substr instr nvl decode to_char to_date "
    "to_number upper lower length round trunc count sum min max avg coalesce cast";

// Words that open a statement: shown bold in the text colour.
const char kStatementWords[] =
    "commit rollback savepoint merge truncate explain call execute";

// SQL*Plus commands, the nearest thing SQL has to a preprocessor.
const char kPlusWords[] =
    "accept append archive attribute break btitle clear col colu colum compute conn conne "
    "connec copy def defi defin disc disco disconn disconne disconnec disconnect edit "
    "get help host input list passw password pau paus pause pri prin print prompt quit recover "
    "rem rema remar remark repf repfo repfoo repfoot repfoote repfooter reph repheader run "
    "sav save show shutdown spo spoo spool sta startup store timi timing tti ttitle undef "
    "undefine var vari varia variab variabl variable whenever";

// The lines of a document: split at CR LF, LF or CR; a final line end opens no further line.
QStringList linesOf(const QString& t) {
  if (t.isEmpty()) return {};
  static const QRegularExpression eol(QStringLiteral("\r\n|\n|\r"));
  QStringList lines = t.split(eol);
  if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QFont editorFont() {
  QFont f(QStringLiteral("Courier New"), 10);
  f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                 QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  return f;
}

}  // namespace

SqlLexer::SqlLexer(QObject* parent) : QsciLexerSQL(parent) {}

const char* SqlLexer::keywords(int set) const {
  switch (set) {
    case 1: return kReservedWords;
    case 4: return kPlusWords;
    case 5: return kStatementWords;
    case 3: return QsciLexerSQL::keywords(3);
    default: return nullptr;
  }
}

SqlEditor::SqlEditor(QWidget* parent) : QsciScintilla(parent) {
  setObjectName(QStringLiteral("JvHLEditor1"));
  setUtf8(true);
  setEolMode(QsciScintilla::EolWindows);
  // No gutter.
  for (int m = 0; m < 5; ++m) setMarginWidth(m, 0);
  setMarginLineNumbers(0, false);
  setFolding(QsciScintilla::NoFoldStyle);
  // The right margin line.
  setEdgeMode(QsciScintilla::EdgeLine);
  setEdgeColumn(kRightMargin);
  setEdgeColor(silver());
  setTabWidth(kTabWidth);
  setIndentationsUseTabs(true);
  setAutoIndent(false);
  setWrapMode(QsciScintilla::WrapNone);
  // A few pixels between the border and the text, and a horizontal scroll bar only when a line
  // is wider than the editor.
  SendScintilla(SCI_SETMARGINLEFT, 0, 3);
  SendScintilla(SCI_SETSCROLLWIDTH, 1);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
  setSqlHighlighting();
}

void SqlEditor::setSqlHighlighting() {
  if (!lexer_) lexer_ = new SqlLexer(this);
  const QPalette pal = palette();
  const QColor paper = pal.color(QPalette::Base);
  const QColor text = pal.color(QPalette::Text);
  const QFont plain = editorFont();
  QFont bold = plain;
  bold.setBold(true);
  QFont italic = plain;
  italic.setItalic(true);

  lexer_->setDefaultFont(plain);
  lexer_->setDefaultColor(text);
  lexer_->setDefaultPaper(paper);
  lexer_->setFont(plain, -1);
  lexer_->setColor(text, -1);
  lexer_->setPaper(paper, -1);
  lexer_->setFoldComments(false);
  lexer_->setFoldCompact(false);

  struct Look {
    int style;
    QColor colour;
    const QFont* font;
  };
  const Look looks[] = {
      {QsciLexerSQL::Comment, olive(), &italic},
      {QsciLexerSQL::CommentLine, olive(), &italic},
      {QsciLexerSQL::CommentDoc, olive(), &italic},
      {QsciLexerSQL::CommentLineHash, olive(), &italic},
      {QsciLexerSQL::PlusComment, olive(), &italic},
      {QsciLexerSQL::CommentDocKeyword, olive(), &italic},
      {QsciLexerSQL::CommentDocKeywordError, olive(), &italic},
      {QsciLexerSQL::Number, navy(), &plain},
      {QsciLexerSQL::SingleQuotedString, purple(), &plain},
      {QsciLexerSQL::Operator, blue(), &plain},
      {QsciLexerSQL::QuotedOperator, blue(), &plain},
      {QsciLexerSQL::Keyword, blue(), &bold},
      {QsciLexerSQL::KeywordSet5, text, &bold},
      {QsciLexerSQL::Default, text, &plain},
      {QsciLexerSQL::Identifier, text, &plain},
      {QsciLexerSQL::QuotedIdentifier, text, &plain},
      // A double-quoted text is a quoted name in Oracle SQL.
      {QsciLexerSQL::DoubleQuotedString, text, &plain},
      {QsciLexerSQL::PlusKeyword, green(), &plain},
      {QsciLexerSQL::PlusPrompt, green(), &plain},
  };
  for (const Look& l : looks) {
    lexer_->setColor(l.colour, l.style);
    lexer_->setFont(*l.font, l.style);
    lexer_->setPaper(paper, l.style);
  }
  setLexer(lexer_);
  setPaper(paper);
  setColor(text);
  setFont(plain);
  // Selected text in the system's highlight colours.
  setSelectionBackgroundColor(pal.color(QPalette::Highlight));
  setSelectionForegroundColor(pal.color(QPalette::HighlightedText));
  // Setting a lexer resets margins in some versions: keep the editor without a gutter.
  for (int m = 0; m < 5; ++m) setMarginWidth(m, 0);
}

void SqlEditor::addLine(const QString& line) {
  // Each line is kept with its line end, so that a document holds its lines as "line CR LF ...".
  QString t = text();
  if (!t.isEmpty() && !t.endsWith(QLatin1Char('\n')) && !t.endsWith(QLatin1Char('\r')))
    append(QStringLiteral("\r\n"));
  append(line + QStringLiteral("\r\n"));
}

void SqlEditor::addLines(const QString& text) {
  for (const QString& l : linesOf(text)) addLine(l);
}

QString SqlEditor::wholeText() const {
  QString out;
  for (const QString& l : linesOf(text())) {
    out += l;
    out += QStringLiteral("\r\n");
  }
  return out;
}

int SqlEditor::lineCount() const { return int(linesOf(text()).size()); }

}  // namespace widgets
