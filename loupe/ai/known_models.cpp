/*
 * Builds the fixed list of models on the first call and hands out a reference to that one list.
 */
#include "loupe/ai/known_models.h"

namespace loupe {

KnownModel::KnownModel(QString id, QString caption, QString description)
    : m_id(std::move(id))
    , m_caption(std::move(caption))
    , m_description(std::move(description))
{
}

// Default() reads the first entry and CustomModelId() the last, so a further model belongs between
// them.
const QList<KnownModel>& KnownModels::All()
{
    // Stored settings and price tables refer to these ids: they never change.
    static const QList<KnownModel> models{
        KnownModel(
            QStringLiteral("claude-sonnet-4"), QStringLiteral("Claude Sonnet 4"), QStringLiteral("Fast, balanced")),
        KnownModel(QStringLiteral("claude-opus-4"), QStringLiteral("Claude Opus 4"), QStringLiteral("Most capable")),
        KnownModel(
            QStringLiteral("custom-mdl"), QStringLiteral("Another model\u2026"), QStringLiteral("Type the model id.")),
    };
    return models;
}

} // namespace loupe
