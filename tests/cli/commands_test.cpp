// The shell's line commands, substitution, completion and fitted tables, on whole texts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/completion.h"
#include "cli/describe.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/script.h"

namespace {

using cli::CommandKind;

TEST(LineCommands, RecognisedAtTheirNamesAndAbbreviations) {
  struct Case {
    const char* line;
    CommandKind kind;
    const char* args;
  };
  const Case commands[] = {
      {"REM a remark; with 'quote", CommandKind::Remark, "a remark; with 'quote"},
      {"rem", CommandKind::Remark, ""},
      {"Remark x", CommandKind::Remark, "x"},
      {"pro Hello, it's me;", CommandKind::Prompt, "Hello, it's me;"},
      {"PROMPT", CommandKind::Prompt, ""},
      {"  set echo on;  ", CommandKind::Set, "echo on"},
      {"SET SERVEROUTPUT ON SIZE 1000000", CommandKind::Set, "SERVEROUTPUT ON SIZE 1000000"},
      {"sho err", CommandKind::Show, "err"},
      {"show errors procedure p;", CommandKind::Show, "errors procedure p"},
      {"spo out.lst", CommandKind::Spool, "out.lst"},
      {"SPOOL OFF", CommandKind::Spool, "OFF"},
      {"whenever sqlerror exit sql.sqlcode rollback", CommandKind::Whenever,
       "sqlerror exit sql.sqlcode rollback"},
      {"def x = 'a b'", CommandKind::Define, "x = 'a b'"},
      {"DEFINE", CommandKind::Define, ""},
      {"undef x y", CommandKind::Undefine, "x y"},
      {"@x.sql a b", CommandKind::Start, "x.sql a b"},
      {"@ x", CommandKind::Start, "x"},
      {"@@inner;", CommandKind::StartNested, "inner"},
      {"sta setup", CommandKind::Start, "setup"},
      {"exec p(1, 'a;b');", CommandKind::Execute, "p(1, 'a;b')"},
      {"EXECUTE p", CommandKind::Execute, "p"},
      {"desc emp", CommandKind::Describe, "emp"},
      {"DESCRIBE \"Mixed\"", CommandKind::Describe, "\"Mixed\""},
      {"conn scott/tiger", CommandKind::Connect, "scott/tiger"},
      {"CONNECT", CommandKind::Connect, ""},
      {"disc", CommandKind::Disconnect, ""},
      {"exit", CommandKind::Exit, ""},
      {"EXIT;", CommandKind::Exit, ""},
      {"quit 3 rollback", CommandKind::Exit, "3 rollback"},
      {"help", CommandKind::Help, ""},
      {"col name format a20", CommandKind::Layout, "name format a20"},
      {"ttitle 'Report'", CommandKind::Layout, "'Report'"},
      {"cl scr", CommandKind::Layout, "scr"},
  };
  for (const Case& c : commands) {
    auto parsed = cli::parseLineCommand(c.line);
    ASSERT_TRUE(parsed.has_value()) << c.line;
    EXPECT_EQ(static_cast<int>(parsed->kind), static_cast<int>(c.kind)) << c.line;
    EXPECT_EQ(parsed->args, c.args) << c.line;
  }
  // SQL, and words that only look like commands.
  const char* sql[] = {
      "select 1 from dual",  "set transaction read only", "SET ROLE ALL",
      "set constraints all deferred", "update t", "delete from t", "commit", "call p()",
      "create table rem (a number)", "re x", "pr x", "se x", "exi", "descr_t x", "setx on",
      "DEFINED x", "column1", "-- set echo on", "/* prompt */", "(select 1 from dual)",
      "comment on table t is 'x'", "rename a to b", "exp x", "",
  };
  for (const char* line : sql) EXPECT_FALSE(cli::isLineCommand(line)) << line;
}

TEST(LineCommands, Words) {
  EXPECT_EQ(cli::commandWords("x = 'a b'"), (std::vector<std::string>{"x", "=", "a b"}));
  EXPECT_EQ(cli::commandWords("x='it''s'"), (std::vector<std::string>{"x", "=", "it's"}));
  EXPECT_EQ(cli::commandWords("  echo   on "), (std::vector<std::string>{"echo", "on"}));
  EXPECT_EQ(cli::commandWords("\"a b\" c"), (std::vector<std::string>{"a b", "c"}));
  EXPECT_TRUE(cli::commandWords("").empty());
}

std::vector<std::pair<std::string, bool>> split(const std::string& script) {
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& s : cli::splitScript(script)) out.push_back({s.text, s.command});
  return out;
}

