#pragma once
// What the terminal control tests share: the loopback host's screens taken into an emulator
// over a real Telnet connection, a control in an offscreen window with the keyboard focus,
// a key command that records what it is given, and the folder the pictures are kept in.

#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/connection_options.h"
#include "keel/terminal/telnet_connector.h"
#include "keel/terminal/terminal_emulator.h"
#include "keel/tests/terminal/telnet_test_support.h"
#include "testing/host5250/ibmi_screens.h"
#include "testing/host5250/record_builder.h"
#include "vitrine/terminal/terminal_control.h"
#include "vitrine/toolkit/command.h"

#include <testsupport/tasks.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>

namespace controltest {

using namespace std::chrono_literals;

// The emulator of a session with the loopback host once the host waits for the keyboard:
// every record processed, the answers the records ask for written back, as a session does.
// The connection is closed afterwards; the screen stays. Null (with a failure) when the host
// closed first.
inline std::unique_ptr<keel::TerminalEmulator> LoopbackScreen(const QString& scenario)
{
    telnettest::LoopbackHost host(scenario);
    const keel::ConnectionOptions options
        = host.Options().WithTerminalType(QString::fromLatin1(keel::DefaultTerminalType));
    auto emulator = std::make_unique<keel::TerminalEmulator>(options);
    std::unique_ptr<keel::TelnetConnection> connection = testsupport::Run(keel::TelnetConnector::ConnectAsync(options));
    const auto write
        = [&](const keel::OutboundRecord& record) { testsupport::Run(connection->WriteRecordAsync(record.bytes)); };
    while (emulator->KeyboardLocked()) {
        const std::optional<QByteArray> record = testsupport::Run(connection->ReadRecordAsync(), 10s);
        if (!record) {
            ADD_FAILURE() << "the host closed before it asked for input";
            emulator.reset();
            break;
        }
        emulator->ProcessRecord(*record);
        keel::OutboundRecord answer;
        if (emulator->TryGetQueryReply(answer))
            write(answer);
        if (emulator->TryGetSaveScreenResponse(answer))
            write(answer);
        if (emulator->TryGetImmediateReadResponse(answer))
            write(answer);
    }
    testsupport::Run(connection->DisposeAsync());
    return emulator;
}

// An input field of a screen built with the host's record builder; row and column of its
// first data position.
struct FieldLayout {
    int row;
    int column;
    int length;
    std::array<quint8, 2> format{0x40, 0x00};
};

inline constexpr std::array<quint8, 2> NumericOnly{0x43, 0x00};
inline constexpr std::array<quint8, 2> FieldExitRequired{0x40, 0x40};

// A 24x80 screen of the given underlined input fields that waits for input, the cursor on
// the first field, as a host writes it.
inline std::unique_ptr<keel::TerminalEmulator> BuiltScreen(const QList<FieldLayout>& fields)
{
    host5250::RecordBuilder record;
    record.ClearUnit().WriteToDisplay(0x00, 0x18).SetBufferAddress(2, 2).Text(QStringLiteral("Test screen"));
    for (const FieldLayout& f : fields)
        record.SetBufferAddress(f.row, f.column - 1).StartField(f.format, host5250::attribute::Underline, f.length);
    if (!fields.isEmpty())
        record.InsertCursor(fields.front().row, fields.front().column);
    auto emulator
        = std::make_unique<keel::TerminalEmulator>(keel::ScreenSize::Standard(), keel::CodePageCatalog::Get(37));
    emulator->ProcessRecord(record.ReadMdtFields().Build());
    EXPECT_FALSE(emulator->KeyboardLocked());
    return emulator;
}

// The text of the input field whose first data position is at the cell.
inline QString FieldTextAt(const keel::TerminalEmulator& emulator, int row, int column)
{
    const keel::ScreenFieldPtr field = emulator.Screen().FieldAt(emulator.Screen().Size().ToOffset(row, column));
    return field ? emulator.Screen().FieldText(*field) : QStringLiteral("<no field>");
}

inline std::pair<int, int> CursorOf(const keel::TerminalEmulator& emulator)
{
    return {emulator.CursorRow(), emulator.CursorColumn()};
}

// A key command of the kind the terminal view model gives the control.
class KeyRecorder {
public:
    KeyRecorder()
        : command(
            [this](const QVariant& key) { keys.append(key.value<keel::TerminalKey>()); }, [this] { return canExecute; })
    {
    }

    vitrine::Command command;
    QList<keel::TerminalKey> keys;
    bool canExecute = true;
};

// A shown window holding one control that fills it and has the keyboard focus: a new one, or
// the one given (which the window then owns).
class ControlWindow {
public:
    explicit ControlWindow(QSize size = {960, 480}, vitrine::TerminalControl* given = nullptr)
    {
        window.resize(size);
        control = given != nullptr ? given : new vitrine::TerminalControl;
        control->setParentItem(window.contentItem());
        control->setSize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        control->forceActiveFocus();
        QCoreApplication::processEvents();
    }
    ~ControlWindow() { delete control; }

    // The middle of a cell, in window coordinates (the control sits at the window's origin).
    QPoint Centre(int row, int column) const { return control->CellRect(row, column).center().toPoint(); }

    void Tap(int row, int column) { QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, Centre(row, column)); }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&window, (from + to) / 2);
        QTest::mouseMove(&window, to);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, to);
    }
    // Each character as a key press of a keyboard (ASCII only).
    void Type(const char* text)
    {
        for (; *text; ++text)
            QTest::keyClick(&window, *text);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&window, key, modifiers);
    }

    QQuickWindow window;
    vitrine::TerminalControl* control = nullptr;
};

} // namespace controltest
