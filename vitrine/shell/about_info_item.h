#pragma once
// One line of the About window's information list: a label and its value, e.g. the version.

#include "vitrine/vitrine_export.h"
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT AboutInfoItem {
    Q_GADGET
    QML_VALUE_TYPE(aboutInfoItem)
    Q_PROPERTY(QString label READ Label CONSTANT)
    Q_PROPERTY(QString value READ Value CONSTANT)

public:
    AboutInfoItem() = default;
    AboutInfoItem(QString label, QString value)
        : m_label(std::move(label))
        , m_value(std::move(value))
    {
    }

    const QString& Label() const { return m_label; }
    const QString& Value() const { return m_value; }

    AboutInfoItem WithLabel(QString label) const
    {
        auto c = *this;
        c.m_label = std::move(label);
        return c;
    }
    AboutInfoItem WithValue(QString value) const
    {
        auto c = *this;
        c.m_value = std::move(value);
        return c;
    }

    // "Label: Value", the form the copied text uses.
    QString ToString() const { return m_label + QStringLiteral(": ") + m_value; }

    bool operator==(const AboutInfoItem&) const = default;

private:
    QString m_label;
    QString m_value;
};

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::AboutInfoItem)
