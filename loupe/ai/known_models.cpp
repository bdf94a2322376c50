#include "loupe/ai/known_models.h"

namespace loupe {

KnownModel::KnownModel(QString id, QString caption, QString description)
    : m_id(std::move(id))
    , m_caption(std::move(caption))
    , m_description(std::move(description))
{
}

QString KnownModel::ToString() const
{
    return QStringLiteral("KnownModel { Id = %1, Caption = %2, Description = %3 }").arg(m_id, m_caption, m_description);
}

namespace KnownModels {

const QList<KnownModel>& All()
{
    // Model identifiers of the Messages API; check them against the vendor's model list before a
    // release, together with the prices of the request preparation.
    static const QList<KnownModel> models = {
        KnownModel(
            QStringLiteral("claude-sonnet-4"), QStringLiteral("Claude Sonnet 4"), QStringLiteral("Balanced model")),
        KnownModel(QStringLiteral("claude-opus-4"), QStringLiteral("Claude Opus 4"), QStringLiteral("Most capable")),
        KnownModel(
            QStringLiteral("claude-2.1"), QStringLiteral("Old Claude 2.1"), QStringLiteral("Legacy, no pricing")),
    };
    return models;
}

const QString& DefaultModelId()
{
    return All().first().Id();
}

} // namespace KnownModels

} // namespace loupe
