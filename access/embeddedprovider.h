// The embedded provider: a session of the embedded engine behind dbaccess::Provider.
#pragma once

#include <memory>

#include "access/access.h"

namespace engine {
class Session;
}

namespace dbaccess {

class EmbeddedProvider : public Provider {
 public:
  // Signs `user` on to the database file at `path`; throws DbError with the engine's ORA- text.
  EmbeddedProvider(const QString& path, const QString& user, const QString& password);
  ~EmbeddedProvider() override;

  ProviderResult execute(const QString& sql, const QVector<QVariant>& binds = {}) override;
  std::unique_ptr<ProviderCursor> query(const QString& sql,
                                        const QVector<QVariant>& binds = {}) override;
  QString quoteIdentifier(const QString& name) const override;

 private:
  std::unique_ptr<engine::Session> session_;
};

}  // namespace dbaccess
