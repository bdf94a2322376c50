// The view-model base: one-line properties that notify only on a real change, and the texts
// of failures and messages.

#include "vitrine/toolkit/view_model_base.h"

#include "platform/errors.h"
#include "platform/message_source.h"
#include "vitrine/toolkit/localization_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using platform::LocalizedMessage;
using vitrine::ViewModelBase;

namespace {

// Stands in for a real view model with one property of each macro form: no default, a given
// default, and read-only. The tests reach them both through the generated C++ accessors and
// through Qt's property system by name, since QML uses the second way. Q_OBJECT in a source file
// is why the moc output is included at the foot.
class SampleViewModel : public ViewModelBase {
    Q_OBJECT
    BRIDGE_PROPERTY(QString, status, Status)
    BRIDGE_PROPERTY(bool, isLocked, IsLocked, true)
    BRIDGE_PROPERTY(double, zoom, Zoom, 1.0)
    BRIDGE_READONLY_PROPERTY(int, version, Version)

public:
    // The setter of a read-only property is still open to the class itself, so this is the one way
    // the test can move the version, from 0 to 1.
    void Bump() { SetVersion(Version() + 1); }
};

// An exception that carries both a raw text and a localizable message, so a test can see which of
// the two wins.
class MessageError : public platform::InvalidOperationError, public platform::IMessageSource {
public:
    MessageError(LocalizedMessage message, QString text)
        : platform::InvalidOperationError(std::move(text))
        , m_message(std::move(message))
    {
    }
    LocalizedMessage UserMessage() const override { return m_message; }

private:
    LocalizedMessage m_message;
};

TEST(ViewModelBaseTest, PropertiesNotifyOnlyWhenTheValueChanges)
{
    SampleViewModel vm;
    EXPECT_TRUE(vm.IsLocked());
    EXPECT_EQ(vm.property("zoom").toDouble(), 1.0);
    QSignalSpy status(&vm, &SampleViewModel::statusChanged);
    QSignalSpy zoom(&vm, &SampleViewModel::zoomChanged);
    QSignalSpy version(&vm, &SampleViewModel::versionChanged);

    // Three writes give two signals: empty to "a" counts, "a" again does not, and "b" written by
    // property name notifies just like the setter.
    vm.SetStatus(QStringLiteral("a"));
    vm.SetStatus(QStringLiteral("a"));
    vm.setProperty("status", QStringLiteral("b"));
    EXPECT_EQ(status.count(), 2);
    EXPECT_EQ(vm.Status(), QStringLiteral("b"));

    // NaN compares unequal to itself, so a plain comparison would notify on each write. Here 1.0
    // to NaN is one change, NaN to NaN none, and NaN to 1.0 the second.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    vm.SetZoom(nan);
    vm.SetZoom(nan);
    vm.SetZoom(1.0);
    EXPECT_EQ(zoom.count(), 2) << "two NaNs are the same value";

    vm.Bump();
    EXPECT_EQ(version.count(), 1);
    EXPECT_FALSE(vm.setProperty("version", 9)) << "read-only from outside";
    EXPECT_EQ(vm.Version(), 1);
}

TEST(ViewModelBaseTest, DescribeResultPrefersTheCarriedMessage)
{
    const LocalizedMessage tooLong = LocalizedMessage::Create(QStringLiteral("DeviceNameTooLong"), {qint32(10)});
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString expected;
    };
    // A message with a key hides the "raw" text; an empty key falls back to the exception's own
    // text, as does an exception with no message at all.
    const Case cases[] = {
        {"message with arguments", std::make_exception_ptr(MessageError(tooLong, QStringLiteral("raw"))),
            QStringLiteral("The device name can have at most 10 characters.")},
        {"message with an empty key",
            std::make_exception_ptr(MessageError(LocalizedMessage::Empty(), QStringLiteral("raw text"))),
            QStringLiteral("raw text")},
        {"platform error", std::make_exception_ptr(platform::IoError(QStringLiteral("disk full"))),
            QStringLiteral("disk full")},
        {"standard exception", std::make_exception_ptr(std::runtime_error("plain")), QStringLiteral("plain")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewModelBase::DescribeResult(c.failure), c.expected) << c.name;
    // A null pointer holds no failure to describe and is refused as a bad argument.
    EXPECT_THROW(ViewModelBase::DescribeResult(std::exception_ptr()), platform::ArgumentNullError);
}

TEST(ViewModelBaseTest, ShortcutsGoThroughTheCurrentLanguage)
{
    auto* service = vitrine::LocalizationService::Instance();
    EXPECT_EQ(ViewModelBase::Text(QStringLiteral("TerminalDisconnected")), QStringLiteral("Disconnected"));
    EXPECT_EQ(ViewModelBase::FormatText(QStringLiteral("ConnectionRefusedDetail"), "as400", qint32(2323)),
        QStringLiteral("“as400” refused the connection on port 2323."));
    // The service is one shared instance, so this change reaches whatever asks for a text
    // afterwards.
    service->SetLanguage(1);
    EXPECT_EQ(ViewModelBase::MessageText(LocalizedMessage::Create(QStringLiteral("SessionTabTitle"), {2})),
        QStringLiteral("Sesión 2"));
    // Back to the language the English expectations above rely on, or later tests in this process
    // would read Spanish.
    service->SetLanguage(0);
}

} // namespace

#include "view_model_base_test.moc"
