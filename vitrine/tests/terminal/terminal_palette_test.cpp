/*
 * Checks the colour palettes of the terminal and the alarms that sound its bell. Palettes are
 * compared by address as well as by value, because callers share one object for each palette. The
 * console alarm is tested against the real stderr of the process: one test swaps a pseudo terminal
 * in and reads the bell back, the other needs stderr not to be a terminal. Both wait for the
 * global thread pool before they finish, so no beep is left running into the next test.
 */
#include "vitrine/terminal/terminal_alarm.h"
#include "vitrine/terminal/terminal_palette.h"

#include "keel/settings/app_settings.h"
#include "platform/errors.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace vitrine;

TEST(TerminalPalette, AllHoldsTheFourPalettesInMenuOrderWithStableNames)
{
    const auto& all = TerminalPalette::All();
    // ASSERT ends the test here on a wrong size, since the lines below index the list up to 3.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], &TerminalPalette::GreenPhosphor());
    EXPECT_EQ(all[1], &TerminalPalette::AmberPhosphor());
    EXPECT_EQ(all[2], &TerminalPalette::Neutral());
    EXPECT_EQ(all[3], &TerminalPalette::Paper());

    // The names are persisted in the settings: the words and their lengths are part of the contract.
    const std::pair<const char*, qsizetype> names[] = {{"Green P1", 8}, {"Amber P3", 8}, {"Carbon", 6}, {"Paper", 5}};
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->Name(), QLatin1String(names[i].first));
        EXPECT_EQ(all[i]->Name().size(), names[i].second) << all[i]->Name().toStdString();
        EXPECT_EQ(TerminalPalette::Find(all[i]->Name()), all[i]);
    }
    // Names match by exact case: "green p1" finds nothing.
    EXPECT_EQ(TerminalPalette::Find(all[0]->Name().toLower()), nullptr);
    // A fresh settings record names the default palette.
    EXPECT_EQ(TerminalPalette::Find(keel::AppSettings().PaletteName()), &TerminalPalette::GreenPhosphor());
    // An empty name gives null and not the default palette, so any fallback is up to the caller.
    EXPECT_EQ(TerminalPalette::Find(QString()), nullptr);
}

struct BrushCase {
    const TerminalPalette& palette;
    qint32 index;
    // Written as 0xRRGGBB without alpha; QColor ignores the alpha of a QRgb and makes the colour
    // opaque.
    QRgb expected;
};

TEST(TerminalPalette, BrushPicksTheScreenColourInOrder)
{
    const BrushCase cases[] = {
        {TerminalPalette::Paper(), 0, 0x1C4A2E},         // green, the first
        {TerminalPalette::Paper(), 6, 0x1D3F9E},         // blue, the last
        {TerminalPalette::GreenPhosphor(), 1, 0xE9FFF2}, // white: selection and unfocused cursor
        {TerminalPalette::GreenPhosphor(), 3, 0x4EE0E0}, // turquoise
        {TerminalPalette::AmberPhosphor(), 4, 0xFFDE6A}, // yellow
        {TerminalPalette::Neutral(), 5, 0xFFB0E0},       // pink
    };
    for (const BrushCase& c : cases) {
        const QBrush& brush = c.palette.Brush(c.index);
        // A default QBrush has no pattern and paints nothing, so the right colour alone would not
        // be enough.
        EXPECT_EQ(brush.style(), Qt::SolidPattern);
        EXPECT_EQ(brush.color(), QColor(c.expected)) << c.palette.Name().toStdString() << " " << c.index;
        EXPECT_EQ(brush.color().alpha(), 255);
    }
    // A ScreenColor value must pick the same brush as its number: Turquoise is index 3 and Blue is
    // index 6 in the cases above.
    EXPECT_EQ(TerminalPalette::GreenPhosphor().Brush(keel::ScreenColor::Turquoise).color(), QColor(0x4EE0E0));
    EXPECT_EQ(TerminalPalette::Paper().Brush(keel::ScreenColor::Blue).color(), QColor(0x1D3F9E));
    // A reverse-image cell draws its characters in the background colour.
    EXPECT_EQ(TerminalPalette::GreenPhosphor().BackgroundColor(), QColor(0x04130B));
    EXPECT_EQ(TerminalPalette::GreenPhosphor().Background().color(), QColor(0x04130B));
    // The same brush object every time: drawing never builds palette brushes.
    EXPECT_EQ(&TerminalPalette::Paper().Brush(2), &TerminalPalette::Paper().Brush(2));
}

