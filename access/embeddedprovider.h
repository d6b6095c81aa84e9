// The embedded provider: a session of the embedded engine behind dbaccess::Provider.
#pragma once

#include <memory>

#include "access/access.h"
#include "access/serveroutput.h"

namespace engine {
class Session;
}

namespace dbaccess {

class EmbeddedProvider : public Provider, public ServerOutput {
 public:
  // Signs `user` on to the database file at `path`; throws DbError with the engine's ORA- text.
  EmbeddedProvider(const QString& path, const QString& user, const QString& password);
  ~EmbeddedProvider() override;

  ProviderResult execute(const QString& sql, const QVector<QVariant>& binds = {},
                         const QVector<FieldType>& types = {}) override;
  std::unique_ptr<ProviderCursor> query(const QString& sql, const QVector<QVariant>& binds = {},
                                        const QVector<FieldType>& types = {}) override;
  QString quoteIdentifier(const QString& name) const override;
  QString parameterMarker(int n) const override;  // ":n"
  QString rowLocator() const override;            // "ROWID"
  QStringList primaryKey(const QString& table) override;
  QString databaseCharacterSet() override;        // "WE8ISO8859P1"
  void setAutocommit(bool on) override;
  bool autocommit() const override;
  bool inTransaction() const override;
  void commit() override;
  void rollback() override;
  void interrupt() override;
  void prepareReads() override;
  QStringList takeServerOutput() override;
  void setServerOutput(bool on) override;

 private:
  std::unique_ptr<engine::Session> session_;
};

}  // namespace dbaccess
