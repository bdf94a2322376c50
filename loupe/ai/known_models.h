#pragma once
// The models the settings offer by name. The first is the default model of the AI settings;
// the last stands for "another model", whose id the user types.

#include "loupe/loupe_export.h"
#include <QList>
#include <QString>

namespace loupe {

class LOUPE_EXPORT KnownModel {
public:
    KnownModel(QString id, QString caption, QString description);

    // Sent to the service.
    const QString& Id() const { return m_id; }
    const QString& Caption() const { return m_caption; }
    const QString& Description() const { return m_description; }

    bool operator==(const KnownModel& other) const = default;

private:
    QString m_id;
    QString m_caption;
    QString m_description;
};

class LOUPE_EXPORT KnownModels {
public:
    // Three entries, built once: the default model, a larger one, and the custom entry.
    static const QList<KnownModel>& All();
    static const KnownModel& Default() { return All().front(); }
    // The id of the custom entry: the model id comes from the form instead.
    static const QString& CustomModelId() { return All().back().Id(); }
};

} // namespace loupe
