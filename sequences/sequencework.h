// The work of the sequence commands that talks to the database: next value change and sequence
// script generation. They go through a SequenceSession: one working data set on the shared
// connection for the queries, and the command object for the statements that change things.
#pragma once

#include <QString>

class QObject;

namespace dbaccess {
class Command;
class Connection;
class DataSet;
}  // namespace dbaccess

namespace sequences {

class SequenceSession {
 public:
  // The working data set is created on `connection`, owned by `owner` (the main window).
  SequenceSession(dbaccess::Connection& connection, dbaccess::Command& command, QObject* owner);
  virtual ~SequenceSession();
  SequenceSession(const SequenceSession&) = delete;
  SequenceSession& operator=(const SequenceSession&) = delete;

  // Closes the working data set, sets its statement and opens it (creating it when needed).
  virtual void open(const QString& sql);
  // A field of the working data set's current row as text; "" when it has no row.
  QString text(const QString& field) const;
  // Closes and frees the working data set.
  void freeWorkingDataSet();
  // Sends a statement that returns no rows through the command object.
  virtual void send(const QString& sql);

 private:
  dbaccess::Connection& connection_;
  dbaccess::Command& command_;
  QObject* owner_;
  dbaccess::DataSet* dataSet_ = nullptr;
};

// Moves sequence `sequence` so that its next value is `answer` (a whole number, as text):
// draws once, steps by the difference V - C - |I| so that the second draw gives V - |I|, and puts
// back |I|, the absolute value of the old increment: the next draw gives V. A failing second draw still puts the increment back, then the error goes on.
void nextValueChange(SequenceSession& session, const QString& sequence, const QString& answer);

// The script line that re-creates `sequence`, read from the dictionary.
QString sequenceScript(SequenceSession& session, const QString& sequence);

}  // namespace sequences
