/*
 * Keeps the file-level settings as given and turns them into keyword texts on request.
 * FileKeywords relies on Keyword for the duplicate order and on ModelNames for the spelling of
 * references.
 */
#include "loupe/model/model_options.h"

#include "loupe/model/model_names.h"

namespace loupe {

ModelOptions::ModelOptions(bool unique, DuplicateKeyOrder duplicateOrder, bool dynamicSelect,
    QString accessPathReference, QString alternateSequence)
    : m_unique(unique)
    , m_duplicateOrder(duplicateOrder)
    , m_dynamicSelect(dynamicSelect)
    , m_accessPathReference(std::move(accessPathReference))
    , m_alternateSequence(std::move(alternateSequence))
{
}

const ModelOptions& ModelOptions::Default()
{
    // Built once on the first call, so callers may hold the reference for as long as the program
    // runs.
    static const ModelOptions none;
    return none;
}

QString ModelOptions::Keyword(DuplicateKeyOrder order)
{
    switch (order) {
    case DuplicateKeyOrder::Fifo:
        return QStringLiteral("FIFO");
    case DuplicateKeyOrder::Lifo:
        return QStringLiteral("LIFO");
    case DuplicateKeyOrder::Fcfo:
        return QStringLiteral("FCFO");
    case DuplicateKeyOrder::None:
        break;
    }
    // FileKeywords takes the empty text as nothing to write.
    return {};
}

QStringList ModelOptions::FileKeywords() const
{
    QStringList keywords;
    // UNIQUE takes precedence: with Fifo also set, only UNIQUE is written.
    if (m_unique)
        keywords.append(QStringLiteral("UNIQUE"));
    else if (const QString order = Keyword(m_duplicateOrder); !order.isEmpty())
        keywords.append(order);
    if (m_dynamicSelect)
        keywords.append(QStringLiteral("DYNSLT"));
    // Normalized only here: " lib.file " is stored unchanged and written as REFACCPTH(LIB/FILE).
    if (HasAccessPathReference())
        keywords.append(QStringLiteral("REFACCPTH(") + ModelNames::NormalizeObjectName(m_accessPathReference) + u')');
    if (HasAlternateSequence())
        keywords.append(QStringLiteral("ALTSEQ(") + ModelNames::NormalizeObjectName(m_alternateSequence) + u')');
    return keywords;
}

} // namespace loupe