TEST(TerminalPalette, BrushRefusesAnIndexOutsideTheScreenColours)
{
    // The last colour is 6, so 7 is the first index past the end and -1 the first below the start.
    for (const qint32 index : {7, -1, 255}) {
        try {
            (void)TerminalPalette::Paper().Brush(index);
            // Reached only if Brush returned instead of throwing.
            ADD_FAILURE() << "index " << index << " was accepted";
        } catch (const platform::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParameterName(), QStringLiteral("index"));
            EXPECT_EQ(error.ActualValue(), QString::number(index));
        }
    }
}

TEST(TerminalPalette, ThePaperPaletteIsLightAndTheOthersDark)
{
    for (const TerminalPalette* palette : TerminalPalette::All()) {
        // Lightness runs from 0 to 1. The green ground 0x04130B comes to about 0.05, so it counts
        // as dark.
        const bool lightGround = palette->BackgroundColor().lightnessF() > 0.5;
        EXPECT_EQ(lightGround, palette == &TerminalPalette::Paper()) << palette->Name().toStdString();
        // Every screen colour stands out from the ground in the same direction.
        for (qint32 i = 0; i < TerminalPalette::ColorCount; ++i) {
            const bool lighter = palette->Brush(i).color().lightnessF() > palette->BackgroundColor().lightnessF();
            // On a dark ground each colour must be lighter than it, on Paper darker: Paper's green
            // 0x1C4A2E has a lightness of 0.2, below a ground that is above 0.5.
            EXPECT_EQ(lighter, !lightGround) << palette->Name().toStdString() << " " << i;
        }
    }
}

TEST(TerminalAlarm, SilentAlarmIsOneSharedInstanceThatDoesNothing)
{
    EXPECT_EQ(&SilentAlarm::Instance(), &SilentAlarm::Instance());
    ITerminalAlarm& alarm = SilentAlarm::Instance();
    EXPECT_NO_THROW(alarm.Sound());
}

// Puts a pseudo terminal in place of stderr for the life of the object.
class PseudoTerminalAsStderr {
public:
    // A step that fails returns early and leaves m_savedStderr at -1, which IsReady reports, so
    // the test can skip itself.
    PseudoTerminalAsStderr()
    {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const int slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        if (slave < 0)
            return;
        // The old stderr has to be saved before dup2 replaces it. Afterwards descriptor 2 keeps
        // the slave side open, so the extra descriptor can go. The master is made non-blocking so
        // that Read returns when nothing was written.
        m_savedStderr = ::dup(STDERR_FILENO);
        ::dup2(slave, STDERR_FILENO);
        ::close(slave);
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
    }
    ~PseudoTerminalAsStderr()
    {
        if (m_savedStderr >= 0) {
            ::dup2(m_savedStderr, STDERR_FILENO);
            ::close(m_savedStderr);
        }
        // Checked apart from stderr, because the master may be open even though a later step
        // failed.
        if (m_master >= 0)
            ::close(m_master);
    }
    bool IsReady() const { return m_savedStderr >= 0; }
    std::string Read() const
    {
        char buffer[64];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        // With no output waiting read gives -1, which becomes an empty string.
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }

private:
    int m_master = -1;
    int m_savedStderr = -1;
};

TEST(TerminalAlarm, ConsoleBeepRingsTheBellOfAConsoleTerminal)
{
    PseudoTerminalAsStderr console;
    if (!console.IsReady())
        GTEST_SKIP() << "no pseudo terminal available";
    ConsoleBeepAlarm alarm;
    alarm.Sound();
    // The bell may still be on its way in a pool thread; without this wait the non-blocking read
    // could come too early and find nothing.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(console.Read(), "\a");
}

TEST(TerminalAlarm, ConsoleBeepWithoutAConsoleIsSilentAndNeverThrows)
{
    // Under the test runner stderr is a pipe or a file: no console to ring.
    if (::isatty(STDERR_FILENO) == 1)
        GTEST_SKIP() << "stderr is a terminal here";
    ConsoleBeepAlarm alarm;
    for (int i = 0; i < 50; ++i)
        EXPECT_NO_THROW(alarm.Sound());
    // The limit of ten seconds turns a beep that hangs into a failure instead of a test run that
    // never ends.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
}
