// DESCRIBE of a procedure or function: its arguments read from its source text, laid out as
// Oracle's shell lays them out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct UnitArgument {
  std::string name;  // upper-cased unless quoted
  std::string mode;  // "IN", "OUT" or "IN/OUT"
  std::string type;  // as declared, upper-cased: "NUMBER", "EMP.SAL%TYPE"
  bool hasDefault = false;
};

struct UnitSignature {
  std::string kind;     // "PROCEDURE" or "FUNCTION"
  std::string name;
  std::vector<UnitArgument> arguments;
  std::string returns;  // a function's return type
};

// Reads the heading of a stored unit's source ("PROCEDURE name (args) IS ...", with or without
// CREATE [OR REPLACE]). nullopt when the text does not begin as a procedure or function does.
std::optional<UnitSignature> parseSignature(std::string_view source);

// The text DESCRIBE prints for the unit:
//   PROCEDURE RAISE_SALARY
//    Argument Name                  Type                    In/Out Default?
//    ------------------------------ ----------------------- ------ --------
//    P_EMP                          NUMBER                  IN
// (a function's first line ends in " RETURNS type"), followed by an empty line.
std::string describeUnit(const UnitSignature& unit);

}  // namespace cli
