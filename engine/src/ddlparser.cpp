// The DDL statements read into the descriptions of ddlparser.h. Only syntax is checked here:
// names are looked up, and the rules that depend on what exists are checked, where each
// description is applied.
#include "ddlparser.h"

#include <set>

#include "errors.h"
#include "lexer.h"
#include "sequences.h"

namespace engine::detail {

namespace {

// [schema.]name, the first part refused with `code`, the second with `second`.
QualName qualName(Parser& p, int code, int second) {
  QualName q;
  q.name = p.name(code);
  if (p.acceptOp(".")) {
    q.schema = q.name;
    q.name = p.name(second);
  }
  return q;
}

// The name of an existing object a statement acts on; `missing` is the error its absence gives,
// which also decides the error of a name that does not parse.
QualName existingName(Parser& p, int missing) {
  int code = missing == 942 ? 903 : (missing == 1418 ? 953 : missing == 2289 ? 2289 : 904);
  return qualName(p, code, missing == 4043 ? 904 : 903);
}

int64_t intToken(Parser& p, int code = 1727) {
  const Token& t = p.peek();
  bool neg = false;
  if (t.isOp("-")) {
    p.next();
    neg = true;
  }
  const Token& n = p.peek();
  if (n.kind != Tok::Number || n.text.find_first_not_of("0123456789") != std::string::npos)
    throw oraError(n.kind == Tok::Number ? code : 907);
  p.next();
  if (n.text.size() > 12) throw oraError(code);
  int64_t v = std::stoll(n.text);
  return neg ? -v : v;
}

std::vector<Name> nameList(Parser& p) {
  p.expectOp("(", 906);
  std::vector<Name> out;
  if (p.isOp(")")) throw oraError(904, "");
  do out.push_back(p.name());
  while (p.acceptOp(","));
  p.expectOp(")", 907);
  return out;
}

// The state clauses after a constraint: ENABLE / DISABLE and VALIDATE / NOVALIDATE are kept,
// the others accepted.
void constraintState(Parser& p, ConstraintDesc& c) {
  while (true) {
    if (p.isKw("ENABLE") || p.isKw("DISABLE")) {
      c.enabled = p.next().text == "ENABLE";
      continue;
    }
    if (p.isKw("VALIDATE") || p.isKw("NOVALIDATE")) {
      c.validate = p.next().text == "VALIDATE";
      continue;
    }
    if (p.acceptKw("RELY") || p.acceptKw("NORELY")) continue;
    if (p.isKw("NOT") && p.isKw("DEFERRABLE", 1)) {
      p.next();
      p.next();
      continue;
    }
    if (p.acceptKw("DEFERRABLE")) continue;
    if (p.acceptKw("INITIALLY")) {
      if (!p.acceptKw("IMMEDIATE") && !p.acceptKw("DEFERRED")) throw oraError(905);
      continue;
    }
    if (p.isKw("USING") && p.isKw("INDEX", 1)) {
      p.next();
      p.next();
      while (p.acceptKw("TABLESPACE") || p.acceptKw("PCTFREE") || p.acceptKw("INITRANS")) p.next();
      continue;
    }
    break;
  }
}

void parseReferences(Parser& p, ConstraintDesc& c) {
  p.expectKw("REFERENCES");
  c.refTable.push_back(p.name(903));
  if (p.acceptOp(".")) c.refTable.push_back(p.name(903));
  if (p.isOp("(")) c.refCols = nameList(p);
  if (p.isKw("ON") && p.isKw("DELETE", 1)) {
    p.next();
    p.next();
    if (p.acceptKw("CASCADE")) c.deleteRule = "CASCADE";
    else if (p.acceptKw("SET")) {
      p.expectKw("NULL");
      c.deleteRule = "SET NULL";
    } else throw oraError(905);
  }
}

std::string checkText(Parser& p) {
  if (!p.isOp("(")) throw oraError(906);
  size_t open = p.peek().end;
  p.next();
  int depth = 1;
  while (!p.atEnd()) {
    if (p.isOp("(")) ++depth;
    if (p.isOp(")") && --depth == 0) break;
    p.next();
  }
  if (p.atEnd()) throw oraError(907);
  size_t close = p.peek().begin;
  p.next();
  return p.sql().substr(open, close - open);
}

bool atOutOfLineConstraint(const Parser& p) {
  return p.isKw("CONSTRAINT") || p.isKw("PRIMARY") || p.isKw("UNIQUE") || p.isKw("FOREIGN") ||
         p.isKw("CHECK");
}

// An out-of-line constraint, with its optional CONSTRAINT name.
ConstraintDesc outOfLine(Parser& p) {
  ConstraintDesc c;
  if (p.acceptKw("CONSTRAINT")) c.name = p.name(904).v;
  if (p.acceptKw("PRIMARY")) {
    p.expectKw("KEY");
    c.type = 'P';
    c.cols = nameList(p);
  } else if (p.acceptKw("UNIQUE")) {
    c.type = 'U';
    c.cols = nameList(p);
  } else if (p.acceptKw("FOREIGN")) {
    p.expectKw("KEY");
    c.type = 'R';
    c.cols = nameList(p);
    parseReferences(p, c);
  } else if (p.acceptKw("CHECK")) {
    c.type = 'C';
    c.condition = checkText(p);
  } else {
    throw oraError(902);
  }
  constraintState(p, c);
  return c;
}

SequenceOptions seqOptions(Parser& p, bool alter, bool inParens = false);

// A column definition with its inline constraints (appended to `cons`).
ColumnDesc columnDef(Parser& p, std::vector<ConstraintDesc>& cons) {
  ColumnDesc c;
  c.name = p.name(904);
  parseColumnType(p, c);
  if (p.acceptKw("DEFAULT")) {
    if (p.isKw("ON") && p.isKw("NULL", 1)) throw oraError(600, "DEFAULT ON NULL is not supported");
    size_t b = p.peek().begin;
    p.expr();
    size_t e = p.peek().begin;
    if (p.peek().kind == Tok::End) e = p.sql().size();
    c.defaultText = p.sql().substr(b, e - b);
  } else if (p.acceptKw("GENERATED")) {
    IdentityDesc id;
    if (p.acceptKw("BY")) {
      p.expectKw("DEFAULT");
      id.generation = "BY DEFAULT";
      if (p.acceptKw("ON")) {
        p.expectKw("NULL");
        id.onNull = true;
      }
    } else {
      p.acceptKw("ALWAYS");
    }
    p.expectKw("AS");
    p.expectKw("IDENTITY");
    if (p.acceptOp("(")) {
      id.options = seqOptions(p, false, true);
      p.expectOp(")", 907);
    }
    if (c.dataType != "NUMBER" && c.dataType != "FLOAT") throw oraError(30675);
    c.identity = id;
  }
  while (true) {
    std::string name;
    if (p.acceptKw("CONSTRAINT")) name = p.name(904).v;
    ConstraintDesc k;
    k.name = name;
    k.cols = {c.name};
    if (p.isKw("NOT") && p.isKw("NULL", 1)) {
      p.next();
      p.next();
      k.type = 'C';
      k.notNull = true;
      c.notNullGiven = true;
    } else if (p.acceptKw("NULL")) {
      if (!name.empty()) throw oraError(902);
      continue;
    } else if (p.acceptKw("PRIMARY")) {
      p.expectKw("KEY");
      k.type = 'P';
    } else if (p.acceptKw("UNIQUE")) {
      k.type = 'U';
    } else if (p.isKw("REFERENCES")) {
      k.type = 'R';
      parseReferences(p, k);
    } else if (p.acceptKw("CHECK")) {
      k.type = 'C';
      k.condition = checkText(p);
    } else {
      if (!name.empty()) throw oraError(902);
      break;
    }
    constraintState(p, k);
    cons.push_back(k);
  }
  return c;
}

// Storage and physical attributes, which have no meaning here; a table's organisation and
// logging are kept in `table` when given.
void skipPhysical(Parser& p, CreateTableDesc* table = nullptr) {
  while (!p.atEnd() && !p.isOp(";")) {
    if (table && p.acceptKw("ORGANIZATION")) {
      if (p.acceptKw("INDEX")) table->indexOrganized = true;
      else if (p.acceptKw("HEAP")) table->indexOrganized = false;
      else throw oraError(922);
    } else if (table && table->indexOrganized && p.acceptKw("PCTTHRESHOLD")) {
      intToken(p, 922);
    } else if (table && table->indexOrganized && p.acceptKw("INCLUDING")) {
      p.name(904);
    } else if (table && table->indexOrganized && p.acceptKw("OVERFLOW")) {
    } else if (table && table->indexOrganized && p.isKw("MAPPING") && p.isKw("TABLE", 1)) {
      p.next();
      p.next();
    } else if (table && (p.isKw("LOGGING") || p.isKw("NOLOGGING"))) {
      table->logging = p.next().text == "LOGGING";
    } else if (p.acceptKw("TABLESPACE")) {
      p.name(922, true);
    } else if (p.acceptKw("PCTFREE") || p.acceptKw("PCTUSED") || p.acceptKw("INITRANS") ||
               p.acceptKw("MAXTRANS")) {
      intToken(p, 922);
    } else if (p.acceptKw("STORAGE")) {
      p.expectOp("(", 906);
      int depth = 1;
      while (!p.atEnd() && depth) {
        if (p.isOp("(")) ++depth;
        if (p.isOp(")")) --depth;
        p.next();
      }
    } else if (p.acceptKw("LOGGING") || p.acceptKw("NOLOGGING") || p.acceptKw("COMPRESS") ||
               p.acceptKw("NOCOMPRESS") || p.acceptKw("CACHE") || p.acceptKw("NOCACHE") ||
               p.acceptKw("MONITORING") || p.acceptKw("NOMONITORING") || p.acceptKw("NOPARALLEL") ||
               p.acceptKw("ONLINE") || p.acceptKw("PARALLEL")) {
    } else if (p.isKw("COMPUTE") && p.isKw("STATISTICS", 1)) {
      p.next();
      p.next();
    } else if (p.isKw("SEGMENT") && p.isKw("CREATION", 1)) {
      p.next();
      p.next();
      if (!p.acceptKw("IMMEDIATE") && !p.acceptKw("DEFERRED")) throw oraError(922);
    } else {
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// tables

CreateTableDesc createTable(Parser& p) {
  CreateTableDesc d;
  d.table = qualName(p, 903, 903);
  if (p.acceptKw("AS")) {
    d.asSelect = p.select();
    p.expectEnd();
    return d;
  }
  if (!p.isOp("(")) throw oraError(906);
  p.next();
  do {
    if (atOutOfLineConstraint(p)) {
      d.constraints.push_back(outOfLine(p));
    } else {
      if (p.isOp(")")) throw oraError(904, "");
      d.columns.push_back(columnDef(p, d.constraints));
    }
  } while (p.acceptOp(","));
  p.expectOp(")", 907);
  skipPhysical(p, &d);
  p.expectEnd();
  if (d.columns.empty()) throw oraError(904, "");
  std::set<std::string> seen;
  int longs = 0, identities = 0;
  for (auto& c : d.columns) {
    if (!seen.insert(c.name.v).second) throw oraError(957);
    if (c.dataType == "LONG" || c.dataType == "LONG RAW") ++longs;
    if (c.identity) ++identities;
  }
  if (longs > 1) throw oraError(1754);
  if (identities > 1) throw oraError(30669);
  if (d.indexOrganized) {
    bool primaryKey = false;
    for (auto& k : d.constraints) primaryKey |= k.type == 'P';
    if (!primaryKey) throw oraError(25175);
  }
  return d;
}

void modifyColumns(Parser& p, AlterTableDesc& d) {
  bool paren = p.acceptOp("(");
  do {
    ColumnChangeDesc m;
    m.name = p.name(904);
    if (!p.isKw("DEFAULT") && !p.isKw("NULL") && !p.isKw("NOT") && !p.isKw("CONSTRAINT") &&
        p.peek().kind == Tok::Ident) {
      ColumnDesc cs;
      cs.name = m.name;
      parseColumnType(p, cs);
      m.type = cs;
    }
    if (p.acceptKw("DEFAULT")) {
      m.hasDefault = true;
      size_t b = p.peek().begin;
      bool isNull = p.isKw("NULL");
      p.expr();
      size_t e = p.peek().kind == Tok::End ? p.sql().size() : p.peek().begin;
      if (!isNull) m.defaultText = p.sql().substr(b, e - b);  // DEFAULT NULL removes the default
    }
    if (p.acceptKw("CONSTRAINT")) m.constraintName = p.name(904).v;
    if (p.isKw("NOT") && p.isKw("NULL", 1)) {
      p.next();
      p.next();
      m.nullity = 2;
    } else if (p.acceptKw("NULL")) {
      m.nullity = 1;
    }
    if (!m.type && !m.hasDefault && !m.nullity) throw oraError(902);
    d.changes.push_back(m);
  } while (paren && p.acceptOp(","));
  if (paren) p.expectOp(")", 907);
  p.expectEnd();
}

AlterTableDesc alterTable(Parser& p) {
  using A = AlterTableDesc::Action;
  AlterTableDesc d;
  d.table = existingName(p, 942);
  if (p.acceptKw("ADD")) {
    if (atOutOfLineConstraint(p)) {
      d.action = A::AddConstraint;
      d.constraints.push_back(outOfLine(p));
      p.expectEnd();
      return d;
    }
    d.action = A::AddColumns;
    bool paren = p.acceptOp("(");
    do {
      if (atOutOfLineConstraint(p)) d.constraints.push_back(outOfLine(p));
      else d.columns.push_back(columnDef(p, d.constraints));
    } while (paren && p.acceptOp(","));
    if (paren) p.expectOp(")", 907);
    p.expectEnd();
    return d;
  }
  if (p.acceptKw("MODIFY")) {
    d.action = A::ModifyColumns;
    modifyColumns(p, d);
    return d;
  }
  if (p.acceptKw("DROP")) {
    if (p.isKw("COLUMN") || p.isOp("(")) {
      d.action = A::DropColumns;
      if (p.acceptKw("COLUMN")) d.dropColumns.push_back(p.name(904));
      else d.dropColumns = nameList(p);
      if (p.acceptKw("CASCADE")) {
        p.expectKw("CONSTRAINTS");
        d.cascade = true;
      }
      p.expectEnd();
      return d;
    }
    if (p.acceptKw("CONSTRAINT")) {
      d.action = A::DropConstraint;
      d.name = p.name(904);
    } else if (p.acceptKw("PRIMARY")) {
      p.expectKw("KEY");
      d.action = A::DropPrimaryKey;
    } else {
      throw oraError(905);
    }
    d.cascade = p.acceptKw("CASCADE");
    if (p.acceptKw("KEEP") || p.acceptKw("DROP")) p.expectKw("INDEX");
    p.expectEnd();
    return d;
  }
  if (p.isKw("ENABLE") || p.isKw("DISABLE")) {
    d.action = A::ConstraintState;
    d.enable = p.next().text == "ENABLE";
    if (p.acceptKw("VALIDATE")) d.validate = true;
    else if (p.acceptKw("NOVALIDATE")) d.validate = false;
    if (p.acceptKw("CONSTRAINT")) {
      d.name = p.name(904);
    } else if (p.acceptKw("PRIMARY")) {
      p.expectKw("KEY");
      d.keyType = 'P';
    } else if (p.acceptKw("UNIQUE")) {
      d.keyType = 'U';
      d.keyCols = nameList(p);
    } else {
      throw oraError(905);
    }
    if (p.isKw("USING") && p.isKw("INDEX", 1)) {
      p.next();
      p.next();
      skipPhysical(p);
    }
    d.cascade = p.acceptKw("CASCADE");
    if (p.acceptKw("KEEP") || p.acceptKw("DROP")) p.expectKw("INDEX");
    p.expectEnd();
    return d;
  }
  if (p.acceptKw("RENAME")) {
    if (p.acceptKw("TO")) {
      d.action = A::RenameTo;
      d.name = p.name(903);
      p.expectEnd();
      return d;
    }
    if (p.acceptKw("COLUMN")) {
      d.action = A::RenameColumn;
      d.column = p.name(904);
      p.expectKw("TO");
      d.name = p.name(904);
      p.expectEnd();
      return d;
    }
    throw oraError(905);
  }
  throw oraError(922);
}

TruncateDesc truncateTable(Parser& p) {
  p.expectKw("TABLE", 3290);
  TruncateDesc d;
  d.table = existingName(p, 942);
  p.expectEnd();
  return d;
}

RenameDesc renameObject(Parser& p) {
  RenameDesc d;
  d.from = p.name(903);
  if (p.isOp(".")) throw oraError(1765);
  p.expectKw("TO", 905);
  d.to = p.name(903);
  if (p.isOp(".")) throw oraError(1765);
  p.expectEnd();
  return d;
}

// ---------------------------------------------------------------------------------------------
// indexes

CreateIndexDesc createIndex(Parser& p, bool unique, bool bitmap) {
  CreateIndexDesc d;
  d.unique = unique;
  d.bitmap = bitmap;
  if (p.isKw("ON") || !p.peek().isName()) throw oraError(953);
  d.index = qualName(p, 953, 953);
  p.expectKw("ON", 969);
  d.table = existingName(p, 942);
  p.expectOp("(", 906);
  if (p.isOp(")")) throw oraError(936);
  do {
    if (!p.peek().isName()) throw oraError(936);
    IndexColumnDesc c;
    c.column = p.name(904);
    if (p.acceptKw("DESC")) c.descending = true;
    else p.acceptKw("ASC");
    d.columns.push_back(c);
  } while (p.acceptOp(","));
  p.expectOp(")", 907);
  while (true) {
    if (p.acceptKw("REVERSE")) d.reverse = true;
    else if (p.acceptKw("NOSORT") || p.acceptKw("NOREVERSE") || p.acceptKw("VISIBLE")) {
    } else {
      size_t before = p.pos();
      skipPhysical(p);
      if (p.pos() == before) break;
    }
  }
  p.expectEnd();
  return d;
}

AlterIndexDesc alterIndex(Parser& p) {
  AlterIndexDesc d;
  d.index = existingName(p, 1418);
  if (p.acceptKw("REBUILD")) {
    d.rebuild = true;
    while (!p.atEnd() && !p.isOp(";")) {
      size_t before = p.pos();
      if (p.acceptKw("REVERSE") || p.acceptKw("NOREVERSE") || p.acceptKw("ONLINE")) continue;
      skipPhysical(p);
      if (p.pos() == before) break;
    }
    p.expectEnd();
    return d;
  }
  if (p.acceptKw("RENAME")) {
    p.expectKw("TO");
    d.newName = p.name(953);
    p.expectEnd();
    return d;
  }
  throw oraError(922);
}

// ---------------------------------------------------------------------------------------------
// sequences

i128 seqValue(Parser& p, const char* param) {
  bool neg = false;
  if (p.acceptOp("-")) neg = true;
  else p.acceptOp("+");
  const Token& t = p.peek();
  if (t.kind != Tok::Number) throw oraError(t.kind == Tok::End ? 936 : 4001, param);
  p.next();
  auto v = parseI128(t.text);
  if (!v) {
    if (t.text.find_first_not_of("0123456789") == std::string::npos) throw oraError(1727);
    throw oraError(4001, param);
  }
  i128 lim = seqMaxDefault() * 10 + 9;  // 29 digits at most
  if (*v > lim) throw oraError(4001, param);
  return neg ? -*v : *v;
}

SequenceOptions seqOptions(Parser& p, bool alter, bool inParens) {
  SequenceOptions o;
  while (!p.atEnd() && !p.isOp(";") && !(inParens && p.isOp(")"))) {
    o.any = true;
    if (p.acceptKw("START")) {
      p.expectKw("WITH");
      o.start = seqValue(p, "START WITH");
    } else if (p.acceptKw("INCREMENT")) {
      p.expectKw("BY");
      o.inc = seqValue(p, "INCREMENT");
    } else if (p.acceptKw("MAXVALUE")) {
      o.max = seqValue(p, "MAXVALUE");
      o.noMax = false;
    } else if (p.acceptKw("NOMAXVALUE")) {
      o.noMax = true;
      o.max.reset();
    } else if (p.acceptKw("MINVALUE")) {
      o.min = seqValue(p, "MINVALUE");
      o.noMin = false;
    } else if (p.acceptKw("NOMINVALUE")) {
      o.noMin = true;
      o.min.reset();
    } else if (p.acceptKw("CYCLE")) {
      o.cycle = true;
    } else if (p.acceptKw("NOCYCLE")) {
      o.cycle = false;
    } else if (p.acceptKw("ORDER")) {
      o.order = true;
    } else if (p.acceptKw("NOORDER")) {
      o.order = false;
    } else if (p.acceptKw("CACHE")) {
      i128 c = seqValue(p, "CACHE");
      if (c <= 1) throw oraError(4010);
      if (c > seqMaxDefault()) throw oraError(4001, "CACHE");
      o.cache = static_cast<int64_t>(c > INT64_MAX ? INT64_MAX : c);
    } else if (p.acceptKw("NOCACHE")) {
      o.cache = 0;
    } else if (p.acceptKw("KEEP") || p.acceptKw("NOKEEP") || p.acceptKw("NOSCALE") ||
               p.acceptKw("GLOBAL") || p.acceptKw("NOSHARD")) {
    } else if (alter && p.acceptKw("RESTART")) {
      o.restart = true;
    } else {
      throw oraError(933);
    }
  }
  return o;
}

SequenceDesc sequence(Parser& p, bool alter) {
  SequenceDesc d;
  d.alter = alter;
  d.name = alter ? existingName(p, 2289) : qualName(p, 904, 904);
  d.options = seqOptions(p, alter);
  p.expectEnd();
  return d;
}

// ---------------------------------------------------------------------------------------------
// stored units and views

StoredUnitDesc storedUnit(Parser& p, bool orReplace) {
  StoredUnitDesc d;
  d.orReplace = orReplace;
  size_t srcBegin = p.peek().begin;  // the word PROCEDURE / FUNCTION
  d.type = p.next().text;
  d.name.name = p.name(904);
  if (p.isOp(".") && p.peek(1).isName()) {
    p.next();
    d.name.schema = d.name.name;
    d.name.name = p.name(904);
  }
  d.source = p.sql().substr(srcBegin);
  return d;
}

ViewDesc view(Parser& p, bool orReplace, bool force) {
  ViewDesc d;
  d.orReplace = orReplace;
  d.force = force;
  d.statement = p.sql();
  d.name = qualName(p, 903, 903);
  if (p.isOp("(")) {
    size_t b = p.peek().end;
    auto names = nameList(p);
    size_t e = p.tokens()[p.pos() - 1].begin;
    d.colListText = p.sql().substr(b, e - b);
    for (auto& x : names) d.colNames.push_back(x.v);
    std::set<std::string> seen;
    for (auto& x : d.colNames)
      if (!seen.insert(x).second) throw oraError(957);
  }
  p.expectKw("AS", 905);
  d.textBegin = p.peek().begin;
  d.query = p.select();
  d.textEnd = p.tokens()[p.pos() - 1].end;
  if (p.acceptKw("WITH")) {
    if (p.acceptKw("READ")) {
      p.expectKw("ONLY");
      d.readOnly = true;
    } else {
      p.expectKw("CHECK");
      p.expectKw("OPTION");
      if (p.acceptKw("CONSTRAINT")) p.name();
    }
  }
  p.expectEnd();
  return d;
}

// ---------------------------------------------------------------------------------------------
// users

std::string passwordToken(Parser& p) {
  const Token& t = p.peek();
  if (t.kind == Tok::QIdent) {
    p.next();
    return t.text;
  }
  if (t.kind == Tok::Ident || t.kind == Tok::Number) {
    p.next();
    return p.sql().substr(t.begin, t.end - t.begin);
  }
  throw oraError(988);
}

void skipUserClauses(Parser& p) {
  while (!p.atEnd()) {
    if (p.acceptKw("DEFAULT") || p.acceptKw("TEMPORARY")) {
      p.expectKw("TABLESPACE");
      p.name(922, true);
    } else if (p.acceptKw("QUOTA")) {
      if (!p.acceptKw("UNLIMITED")) {
        intToken(p, 922);
        if (p.peek().kind == Tok::Ident && (p.peek().text == "K" || p.peek().text == "M" || p.peek().text == "G"))
          p.next();
      }
      p.expectKw("ON");
      p.name(922, true);
    } else if (p.acceptKw("ACCOUNT")) {
      if (!p.acceptKw("LOCK") && !p.acceptKw("UNLOCK")) throw oraError(922);
    } else if (p.acceptKw("PASSWORD")) {
      p.expectKw("EXPIRE");
    } else if (p.acceptKw("PROFILE")) {
      p.name(922, true);
    } else {
      break;
    }
  }
}

UserDesc user(Parser& p, UserDesc::Action action) {
  UserDesc d;
  d.action = action;
  d.name = p.name(1935);
  if (action == UserDesc::Action::Drop) {
    d.cascade = p.acceptKw("CASCADE");
    p.expectEnd();
    return d;
  }
  if (action == UserDesc::Action::Create) {
    p.expectKw("IDENTIFIED", 922);
    p.expectKw("BY", 922);
    d.password = passwordToken(p);
  } else if (p.acceptKw("IDENTIFIED")) {
    p.expectKw("BY", 922);
    d.password = passwordToken(p);
    if (p.acceptKw("REPLACE")) passwordToken(p);
  }
  skipUserClauses(p);
  p.expectEnd();
  return d;
}

GrantDesc grantOrRevoke(Parser& p, bool grant) {
  GrantDesc d;
  d.grant = grant;
  const char* to = grant ? "TO" : "FROM";
  while (!p.atEnd() && !p.isKw(to)) p.next();
  p.expectKw(to, 905);
  do d.grantees.push_back(p.name(1935, true));
  while (p.acceptOp(","));
  if (p.acceptKw("WITH")) {
    if (!p.acceptKw("ADMIN") && !p.acceptKw("GRANT")) throw oraError(905);
    p.expectKw("OPTION");
  }
  p.expectEnd();
  return d;
}

CommentDesc comment(Parser& p) {
  CommentDesc d;
  p.expectKw("ON", 905);
  if (p.acceptKw("TABLE")) {
    d.table = qualName(p, 903, 903);
  } else if (p.acceptKw("COLUMN")) {
    // [schema.]table.column
    Name a = p.name(904);
    p.expectOp(".", 905);
    Name b = p.name(904);
    if (p.acceptOp(".")) {
      d.table.schema = a;
      d.table.name = b;
      d.column = p.name(904);
    } else {
      d.table.name = a;
      d.column = b;
    }
  } else {
    throw oraError(905);
  }
  p.expectKw("IS", 905);
  const Token& t = p.peek();
  if (t.kind != Tok::String && t.kind != Tok::NString) throw oraError(1780);
  d.text = t.text;
  p.next();
  p.expectEnd();
  return d;
}

SynonymDesc synonym(Parser& p, bool orReplace, bool isPublic) {
  SynonymDesc d;
  d.orReplace = orReplace;
  d.isPublic = isPublic;
  d.name = qualName(p, 904, 904);
  p.expectKw("FOR", 905);
  d.target = qualName(p, 903, 903);
  if (p.isOp("@")) throw oraError(2019);
  p.expectEnd();
  return d;
}

SessionDesc session(Parser& p) {
  SessionDesc d;
  p.expectKw("SET", 922);
  do {
    if (!p.peek().isName()) throw oraError(922);
    std::string name = p.next().text;
    p.expectOp("=", 922);
    const Token& v = p.peek();
    if (v.kind == Tok::End || v.kind == Tok::Op) throw oraError(922);
    d.params.emplace_back(name, v.text);
    p.next();
  } while (!p.atEnd() && !p.isOp(";"));
  p.expectEnd();
  return d;
}

DdlStatement create(Parser& p) {
  bool orReplace = false, force = false;
  if (p.acceptKw("OR")) {
    p.expectKw("REPLACE", 922);
    orReplace = true;
  }
  if (p.acceptKw("FORCE")) force = true;
  else if (p.isKw("NO") && p.isKw("FORCE", 1)) {
    p.next();
    p.next();
  }
  if (p.acceptKw("EDITIONABLE") || p.acceptKw("NONEDITIONABLE")) {
  }
  if (p.isKw("PROCEDURE") || p.isKw("FUNCTION")) {
    if (force) throw oraError(922);
    return storedUnit(p, orReplace);
  }
  bool isPublic = p.acceptKw("PUBLIC");
  if (p.acceptKw("SYNONYM")) {
    if (force) throw oraError(922);
    return synonym(p, orReplace, isPublic);
  }
  if (isPublic) throw oraError(901);
  if (p.acceptKw("VIEW")) return view(p, orReplace, force);
  if (orReplace || force) throw oraError(922);
  if (p.acceptKw("TABLE")) return createTable(p);
  if (p.acceptKw("SEQUENCE")) return sequence(p, false);
  if (p.acceptKw("UNIQUE")) {
    p.expectKw("INDEX", 901);
    return createIndex(p, true, false);
  }
  if (p.acceptKw("BITMAP")) {
    p.expectKw("INDEX", 901);
    return createIndex(p, false, true);
  }
  if (p.acceptKw("INDEX")) return createIndex(p, false, false);
  if (p.acceptKw("USER")) return user(p, UserDesc::Action::Create);
  if (p.isKw("GLOBAL") || p.isKw("PRIVATE")) throw oraError(600, "temporary tables are not supported");
  throw oraError(901);
}

DdlStatement drop(Parser& p) {
  DropDesc d;
  if (p.acceptKw("TABLE")) {
    d.type = "TABLE";
    d.name = existingName(p, 942);
    if (p.acceptKw("CASCADE")) {
      if (!p.acceptKw("CONSTRAINTS")) throw oraError(905);
      d.cascade = true;
    }
    p.acceptKw("PURGE");
  } else if (p.acceptKw("VIEW")) {
    d.type = "VIEW";
    d.name = existingName(p, 942);
    p.acceptKw("CASCADE");
    p.acceptKw("CONSTRAINTS");
  } else if (p.acceptKw("SEQUENCE")) {
    d.type = "SEQUENCE";
    d.name = existingName(p, 2289);
  } else if (p.acceptKw("INDEX")) {
    d.type = "INDEX";
    d.name = existingName(p, 1418);
    p.acceptKw("ONLINE");
    p.acceptKw("FORCE");
  } else if (p.isKw("PROCEDURE") || p.isKw("FUNCTION")) {
    d.type = p.next().text;
    d.name = existingName(p, 4043);
  } else if (p.acceptKw("SYNONYM") || (p.isKw("PUBLIC") && p.isKw("SYNONYM", 1))) {
    if (p.acceptKw("PUBLIC")) {
      p.next();
      d.type = "PUBLIC SYNONYM";
    } else {
      d.type = "SYNONYM";
    }
    d.name = qualName(p, 904, 904);
    d.cascade = p.acceptKw("FORCE");
  } else if (p.acceptKw("USER")) {
    return user(p, UserDesc::Action::Drop);
  } else {
    throw oraError(950);
  }
  p.expectEnd();
  return d;
}

DdlStatement alter(Parser& p) {
  if (p.isKw("VIEW") || p.isKw("PROCEDURE") || p.isKw("FUNCTION")) {
    CompileDesc d;
    d.type = p.next().text;
    d.name = existingName(p, d.type == "VIEW" ? 942 : 4043);
    p.expectKw("COMPILE", 922);
    p.expectEnd();
    return d;
  }
  if (p.acceptKw("TABLE")) return alterTable(p);
  if (p.acceptKw("INDEX")) return alterIndex(p);
  if (p.acceptKw("SEQUENCE")) return sequence(p, true);
  if (p.acceptKw("USER")) return user(p, UserDesc::Action::Alter);
  if (p.acceptKw("SESSION")) return session(p);
  throw oraError(940);
}

}  // namespace

void parseColumnType(Parser& p, ColumnDesc& c) {
  if (!p.peek().isName() || p.peek().kind == Tok::QIdent) throw oraError(902);
  std::string t = p.next().text;
  auto size = [&](bool required, int max, int& out, bool allowCharSem) {
    if (!p.isOp("(")) {
      if (required) throw oraError(906);
      return false;
    }
    p.next();
    int64_t n = intToken(p, 910);
    if (n == 0) throw oraError(1723);
    if (n < 0) throw oraError(910);
    if (allowCharSem) {
      if (p.acceptKw("CHAR")) c.charUsed = "C";
      else if (p.acceptKw("BYTE")) c.charUsed = "B";
    }
    p.expectOp(")", 907);
    if (n > max) throw oraError(910);
    out = static_cast<int>(n);
    return true;
  };
  if (t == "NUMBER" || t == "DECIMAL" || t == "NUMERIC" || t == "DEC") {
    c.dataType = "NUMBER";
    c.dataLength = 22;
    if (t != "NUMBER") c.scale = 0;
    if (p.acceptOp("(")) {
      if (p.acceptOp("*")) {
        c.precision.reset();
      } else {
        int64_t pr = intToken(p);
        if (pr < 1 || pr > 38) throw oraError(1727);
        c.precision = pr;
      }
      c.scale = 0;
      if (p.acceptOp(",")) {
        int64_t sc = intToken(p, 1728);
        if (sc < -84 || sc > 127) throw oraError(1728);
        c.scale = sc;
      }
      p.expectOp(")", 907);
    }
  } else if (t == "INTEGER" || t == "INT" || t == "SMALLINT") {
    c.dataType = "NUMBER";
    c.dataLength = 22;
    c.scale = 0;
  } else if (t == "FLOAT" || t == "REAL" || (t == "DOUBLE" && p.isKw("PRECISION"))) {
    if (t == "DOUBLE") p.next();
    c.dataType = "FLOAT";
    c.dataLength = 22;
    c.precision = t == "REAL" ? 63 : 126;
    if (t == "FLOAT" && p.acceptOp("(")) {
      int64_t b = intToken(p, 1724);
      if (b < 1 || b > 126) throw oraError(1724);
      c.precision = b;
      p.expectOp(")", 907);
    }
  } else if (t == "BINARY_FLOAT" || t == "BINARY_DOUBLE") {
    c.dataType = t;
    c.dataLength = t == "BINARY_FLOAT" ? 4 : 8;
  } else if (t == "VARCHAR2" || t == "VARCHAR" || t == "CHAR" || t == "CHARACTER") {
    bool isChar = t == "CHAR" || t == "CHARACTER";
    if (isChar && p.isKw("VARYING")) {
      p.next();
      isChar = false;
    }
    c.dataType = isChar ? "CHAR" : "VARCHAR2";
    int n = 1;
    size(!isChar, isChar ? 2000 : 4000, n, true);
    c.charLength = n;
    c.charset = "CHAR_CS";
    if (!c.charUsed) c.charUsed = "B";
    c.dataLength = n;  // single-byte database character set: a character is a byte
  } else if (t == "NVARCHAR2" || t == "NCHAR" || (t == "NATIONAL")) {
    if (t == "NATIONAL") {
      if (!p.acceptKw("CHARACTER") && !p.acceptKw("CHAR")) throw oraError(902);
      t = p.acceptKw("VARYING") ? "NVARCHAR2" : "NCHAR";
    }
    bool isChar = t == "NCHAR";
    if (isChar && p.isKw("VARYING")) {
      p.next();
      isChar = false;
    }
    c.dataType = isChar ? "NCHAR" : "NVARCHAR2";
    int n = 1;
    size(!isChar, isChar ? 1000 : 2000, n, false);
    c.charLength = n;
    c.dataLength = 2 * n;
    c.charUsed = "C";
    c.charset = "NCHAR_CS";
  } else if (t == "DATE") {
    c.dataType = "DATE";
    c.dataLength = 7;
  } else if (t == "TIMESTAMP") {
    int64_t fs = 6;
    if (p.acceptOp("(")) {
      fs = intToken(p, 30088);
      if (fs < 0 || fs > 9) throw oraError(30088);
      p.expectOp(")", 907);
    }
    std::string name = "TIMESTAMP(" + std::to_string(fs) + ")";
    c.dataLength = 11;
    if (p.acceptKw("WITH")) {
      bool local = p.acceptKw("LOCAL");
      p.expectKw("TIME");
      p.expectKw("ZONE");
      name += local ? " WITH LOCAL TIME ZONE" : " WITH TIME ZONE";
      c.dataLength = local ? 11 : 13;
    }
    c.dataType = name;
    c.scale = fs;
  } else if (t == "LONG") {
    if (p.acceptKw("RAW")) {
      c.dataType = "LONG RAW";
    } else {
      c.dataType = "LONG";
      c.charset = "CHAR_CS";
    }
    c.dataLength = 0;
  } else if (t == "RAW") {
    int n = 0;
    size(true, 2000, n, false);
    c.dataType = "RAW";
    c.dataLength = n;
  } else if (t == "ROWID") {
    c.dataType = "ROWID";
    c.dataLength = 10;
  } else if (t == "UROWID") {
    int n = 4000;
    size(false, 4000, n, false);
    c.dataType = "UROWID";
    c.dataLength = n;
  } else if (t == "BLOB" || t == "CLOB" || t == "NCLOB" || t == "BFILE") {
    c.dataType = t;
    c.dataLength = t == "BFILE" ? 530 : 4000;
    if (t == "CLOB") c.charset = "CHAR_CS";
    if (t == "NCLOB") c.charset = "NCHAR_CS";
  } else {
    throw oraError(902);
  }
}

DdlStatement parseDdl(Parser& p) {
  if (p.acceptKw("CREATE")) return create(p);
  if (p.acceptKw("DROP")) return drop(p);
  if (p.acceptKw("ALTER")) return alter(p);
  if (p.acceptKw("RENAME")) return renameObject(p);
  if (p.acceptKw("TRUNCATE")) return truncateTable(p);
  if (p.acceptKw("GRANT")) return grantOrRevoke(p, true);
  if (p.acceptKw("REVOKE")) return grantOrRevoke(p, false);
  if (p.acceptKw("COMMENT")) return comment(p);
  throw oraError(900);
}

}  // namespace engine::detail