using Parts = std::vector<std::pair<std::string, bool>>;

TEST(SplitScript, LineCommandsAreStatementsOfTheirOwn) {
  const auto s = cli::splitScript(
      "set echo on\n"
      "select 1 from dual;\n"
      "prompt it's; done\n"
      "-- a comment\n"
      "select 2\n"
      "from dual;\n"
      "rem ' unmatched\n"
      "@@next.sql\n"
      "exit\n");
  ASSERT_EQ(s.size(), 7u);
  const Parts want = {{"set echo on", true},       {"select 1 from dual", false},
                      {"prompt it's; done", true}, {"-- a comment\nselect 2\nfrom dual", false},
                      {"rem ' unmatched", true},   {"@@next.sql", true},
                      {"exit", true}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(s[i].text, want[i].first);
    EXPECT_EQ(s[i].command, want[i].second) << s[i].text;
  }
  EXPECT_EQ(s[0].line, 1);
  EXPECT_EQ(s[2].line, 3);
  EXPECT_EQ(s[3].line, 5);
  EXPECT_EQ(s[6].line, 9);

  // Inside a statement a command word is SQL.
  EXPECT_EQ(split("update t\nset a = 1;\n"), (Parts{{"update t\nset a = 1", false}}));
  EXPECT_EQ(split("begin\n  null;\nend;\n/\nshow errors\n"),
            (Parts{{"begin\n  null;\nend;", false}, {"show errors", true}}));
  EXPECT_EQ(split("select 'a\nprompt x' from dual;\n"),
            (Parts{{"select 'a\nprompt x' from dual", false}}));
  // A '-' at the end of a command line continues it.
  EXPECT_EQ(split("prompt first -\nsecond\nselect 1 from dual;\n"),
            (Parts{{"prompt first second", true}, {"select 1 from dual", false}}));
  // SET TRANSACTION stays SQL.
  EXPECT_EQ(split("set transaction read only;\n"), (Parts{{"set transaction read only", false}}));
}

TEST(ScriptSplitter, FedLineByLine) {
  cli::ScriptSplitter s;
  EXPECT_FALSE(s.pending());
  EXPECT_TRUE(s.feed("select 1").empty());
  EXPECT_TRUE(s.pending());
  EXPECT_EQ(s.pendingLines(), 1);
  EXPECT_TRUE(s.feed("from dual").empty());
  EXPECT_EQ(s.pendingLines(), 2);
  auto done = s.feed(";");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].text, "select 1\nfrom dual");
  EXPECT_EQ(done[0].line, 1);
  EXPECT_FALSE(s.pending());

  // A command runs at the end of its line; a cancelled statement leaves nothing behind.
  done = s.feed("set timing on");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].command);
  EXPECT_TRUE(s.feed("select 'x").empty());
  EXPECT_TRUE(s.pending());
  s.clear();
  EXPECT_FALSE(s.pending());
  done = s.feed("select 2 from dual;");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].text, "select 2 from dual");
  EXPECT_EQ(done[0].line, 6);

  // A PL/SQL block waits for its '/'.
  EXPECT_TRUE(s.feed("begin").empty());
  EXPECT_TRUE(s.feed("  null;").empty());
  EXPECT_TRUE(s.feed("end;").empty());
  EXPECT_EQ(s.pendingLines(), 3);
  done = s.feed("/");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].text, "begin\n  null;\nend;");
  EXPECT_TRUE(s.finish().empty());
}

