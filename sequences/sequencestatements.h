// The statements and the script line of the sequence dialog and the sequence commands, built
// from fixed pieces (which carry their own blanks) and values joined with nothing between them.
// A sequence name read from the dictionary goes in through statements::quoteName (double-quoted
// when it is not plain); a name the user typed goes in as typed.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace sequences {

// One sequence as the sequence dialog shows and edits it: the values as the user typed them
// (decimal texts, kept whole), and the flags.
struct SequenceDescription {
  QString name;
  QString minValue;
  QString maxValue;
  QString increment;
  quint32 cacheSize = 0;
  bool cycle = false;
  bool order = false;
};

// The sequence dialog.
QString cyclePiece(bool cycle);  // " Cycle " / " NoCycle "
QString orderPiece(bool order);  // " Order " / " NoOrder "
QString cachePiece(quint32 cacheSize);  // " NOCACHE " for 0, else " CACHE n"

// Create mode: the sequence starts with its min value.
QString createStatement(const SequenceDescription& sequence);
// Modify mode, from the sequence as loaded into the dialog to the sequence as edited: altered
// under its loaded name, " MINVALUE " only when the min value text differs from the loaded one.
QString alterStatement(const SequenceDescription& loaded, const SequenceDescription& edited);
// Modify mode with a new name.
QString renameStatement(const QString& loadedName, const QString& name);

// Drop Sequence.
QString dropStatement(const QString& name);

// Next value change, step by step.
QString drawAsTextQuery(const QString& sequence);  // step 2, field "mynum"
// Step 3: "-C+V-I", with I the increment the sequence steps by afterwards (its absolute value,
// "1" in the worked example): the draw by the difference then ends at V - I, and the next draw
// gives V. A negative C is put in parentheses.
QString differenceExpression(const QString& drawn, const QString& answer,
                             const QString& increment = QStringLiteral("1"));
QString incrementQuery(const QString& sequence);   // step 4, field "INCREMENT_BY"
QString differenceQuery(const QString& expression);  // step 5, field "Mynum"
QString alterIncrementStatement(const QString& sequence, const QString& increment);  // steps 7, 9
QString drawStatement(const QString& sequence);    // step 8
// The absolute value of an increment held as decimal text: a leading "-" dropped.
QString absoluteIncrement(const QString& increment);

// The answer to "Enter New Value For Next Value :" as it may go into the statements: an optional
// sign and digits, blanks around it removed. Nothing for any other text (empty included).
std::optional<QString> wholeNumberAnswer(const QString& answer);

// Sequence script generation.
QString scriptQuery(const QString& sequence);
// A flag column read as a truth value: true when its text begins with Y, y, T or t.
bool flagIsTrue(const QString& flag);
QString scriptLine(const QString& sequence, const QString& minValue, const QString& maxValue,
                   const QString& increment, const QString& cycleFlag, const QString& orderFlag,
                   const QString& cacheSize);

}  // namespace sequences
