// The DDL and user administration statements read into plain descriptions: what a statement
// says, checked for Oracle's syntax, before any name is looked up. Nothing here touches SQLite or
// the catalog; the descriptions are applied by one file per object kind (tableddl.cpp,
// constraintddl.cpp, indexddl.cpp, sequenceddl.cpp, storedunitddl.cpp, userddl.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ast.h"

namespace engine::detail {

using i128 = __int128;

// [schema.]name as written; the schema, when given, must be the user's own (checked on apply).
struct QualName {
  std::optional<Name> schema;
  Name name;
};

// The options of CREATE / ALTER SEQUENCE as given.
struct SequenceOptions {
  std::optional<i128> start, inc, min, max;
  bool noMin = false, noMax = false, restart = false;
  std::optional<bool> cycle, order;
  std::optional<int64_t> cache;
  bool any = false;
};

// GENERATED [ALWAYS | BY DEFAULT [ON NULL]] AS IDENTITY [(options)] of a column.
struct IdentityDesc {
  std::string generation = "ALWAYS";  // ALWAYS or BY DEFAULT
  bool onNull = false;
  SequenceOptions options;
};

// A column: its name, its type as the dictionary shows it, its DEFAULT text.
struct ColumnDesc {
  Name name;
  std::string dataType;
  int dataLength = 0;
  std::optional<int64_t> precision, scale;
  int charLength = 0;
  std::optional<std::string> charUsed, charset;
  std::optional<std::string> defaultText;
  bool notNullGiven = false;
  std::optional<IdentityDesc> identity;
};

// A constraint, inline or out of line.
struct ConstraintDesc {
  std::string name;  // empty: system-generated
  char type = 'C';   // P U R C
  std::vector<Name> cols;
  std::string condition;  // CHECK text as written between the parentheses
  bool notNull = false;   // a NOT NULL constraint on cols[0]
  std::vector<Name> refTable;
  std::vector<Name> refCols;
  std::string deleteRule = "NO ACTION";
  bool enabled = true;             // ENABLE (the default) or DISABLE
  std::optional<bool> validate;    // VALIDATE / NOVALIDATE as given
};

// CREATE TABLE name (columns and constraints) or CREATE TABLE name AS query.
struct CreateTableDesc {
  QualName table;
  std::vector<ColumnDesc> columns;
  std::vector<ConstraintDesc> constraints;
  std::shared_ptr<Select> asSelect;  // set for CREATE TABLE ... AS SELECT
  bool indexOrganized = false;       // ORGANIZATION INDEX
  bool logging = true;               // LOGGING / NOLOGGING
};

// One column of ALTER TABLE ... MODIFY.
struct ColumnChangeDesc {
  Name name;
  std::optional<ColumnDesc> type;
  bool hasDefault = false;
  std::optional<std::string> defaultText;  // unset with hasDefault: DEFAULT NULL
  int nullity = 0;                          // 1 NULL, 2 NOT NULL
  std::string constraintName;
};

struct AlterTableDesc {
  enum class Action {
    AddConstraint,
    AddColumns,
    ModifyColumns,
    DropColumns,
    DropConstraint,
    DropPrimaryKey,
    RenameTo,
    RenameColumn,
    ConstraintState
  };
  QualName table;
  Action action = Action::AddColumns;
  std::vector<ColumnDesc> columns;          // AddColumns
  std::vector<ConstraintDesc> constraints;  // AddConstraint (one), AddColumns (inline ones)
  std::vector<ColumnChangeDesc> changes;    // ModifyColumns
  std::vector<Name> dropColumns;            // DropColumns
  Name name;                                // DropConstraint; RenameTo and RenameColumn: the new name
  Name column;                              // RenameColumn: the column renamed
  bool cascade = false;
  // ConstraintState: ENABLE | DISABLE [VALIDATE | NOVALIDATE] of the constraint `name`, or of
  // the table's PRIMARY KEY (keyType 'P') or UNIQUE (keyCols) key
  bool enable = true;
  std::optional<bool> validate;
  char keyType = 0;
  std::vector<Name> keyCols;
};

struct IndexColumnDesc {
  Name column;
  bool descending = false;
};

struct CreateIndexDesc {
  QualName index;
  QualName table;
  std::vector<IndexColumnDesc> columns;
  bool unique = false, bitmap = false, reverse = false;
};

struct AlterIndexDesc {
  QualName index;
  bool rebuild = false;  // REBUILD; otherwise RENAME TO newName
  Name newName;
};


struct SequenceDesc {
  bool alter = false;
  QualName name;
  SequenceOptions options;
};

// CREATE [OR REPLACE] PROCEDURE / FUNCTION: the unit's source from the word PROCEDURE or FUNCTION.
struct StoredUnitDesc {
  std::string type;  // PROCEDURE or FUNCTION
  bool orReplace = false;
  QualName name;
  std::string source;
};

// CREATE [OR REPLACE] [FORCE] VIEW.
struct ViewDesc {
  bool orReplace = false, force = false;
  QualName name;
  std::optional<std::string> colListText;  // the column list as written, between its parentheses
  std::vector<std::string> colNames;
  std::shared_ptr<Select> query;
  std::string statement;  // the whole statement: the query's positions refer to it
  size_t textBegin = 0, textEnd = 0;  // the query's text within `statement`
  bool readOnly = false;
};

// COMMENT ON TABLE t IS 'text' / COMMENT ON COLUMN t.c IS 'text'.
struct CommentDesc {
  QualName table;
  std::optional<Name> column;
  std::string text;  // '' removes the comment
};

// CREATE [OR REPLACE] SYNONYM name FOR [schema.]object.
struct SynonymDesc {
  bool orReplace = false;
  bool isPublic = false;
  QualName name;
  QualName target;
};

// ALTER SESSION SET name = value ...: each parameter upper-cased, each value as given.
struct SessionDesc {
  std::vector<std::pair<std::string, std::string>> params;
};

// DROP TABLE / VIEW / SEQUENCE / INDEX / PROCEDURE / FUNCTION / SYNONYM / USER.
struct DropDesc {
  std::string type;  // TABLE, VIEW, SEQUENCE, INDEX, PROCEDURE, FUNCTION, SYNONYM, USER
  QualName name;
  bool cascade = false;
};

struct UserDesc {
  enum class Action { Create, Alter, Drop };
  Action action = Action::Create;
  Name name;
  std::optional<std::string> password;
  bool cascade = false;
};

// GRANT / REVOKE: privileges are not kept, only the grantees are checked.
struct GrantDesc {
  bool grant = true;
  std::vector<Name> grantees;
};

// RENAME old TO new.
struct RenameDesc {
  Name from, to;
};

struct TruncateDesc {
  QualName table;
};

// ALTER VIEW / PROCEDURE / FUNCTION name COMPILE.
struct CompileDesc {
  std::string type;
  QualName name;
};

using DdlStatement =
    std::variant<CreateTableDesc, AlterTableDesc, CreateIndexDesc, AlterIndexDesc, SequenceDesc,
                 StoredUnitDesc, ViewDesc, DropDesc, UserDesc, GrantDesc, RenameDesc, TruncateDesc,
                 CompileDesc, CommentDesc, SynonymDesc, SessionDesc>;

// Reads one DDL statement; the parser stands at its first token (CREATE, DROP, ALTER, RENAME,
// TRUNCATE, GRANT, REVOKE, COMMENT). Raises the ORA- error Oracle gives for a statement that does not
// parse.
DdlStatement parseDdl(Parser& p);

// The column type at the parser (NUMBER(10,2), VARCHAR2(20 CHAR), TIMESTAMP WITH TIME ZONE ...)
// into `c`.
void parseColumnType(Parser& p, ColumnDesc& c);

}  // namespace engine::detail