TEST(Substitution, VariablesAndTheirEnds) {
  const std::map<std::string, std::string> vars = {{"X", "1"}, {"NAME", "Anna"}, {"1", "first"}};
  std::vector<std::string> asked;
  auto value = [&](const std::string& name, bool twice) -> std::optional<std::string> {
    asked.push_back(name + (twice ? "!" : ""));
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"select &x from dual", "select 1 from dual"},
      {"select '&name' from dual", "select 'Anna' from dual"},
      {"select '&name.s' from dual", "select 'Annas' from dual"},
      {"select &&X + &x from dual", "select 1 + 1 from dual"},
      {"select 'a & b', 'R&&' from dual", "select 'a & b', 'R&&' from dual"},
      {"prompt &1 and &Name", "prompt first and Anna"},
      {"no variables", "no variables"},
  };
  std::string missing;
  for (const auto& [text, want] : cases) {
    auto got = cli::substitute(text, '&', value, missing);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(*got, want) << text;
  }
  asked.clear();
  EXPECT_FALSE(cli::substitute("select &&undefined_one from t", '&', value, missing));
  EXPECT_EQ(missing, "UNDEFINED_ONE");
  EXPECT_EQ(asked, (std::vector<std::string>{"UNDEFINED_ONE!"}));
  EXPECT_EQ(*cli::substitute("select ^x, &x from dual", '^', value, missing),
            "select 1, &x from dual");
}

TEST(History, SecretsAreRecognised) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"create user scott identified by tiger;", true},
      {"ALTER USER scott\n  IDENTIFIED   BY \"new\";", true},
      {"conn scott/tiger", true},
      {"CONNECT scott/tiger@db", true},
      {"select 1 from dual;\nconnect a/b", true},
      {"connect scott", false},
      {"select identified from t;", false},
      {"select 'by' from dual;", false},
      {"create user scott identified externally;", false},
  };
  for (const auto& [text, secret] : cases) EXPECT_EQ(cli::holdsSecret(text), secret) << text;
}

TEST(Completion, KeywordsObjectsAndColumns) {
  const std::vector<std::string> objects = {"DEPARTMENTS", "EMPLOYEES", "EMP_SEQ", "Mixed_Case",
                                            "RAISE_SALARY"};
  const std::map<std::string, std::vector<std::string>> columns = {
      {"EMPLOYEES", {"EMP_ID", "EMP_NAME", "DEPT_ID"}}, {"DEPARTMENTS", {"DEPT_ID", "DEPT_NAME"}}};
  auto columnsOf = [&](const std::string& t) {
    auto it = columns.find(t);
    return it == columns.end() ? std::vector<std::string>{} : it->second;
  };
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      // A statement's first word.
      {"sel", {"select"}},
      {"DE", {"DECLARE", "DEFINE", "DELETE", "DESCRIBE"}},
      // Objects and keywords.
      {"select * from empl", {"employees"}},
      {"select * from EMP", {"EMPLOYEES", "EMP_SEQ"}},
      {"select * from mix", {"\"Mixed_Case\""}},
      {"exec rai", {"raise_salary"}},
      // Columns after "table." and of the tables FROM names.
      {"select employees.emp_", {"emp_id", "emp_name"}},
      {"select * from employees where emp_n", {"emp_name"}},
      {"select * from employees e join departments d on d.", {"DEPT_ID", "DEPT_NAME"}},
      {"select * from employees e, departments d where d.DEPT_N", {"DEPT_NAME"}},
      {"select * from employees where nothing_like", {}},
  };
  for (const auto& c : cases) {
    auto got = cli::complete(c.text, c.text.size(), objects, columnsOf);
    EXPECT_EQ(got.words, c.words) << c.text;
  }
  // The word may be completed before a FROM typed after it.
  const std::string text = "select emp_ from employees";
  auto got = cli::complete(text, 11, objects, columnsOf);
  EXPECT_EQ(got.start, 7u);
  EXPECT_EQ(got.words, (std::vector<std::string>{"emp_id", "emp_name", "emp_seq"}));
  got = cli::complete("select e.d from employees e", 10, objects, columnsOf);
  EXPECT_EQ(got.start, 9u);
  EXPECT_EQ(got.words, (std::vector<std::string>{"dept_id"}));

  EXPECT_EQ(cli::commonPrefix({"emp_id", "emp_name"}), "emp_");
  EXPECT_EQ(cli::commonPrefix({}), "");
  EXPECT_EQ(cli::tablesNamed("select * from a x, b join c on 1=1 where 1 in (select 1 from d)")
                .size(),
            4u);
}

