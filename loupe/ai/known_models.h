#pragma once
// The built-in list of models offered for selection. The first is the default model of the AI
// settings; the request preparation's price table knows the first two.

#include <QList>
#include <QString>

namespace loupe {

class KnownModel {
public:
    KnownModel(QString id, QString caption, QString description);

    // The identifier sent to the service.
    const QString& Id() const { return m_id; }
    const QString& Caption() const { return m_caption; }
    const QString& Description() const { return m_description; }

    bool operator==(const KnownModel&) const = default;
    QString ToString() const;

private:
    QString m_id;
    QString m_caption;
    QString m_description;
};

namespace KnownModels {

// Exactly three entries, built once, in their display order.
const QList<KnownModel>& All();
// The identifier of the first entry.
const QString& DefaultModelId();

} // namespace KnownModels

} // namespace loupe
