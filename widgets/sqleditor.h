// The tool's SQL editor (procedure editor, view editor, SQL worksheet): a syntax-highlighting
// text editor set up for Oracle SQL and PL/SQL.
#pragma once

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QString>

namespace widgets {

// The SQL lexer with Oracle's reserved words and the PL/SQL keywords (set 1, reserved words),
// the words that open a statement (set 5) and the SQL*Plus commands (set 4).
class SqlLexer : public QsciLexerSQL {
  Q_OBJECT
 public:
  explicit SqlLexer(QObject* parent = nullptr);
  const char* keywords(int set) const override;
};

class SqlEditor : public QsciScintilla {
  Q_OBJECT
 public:
  // The looks of each token class.
  static QColor olive() { return QColor(0x80, 0x80, 0x00); }
  static QColor navy() { return QColor(0x00, 0x00, 0x80); }
  static QColor purple() { return QColor(0x80, 0x00, 0x80); }
  static QColor blue() { return QColor(0x00, 0x00, 0xFF); }
  static QColor green() { return QColor(0x00, 0x80, 0x00); }
  static QColor silver() { return QColor(0xC0, 0xC0, 0xC0); }
  static constexpr int kRightMargin = 80;
  static constexpr int kTabWidth = 2;  // tab stops at columns 3, 5, 7, ...

  explicit SqlEditor(QWidget* parent = nullptr);

  // Sets the SQL highlighting with its colours and styles (done by the constructor too).
  void setSqlHighlighting();
  SqlLexer* sqlLexer() const { return lexer_; }

  // Adds a line at the end.
  void addLine(const QString& line);
  // Adds the lines of a text (line ends CR LF, LF or CR; a final line end opens no new line).
  void addLines(const QString& text);
  // The lines, each followed by CR LF; an editor without lines gives an empty text. A final line
  // end in the document opens no further line.
  QString wholeText() const;
  int lineCount() const;

 private:
  SqlLexer* lexer_ = nullptr;
};

}  // namespace widgets