TEST(Output, TablesFittedToAWidth) {
  const std::vector<std::string> header = {"ID", "DESCRIPTION", "N"};
  const std::vector<std::vector<std::string>> rows = {
      {"1", "a long description that does not fit", "12"}, {"2", "short", "7"}};
  // Wide enough: as without a width.
  EXPECT_EQ(cli::formatTable(header, rows, {true, false, true}, 80),
            cli::formatTable(header, rows, {true, false, true}));
  EXPECT_EQ(cli::formatTable(header, rows, {true, false, true}, 30),
            "ID  DESCRIPTION              N\n"
            "--  ----------------------  --\n"
            " 1  a long description tha  12\n"
            "    t does not fit\n"
            " 2  short                    7\n");
  for (size_t width : {30u, 20u, 12u}) {
    const std::string t = cli::formatTable(header, rows, {true, false, true}, width);
    size_t start = 0;
    for (size_t eol; (eol = t.find('\n', start)) != std::string::npos; start = eol + 1) {
      EXPECT_LE(eol - start, width) << t;
    }
  }
  // Too many columns for the width: records.
  EXPECT_EQ(cli::formatTable({"A", "B", "CC"}, {{"1", "two", "three and more"}, {"4", "", "6"}},
                             {true, false, false}, 10),
            "A  : 1\n"
            "B  : two\n"
            "CC : three\n"
            "      and\n"
            "     more\n"
            "\n"
            "A  : 4\n"
            "B  :\n"
            "CC : 6\n");
  EXPECT_EQ(cli::elapsedText(0.004), "Elapsed: 00:00:00.00");
  EXPECT_EQ(cli::elapsedText(3723.456), "Elapsed: 01:02:03.46");
}

TEST(Options, Autocommit) {
  std::string error;
  auto o = cli::parseArguments({"--database", "d", "--autocommit"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->autocommit);
  o = cli::parseArguments({"--database", "d"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->autocommit);
}

TEST(Describe, ProcedureAndFunctionHeadings) {
  auto p = cli::parseSignature(
      "procedure Raise_Salary (p_emp in number, p_pct number := 10,\n"
      "  p_note in out nocopy varchar2, p_out out emp.sal%type,\n"
      "  p_when date default trunc(sysdate, 'MM'), \"Quoted\" number(10, 2)) is\n"
      "begin\n  null;\nend;");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(cli::describeUnit(*p),
            "PROCEDURE RAISE_SALARY\n"
            " Argument Name                  Type                    In/Out Default?\n"
            " ------------------------------ ----------------------- ------ --------\n"
            " P_EMP                          NUMBER                  IN\n"
            " P_PCT                          NUMBER                  IN     DEFAULT\n"
            " P_NOTE                         VARCHAR2                IN/OUT\n"
            " P_OUT                          EMP.SAL%TYPE            OUT\n"
            " P_WHEN                         DATE                    IN     DEFAULT\n"
            " Quoted                         NUMBER(10,2)            IN\n"
            "\n");
  auto f = cli::parseSignature("CREATE OR REPLACE FUNCTION s.f RETURN varchar2 DETERMINISTIC AS "
                               "BEGIN RETURN 'x'; END;");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(cli::describeUnit(*f), "FUNCTION F RETURNS VARCHAR2\n\n");
  EXPECT_FALSE(cli::parseSignature("package k is end;").has_value());
  EXPECT_FALSE(cli::parseSignature("").has_value());
}

}  // namespace
