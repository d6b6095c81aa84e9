// The command line of quandrel-sql and where a database name leads.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Options {
  std::string database;                 // --database NAME
  std::string user = "SYSTEM";          // --user U, as the dictionary holds it
  bool csv = false;                     // --csv
  bool create = false;                  // --create
  bool autocommit = false;              // --autocommit
  bool help = false;                    // --help
  std::vector<std::string> statements;  // each -e STATEMENT, in order
  std::string file;                     // FILE, "-" for standard input; empty when none
};

// Reads the arguments (argv[0] excluded). nullopt with `error` set when they are wrong.
// A user name is upper-cased unless it is written in double quotes, which are dropped.
std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

// The folder of bare database names: $XDG_DATA_HOME/quandrel when XDG_DATA_HOME is an absolute
// path, else $HOME/.local/share/quandrel.
std::string dataFolder();

// NAME as a file: a name holding a '/' is a path and stays as it is; a bare name is NAME.qdb in
// the data folder (as the tool's sign-on resolves it). nullopt for an empty name.
std::optional<std::string> databasePath(const std::string& name);

}  // namespace cli
