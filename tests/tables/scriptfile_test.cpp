// Script file saving: the save dialog's settings and memory, the extension rule applied to the
// file written, the bytes written, and a failed write that writes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <stdexcept>

#include "widgets/scriptfile.h"
#include "tests/support/scriptedprompts.h"

using widgets::SaveDialogState;

namespace {

QByteArray readAll(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

void writeFile(const QString& fileName, const QByteArray& bytes) {
  QFile f(fileName);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(ScriptFile, DialogSettingsAndCancel) {
  testsupport::ScopedPrompts prompts;
  QTemporaryDir dir;
  SaveDialogState state;
  prompts->saves.append(std::nullopt);
  widgets::saveScript(nullptr, state, QStringLiteral("x\r\n"));

  ASSERT_EQ(prompts->calls.size(), 1);
  const widgets::SaveRequest& r = prompts->calls[0].request;
  EXPECT_EQ(r.title, QStringLiteral("Enter File name to save "));
  EXPECT_EQ(r.filters, (QStringList{"Sql file (*.sql)", "Text File (*.txt)", "All file (*.*)"}));
  EXPECT_EQ(r.fileName, QStringLiteral("*.Sql"));
  EXPECT_EQ(r.filterIndex, 1);
  // Cancel changes nothing and writes nothing.
  EXPECT_EQ(state.fileName, QStringLiteral("*.Sql"));
  EXPECT_EQ(state.filterIndex, 1);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ScriptFile, WritesByTheRuleAndRemembersNameAndFilter) {
  testsupport::ScopedPrompts prompts;
  QTemporaryDir dir;
  SaveDialogState state;
  const QString chosen = dir.path() + "/scripts";
  const QString text = QStringLiteral("Create Table A\r\n(\r\n X DATE NULL\r\n)\r\n\r\n");

  prompts->saves.append(std::make_pair(chosen, 2));
  widgets::saveScript(nullptr, state, text);
  EXPECT_EQ(readAll(chosen + ".Txt"), text.toLatin1());  // CR LF as they stand, no BOM
  EXPECT_FALSE(QFile::exists(chosen));
  // Remembered: the name as chosen (no added extension) and the filter.
  EXPECT_EQ(state.fileName, chosen);
  EXPECT_EQ(state.filterIndex, 2);

  prompts->saves.append(std::make_pair(chosen, 1));
  widgets::saveScript(nullptr, state, text);
  ASSERT_EQ(prompts->calls.size(), 2);
  EXPECT_EQ(prompts->calls[1].request.fileName, chosen);
  EXPECT_EQ(prompts->calls[1].request.filterIndex, 2);
  EXPECT_TRUE(QFile::exists(chosen + ".Sql"));

  prompts->saves.append(std::make_pair(chosen, 3));
  widgets::saveScript(nullptr, state, text);
  EXPECT_EQ(readAll(chosen), text.toLatin1());

  prompts->saves.append(std::make_pair(dir.path() + "/other.txt", 1));
  widgets::saveScript(nullptr, state, text);
  EXPECT_EQ(readAll(dir.path() + "/other.txt"), text.toLatin1());
  EXPECT_FALSE(QFile::exists(dir.path() + "/other.txt.Sql"));
}

TEST(ScriptFile, LocaleEncodingWithoutByteOrderMark) {
  testsupport::ScopedPrompts prompts;
  QTemporaryDir dir;
  SaveDialogState state;
  const QString text = QStringLiteral("Create Table CAF\u00C9\r\n");
  prompts->saves.append(std::make_pair(dir.path() + "/enc.sql", 1));
  widgets::saveScript(nullptr, state, text);
  QStringEncoder encoder(QStringConverter::System);
  const QByteArray expected = encoder.encode(text);
  const QByteArray written = readAll(dir.path() + "/enc.sql");
  EXPECT_EQ(written, expected);
  EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF"));
}

TEST(ScriptFile, ReplacesAnExistingFileWithoutAsking) {
  testsupport::ScopedPrompts prompts;
  QTemporaryDir dir;
  SaveDialogState state;
  const QString file = dir.path() + "/old.sql";
  writeFile(file, QByteArray(5000, 'z'));
  prompts->saves.append(std::make_pair(file, 1));
  widgets::saveScript(nullptr, state, QStringLiteral("\r\n"));
  EXPECT_EQ(readAll(file), QByteArray("\r\n"));
  EXPECT_EQ(prompts->messages(), QStringList());  // no overwrite prompt
}

TEST(ScriptFile, AFileThatCannotBeWrittenThrowsAndWritesNothing) {
  testsupport::ScopedPrompts prompts;
  QTemporaryDir dir;
  SaveDialogState state;

  // A folder that does not exist.
  const QString missing = dir.path() + "/no/such/folder/s.sql";
  prompts->saves.append(std::make_pair(missing, 1));
  try {
    widgets::saveScript(nullptr, state, QStringLiteral("x\r\n"));
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Cannot create file \"" + missing + "\". "))
        << e.what();
  }
  EXPECT_FALSE(QFile::exists(missing));

  // A name that is a folder: nothing in it or beside it is touched.
  const QString folder = dir.path() + "/sub.sql";
  ASSERT_TRUE(QDir().mkdir(folder));
  prompts->saves.append(std::make_pair(folder, 1));
  EXPECT_THROW(widgets::saveScript(nullptr, state, QStringLiteral("x\r\n")), std::runtime_error);
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}
