#pragma once
// One field of the data file in the source generator panel: the field, and whether it goes on
// the list screen and on the detail screen (both at first).
//
//   delegate: CheckBox { checked: item.inList; onToggled: item.inList = checked }

#include "loupe/generation/generation_records.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT GenerationFieldItemViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the source generator panel.")
    BRIDGE_PROPERTY(bool, inList, InList, true)
    BRIDGE_PROPERTY(bool, inDetail, InDetail, true)
    Q_PROPERTY(bool isKey READ IsKey CONSTANT)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString caption READ Caption CONSTANT)
    Q_PROPERTY(QString lengthText READ LengthText NOTIFY lengthTextChanged)

public:
    static constexpr const char* CharactersKey = "Generator.LengthCharacters"; // {0}: length
    static constexpr const char* NumberKey = "Generator.LengthNumber";         // {0}: length
    static constexpr const char* DecimalsKey = "Generator.LengthDecimals";     // {0}: length, {1}: decimals

    explicit GenerationFieldItemViewModel(loupe::GenerationField field, QObject* parent = nullptr);

    const loupe::GenerationField& Field() const { return m_field; }
    bool IsKey() const { return m_field.IsKey(); }
    const QString& Name() const { return m_field.Name(); }
    QString Caption() const { return m_field.Caption(); }
    QString LengthText() const;

Q_SIGNALS:
    void lengthTextChanged();

private:
    loupe::GenerationField m_field;
};

} // namespace vitrine
