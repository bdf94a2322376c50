// Numbers and dates follow the device's regional settings, not the interface language: the
// same value reads the same in English and Spanish on one device, and differently on a device
// set to Spain and one set to the United States.

#include "platform/decimal.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/toolkit/localization_service.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

using vitrine::DataAccessViewModel;
using vitrine::LocalizationService;

namespace {

class DeviceLocale : public ::testing::Test {
protected:
    void TearDown() override
    {
        LocalizationService::Instance()->SetLanguage(0);
        QLocale::setDefault(QLocale::c());
    }

    // The value's texts in both interface languages on a device of this locale.
    struct Shown {
        QString message; // a number among a message's arguments
        QString decimal; // a decimal cell of the result grid
        QString date;    // a date and time cell
    };

    static Shown ShownUnder(const QLocale& device, int language)
    {
        QLocale::setDefault(device);
        LocalizationService::Instance()->SetLanguage(language);
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        return {LocalizationService::Instance()->Format(QStringLiteral("HostExportUserCount"), {1234.5}),
            DataAccessViewModel::FormatCell(QVariant::fromValue(platform::Decimal::Parse(QStringLiteral("1234.5")))),
            DataAccessViewModel::FormatCell(when)};
    }
};

TEST_F(DeviceLocale, NumbersAndDatesFollowTheDeviceInEitherLanguage)
{
    struct Case {
        QLocale device;
        QChar decimalPoint;
    };
    const Case cases[] = {
        {QLocale(QLocale::Spanish, QLocale::Spain), u','},
        {QLocale(QLocale::English, QLocale::UnitedStates), u'.'},
    };
    QStringList dates;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.name().toStdString());
        const Shown english = ShownUnder(c.device, 0);
        const Shown spanish = ShownUnder(c.device, 1);
        EXPECT_NE(english.message, spanish.message) << "the words follow the language";
        EXPECT_TRUE(english.message.contains(QStringLiteral("1234") + c.decimalPoint + u'5'))
            << english.message.toStdString();
        EXPECT_TRUE(spanish.message.contains(QStringLiteral("1234") + c.decimalPoint + u'5'))
            << spanish.message.toStdString();
        EXPECT_TRUE(english.decimal.contains(c.decimalPoint + QStringLiteral("5"))) << english.decimal.toStdString();
        EXPECT_EQ(english.decimal, spanish.decimal) << "a language switch alone changes no number";
        EXPECT_EQ(english.date, spanish.date) << "nor a date";
        dates.append(english.date);
    }
    EXPECT_TRUE(dates.front().contains(QStringLiteral("2026")));
}

} // namespace
