#include "widgets/scriptfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringEncoder>

#include <stdexcept>

#include "widgets/prompts.h"

namespace widgets {

namespace {

// The position of the extension's "." in `name`, or -1 when the name has no extension: the last
// "." counts when it comes after the last "\", "/" and ":".
qsizetype extensionDot(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return -1;
  const qsizetype separator =
      std::max({name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')),
                name.lastIndexOf(QLatin1Char(':'))});
  return dot > separator ? dot : -1;
}

[[noreturn]] void cannotCreate(const QString& fileName, const QString& reason) {
  throw std::runtime_error(
      QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason).toStdString());
}

// Writes `text` whole, or nothing: the bytes go to a temporary file in the same folder that
// replaces the target only once it is complete.
void writeWhole(const QString& fileName, const QString& text) {
  QStringEncoder encoder(QStringConverter::System);
  const QByteArray bytes = encoder.encode(text);
  if (encoder.hasError())
    cannotCreate(fileName, QStringLiteral("The text holds characters that the system's "
                                          "character set cannot represent"));

  // A file the user may not write stays as it is, though its folder would let us replace it.
  const QFileInfo info(fileName);
  if (info.exists() && (!info.isFile() || !info.isWritable()))
    cannotCreate(fileName, info.isDir() ? QStringLiteral("Is a directory")
                                        : QStringLiteral("Permission denied"));

  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) cannotCreate(fileName, file.errorString());
  if (file.write(bytes) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    cannotCreate(fileName, reason);
  }
  if (!file.commit()) cannotCreate(fileName, file.errorString());
}

}  // namespace

QString fileNameForFilter(const QString& chosen, int filterIndex) {
  if (extensionDot(chosen) >= 0) return chosen;
  switch (filterIndex) {
    case 1: return chosen + QStringLiteral(".Sql");
    case 2: return chosen + QStringLiteral(".Txt");
    default: return chosen;
  }
}

void saveScript(QWidget* parent, SaveDialogState& dialog, const QString& text) {
  widgets::SaveRequest request;
  request.title = QStringLiteral("Enter File name to save ");
  request.filters = QStringList{QStringLiteral("Sql file (*.sql)"),
                                QStringLiteral("Text File (*.txt)"),
                                QStringLiteral("All file (*.*)")};
  request.filterIndex = dialog.filterIndex;
  request.fileName = dialog.fileName;
  if (!widgets::prompts().save(parent, request)) return;

  dialog.fileName = request.fileName;
  dialog.filterIndex = request.filterIndex;
  writeWhole(fileNameForFilter(request.fileName, request.filterIndex), text);
}

}  // namespace widgets
