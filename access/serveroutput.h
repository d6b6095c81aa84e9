// A capability a provider may have beside dbaccess::Provider: the lines its session's statements
// have put out for the client (Oracle's DBMS_OUTPUT), which the shell prints under
// SET SERVEROUTPUT ON. A provider whose database keeps no such lines does not have it.
#pragma once

#include <QStringList>

namespace dbaccess {

class Provider;

class ServerOutput {
 public:
  virtual ~ServerOutput() = default;
  // The lines put out since the last call, in order; they are forgotten once taken.
  virtual QStringList takeServerOutput() = 0;
  // Turns the session's output lines on or off (Oracle: DBMS_OUTPUT.ENABLE / DISABLE); while off,
  // what statements put out is not kept.
  virtual void setServerOutput(bool on) = 0;
};

// The provider's server output, or nullptr when its database keeps no such lines.
ServerOutput* serverOutputOf(Provider* provider);

}  // namespace dbaccess
